// json.h -- a small JSON reader that keeps member order and source offsets, and the string writer
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

// One parsed JSON value. Strings are held as UTF-16 code units, the unit of
// JSON's \u escapes, so an unpaired surrogate written as "\udc00" survives.
// Numbers keep their source text: the reader of a value decides whether it
// wants a 32-bit word or a double, and converts exactly.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    size_t offset = 0;  // byte offset of the value's first character
    bool boolean = false;
    std::string number;
    std::u16string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    const JsonMember* Find(std::string_view name) const;
};

struct JsonMember {
    std::string name;  // UTF-8
    size_t offset = 0;
    JsonValue value;
};

struct JsonError {
    size_t offset = 0;
    std::string message;
};

// Strict RFC 8259 reader (a leading UTF-8 byte order mark is allowed). A
// member name that occurs twice in one object is an error: one of the two
// would otherwise be dropped without a word.
constexpr int kMaxJsonDepth = 1024;
bool ParseJson(std::string_view text, JsonValue& out, JsonError& error);

// 1-based line and column (in characters) of a byte offset, for messages.
struct TextPosition {
    uint32_t line = 1;
    uint32_t column = 1;
};
TextPosition PositionOf(std::string_view text, size_t offset);

// Writes a quoted JSON string. Valid pairs and other characters beyond ASCII
// are written as UTF-8; control characters and unpaired surrogates as \u
// escapes.
void AppendJsonString(std::string& out, std::u16string_view units);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// False (and `out` unspecified) for bytes that are not such UTF-8.
bool DecodeUtf8(std::string_view bytes, std::u16string& out);
// False when the units hold an unpaired surrogate.
bool EncodeUtf8(std::u16string_view units, std::string& out);
