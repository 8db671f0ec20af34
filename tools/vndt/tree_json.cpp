// tree_json.cpp -- a data tree as ordered JSON that keeps every type code, and back again
#include "tools/vndt/tree_json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <cstdint>

namespace {

// Turns a data tree into indented JSON text and reads such text back into a tree. Dumping walks
// the nodes recursively and appends to one string that the Append functions pass along. Building
// parses the whole text into JsonValue objects first; TreeBuilder then walks these, fills the
// nodes as it goes and stops at the first mistake, leaving its offset and message in the caller's
// JsonError. Both directions share one table of type names, and the special written forms (hex
// bytes, double bits, #RRGGBB, base64) each have a matching reader, so a change on one side needs
// its twin on the other.
struct TypeName {
    uint32_t code;
    const char* name;
};

// Codes without a name (3 and 9-255) are written as numbers.
constexpr TypeName kTypeNames[] = {
    {0, "dword"}, {1, "int"},    {2, "bool"},    {4, "color"},
    {5, "double"}, {6, "string"}, {7, "wstring"}, {8, "blob"},
};

// Null is an ordinary answer here, not an error: AppendValue then writes the bare number, and
// BuildValue words its messages as "a value of type 9".
const char* NameOfType(uint32_t code) {
    for (const TypeName& t : kTypeNames) {
        if (t.code == code) return t.name;
    }
    return nullptr;
}

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string HexOf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // The loop variable must be unsigned: with a signed char, a byte from 0x80 up would shift to a
    // negative index into the digit table.
    for (unsigned char b : bytes) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0xF]);
    }
    return out;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with '=' for digits that
// have no input byte behind them. The single byte 0x4D gives the group 0x4D0000, so digits 19 and
// 16, and the text "TQ==". Empty input gives an empty string.
std::string Base64Of(const uint8_t* data, size_t size) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t group = uint32_t(data[i]) << 16;
        if (i + 1 < size) group |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size) group |= data[i + 2];
        out.push_back(kBase64[group >> 18]);
        out.push_back(kBase64[(group >> 12) & 0x3F]);
        out.push_back(i + 1 < size ? kBase64[(group >> 6) & 0x3F] : '=');
        out.push_back(i + 2 < size ? kBase64[group & 0x3F] : '=');
    }
    return out;
}

// Widens char by char, which is right for ASCII alone; ReadTypeCode uses it on the names in the
// type table.
std::u16string Ascii16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- dump ----

// 8-bit text goes out as readable text when it is UTF-8, else as hex bytes
// under `<member>_hex`, so that any bytes survive.
void AppendBytesMember(std::string& out, const char* member, std::string_view bytes) {
    std::u16string units;
    out.push_back('"');
    out += member;
    // The member name is still without its closing quote at this point, so that either branch can
    // finish it: `name": ` for text or `name_hex": "` for bytes.
    if (DecodeUtf8(bytes, units)) {
        out += "\": ";
        AppendJsonString(out, units);
    } else {
        out += "_hex\": \"";
        out += HexOf(bytes);
        out.push_back('"');
    }
}

void AppendDouble(std::string& out, double d) {
    // JSON numbers cannot express infinities or NaN, so these go out as their raw 64 bits in a
    // "bits" member. That also keeps the sign and payload of a NaN. Positive infinity becomes
    // "7ff0000000000000".
    if (!std::isfinite(d)) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char hex[17];
        // Fills the digits from the right, taking the lowest four bits each time, so the text
        // reads with the most significant digit first, as ReadDouble expects.
        for (int i = 15; i >= 0; --i, bits >>= 4) hex[i] = kHexDigits[bits & 0xF];
        hex[16] = '\0';
        out += "\"bits\": \"";
        out += hex;
        out.push_back('"');
        return;
    }
    char text[64];
    // Without a format or precision, to_chars writes the shortest text that parses back to exactly
    // the same double, and it ignores the locale, so the decimal sign is a point everywhere.
    auto result = std::to_chars(text, text + sizeof text, d);
    std::string_view number(text, size_t(result.ptr - text));
    out += "\"value\": ";
    out += number;
    // "1.0", not "1": the reader of the JSON sees a double at a glance.
    if (number.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Writes the 32-bit word in the form that suits its type, and falls back to the plain unsigned
// number wherever that form could not carry the whole word. ReadWord accepts both forms.
void AppendWord(std::string& out, uint32_t code, uint32_t word) {
    out += "\"value\": ";
    switch (code) {
        case 1:
            // The signed view of the same bits: 0xFFFFFFFF is written as -1, and ReadWord turns it
            // back into 0xFFFFFFFF.
            out += std::to_string(int32_t(word));
            return;
        case 2:
            // A bool word other than 0 and 1 leaves the switch and is written as a number; writing
            // "true" for a 2 would bring back a 1.
            if (word <= 1) {
                out += word ? "true" : "false";
                return;
            }
            break;
        case 4:
            // People write colours red first; COLORREF keeps red in the low
            // byte. A word with a high byte set is no plain RGB: kept as is.
            if (word <= 0xFFFFFF) {
                char text[10] = "\"#";
                // The lowest byte comes first: the word 0x00332211 gives 11, 22, 33 and so
                // "#112233". ReadColor undoes exactly this order.
                const uint8_t rgb[3] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)};
                for (int i = 0; i < 3; ++i) {
                    text[2 + 2 * i] = "0123456789ABCDEF"[rgb[i] >> 4];
                    text[3 + 2 * i] = "0123456789ABCDEF"[rgb[i] & 0xF];
                }
                text[8] = '"';
                text[9] = '\0';
                out += text;
                return;
            }
            break;
        default:
            break;
    }
    out += std::to_string(word);
}

// Writes one value as a single-line object: key, type, then the payload in the member that suits
// the type. A type that fits none of the branches gets key and type alone, which is the form the
// default case of BuildPayload reads.
void AppendValue(std::string& out, const DataValue& value) {
    uint32_t code = value.TypeCode();
    out.push_back('{');
    AppendBytesMember(out, "key", value.Key());
    out += ", \"type\": ";
    if (const char* name = NameOfType(code)) {
        out.push_back('"');
        out += name;
        out.push_back('"');
    } else {
        out += std::to_string(code);
    }
    if (IsWordType(code)) {
        out += ", ";
        AppendWord(out, code, value.Word());
    } else if (value.Is(DataType::Double)) {
        out += ", ";
        AppendDouble(out, value.Double());
    } else if (value.Is(DataType::String)) {
        out += ", ";
        AppendBytesMember(out, "value", value.String());
    } else if (value.Is(DataType::WString)) {
        out += ", \"value\": ";
        AppendJsonString(out, value.WString());
    } else if (const VN::MemoryStream* blob = value.Blob()) {
        out += ", \"base64\": \"";
        out += Base64Of(blob->GetBuffer(), blob->Size());
        out.push_back('"');
    }
    out.push_back('}');
}

// Writes a node and, by recursion, all below it. `indent` is the column of the node's closing
// brace; its members stand two columns further in and the items of its arrays four, so children
// are written with indent + 4. The caller has already placed the opening brace.
void AppendNode(std::string& out, const DataNode& node, size_t indent) {
    out.push_back('{');
    if (node.ValueCount() == 0 && node.ChildCount() == 0) {
        AppendBytesMember(out, "name", node.Name());
        out += ", \"values\": [], \"children\": []}";
        return;
    }
    std::string inner(indent + 2, ' ');
    std::string item(indent + 4, ' ');
    out += "\n" + inner;
    AppendBytesMember(out, "name", node.Name());
    out += ",\n" + inner + "\"values\": [";
    // The separator goes before each item and turns into a comma form after the first one, so no
    // comma is left behind the last item.
    const char* separator = "\n";
    for (const auto& value : node.Values()) {
        out += separator + item;
        AppendValue(out, *value);
        separator = ",\n";
    }
    // The closing bracket moves to a line of its own only after items; an empty list beside a
    // filled one stays "[]".
    if (node.ValueCount()) out += "\n" + inner;
    out += "],\n" + inner + "\"children\": [";
    separator = "\n";
    for (const auto& child : node.Children()) {
        out += separator + item;
        AppendNode(out, *child, indent + 4);
        separator = ",\n";
    }
    if (node.ChildCount()) out += "\n" + inner;
    out += "]\n" + std::string(indent, ' ') + "}";
}

// ---- build ----

const char* KindName(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Bool: return "true/false";
        case JsonValue::Kind::Number: return "a number";
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Array: return "an array";
        case JsonValue::Kind::Object: return "an object";
    }
    return "?";
}

// Returns 0 to 15, or -1 for any other character. Both cases are accepted, since bytes are dumped
// in lower case and colours in upper case.
int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads two digits per byte, the high half first: "4d" gives 4 << 4 | 13 = 0x4D. Empty text is
// valid and gives no bytes. After a false return `out` may hold the bytes read so far.
bool ParseHexBytes(std::u16string_view text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(char(high << 4 | low));
    }
    return true;
}

int Base64Digit(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The reverse of Base64Of. The length must be a multiple of four, and whitespace is refused like
// any other character outside the alphabet. Empty text gives no bytes; after a false return `out`
// may be partly filled.
bool ParseBase64(std::u16string_view text, std::string& out) {
    if (text.size() % 4) return false;
    out.clear();
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        // Padding counts only at the end of the last group. An '=' anywhere else reaches
        // Base64Digit, gets -1 and fails the whole text.
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            // Padded places count as zero bits, so the group keeps its 24-bit layout: "TQ=="
            // becomes 19, 16, 0, 0, which is 0x4D0000, and only the top byte is written.
            int digit = j >= 4 - padding ? 0 : Base64Digit(text[i + j]);
            if (digit < 0) return false;
            group = group << 6 | uint32_t(digit);
        }
        out.push_back(char(group >> 16));
        if (padding < 2) out.push_back(char(group >> 8));
        if (padding < 1) out.push_back(char(group));
    }
    return true;
}

// A key or name for messages: its text, or its hex bytes.
std::string Printable(std::string_view bytes) {
    std::u16string units;
    return DecodeUtf8(bytes, units) ? "\"" + std::string(bytes) + "\"" : "(hex " + HexOf(bytes) + ")";
}

class TreeBuilder {
public:
    explicit TreeBuilder(JsonError& error) : error_(error) {}

    // Fills `node` from one JSON object and recurses through BuildChild. The root has depth 0. It
    // adds to what the node already holds, so the caller must hand in an empty one.
    bool BuildNode(const JsonValue& json, DataNode& node, int depth) {
        if (!RequireNodeObject(json)) return false;
        // Tested before any child is visited, so this also bounds the recursion between BuildNode
        // and BuildChild.
        if (depth > DataNode::kMaxDepth) {
            return Fail(json.offset, "nodes nest deeper than " + std::to_string(DataNode::kMaxDepth) +
                                         " levels below the root; the setup program cannot read such a tree");
        }
        if (!CheckMembers(json, {"name", "name_hex", "values", "children"}, "a node")) return false;
        std::string name;
        if (!ReadBytes(json, "name", name)) return false;
        node.SetName(std::move(name));

        const JsonValue* values = nullptr;
        const JsonValue* children = nullptr;
        // Both arrays are looked up before either is used, so a "children" of the wrong kind is
        // reported ahead of mistakes inside the values.
        if (!FindArray(json, "values", values) || !FindArray(json, "children", children)) return false;
        if (values) {
            for (const JsonValue& item : values->items) {
                if (!BuildValue(item, node)) return false;
            }
        }
        if (children) {
            for (const JsonValue& item : children->items) {
                if (!BuildChild(item, node, depth + 1)) return false;
            }
        }
        return true;
    }

private:
    bool RequireNodeObject(const JsonValue& json) {
        if (json.kind == JsonValue::Kind::Object) return true;
        return Fail(json.offset, std::string("a node must be an object {\"name\": ..., \"values\": [...], "
                                             "\"children\": [...]}, not ") + KindName(json.kind));
    }

    // Always returns false, so that a caller can record the error and leave in one statement.
    // Later calls would overwrite the message, which is why callers return at once.
    bool Fail(size_t offset, std::string message) {
        error_.offset = offset;
        error_.message = std::move(message);
        return false;
    }

    // Refuses members outside `allowed`, so that a misspelt name is reported instead of being
    // dropped silently. The list of allowed names is gathered in the same loop for the message.
    bool CheckMembers(const JsonValue& object, std::initializer_list<std::string_view> allowed, const char* what) {
        for (const JsonMember& member : object.members) {
            bool known = false;
            std::string list;
            for (std::string_view name : allowed) {
                known = known || member.name == name;
                list += list.empty() ? "" : ", ";
                list += name;
            }
            if (!known) {
                return Fail(member.offset, "unknown member \"" + member.name + "\" in " + what +
                                               " (allowed here: " + list + ")");
            }
        }
        return true;
    }

    // A missing array is no error: `array` becomes null and the caller treats it as empty. Only a
    // member that is there with another kind fails.
    bool FindArray(const JsonValue& object, const char* name, const JsonValue*& array) {
        const JsonMember* member = object.Find(name);
        array = member ? &member->value : nullptr;
        if (array && array->kind != JsonValue::Kind::Array) {
            return Fail(array->offset, std::string("\"") + name + "\" must be an array, not " + KindName(array->kind));
        }
        return true;
    }

    // 8-bit text from `<member>` (JSON text, stored as UTF-8) or from
    // `<member>_hex` (the bytes as hex digits); exactly one must be there.
    bool ReadBytes(const JsonValue& object, const std::string& member, std::string& out) {
        std::string hexName = member + "_hex";
        const JsonMember* text = object.Find(member);
        const JsonMember* hex = object.Find(hexName);
        if (text && hex) return Fail(hex->offset, "give \"" + member + "\" or \"" + hexName + "\", not both");
        if (!text && !hex) return Fail(object.offset, "\"" + member + "\" (or \"" + hexName + "\") is missing");
        const JsonValue& value = text ? text->value : hex->value;
        const std::string& name = text ? member : hexName;
        if (value.kind != JsonValue::Kind::String) {
            return Fail(value.offset, "\"" + name + "\" must be a string, not " + KindName(value.kind));
        }
        // The two forms need different decoding: hex digits give the bytes directly, while JSON
        // text is held as UTF-16 and has to be encoded as UTF-8 first.
        if (hex) {
            if (ParseHexBytes(value.text, out)) return true;
            return Fail(value.offset, "\"" + hexName + "\" must hold pairs of hex digits, one pair per byte");
        }
        if (EncodeUtf8(value.text, out)) return true;
        return Fail(value.offset, "\"" + member + "\" holds an unpaired surrogate (\\uD800-\\uDFFF), which 8-bit "
                                  "text cannot hold; give the bytes as \"" + hexName + "\" instead");
    }

    // Reads a whole number within low to high, both included. `what` opens the error messages, so
    // it should read as the start of a sentence about the value.
    bool ReadInteger(const JsonValue& value, const std::string& what, int64_t low, int64_t high, int64_t& out) {
        if (value.kind != JsonValue::Kind::Number) {
            return Fail(value.offset, what + " must be a whole number, not " + KindName(value.kind));
        }
        const std::string& text = value.number;
        // Judges the spelling, not the amount: 2.0 and 1e3 are refused too. from_chars would
        // otherwise stop at the point and quietly return the digits before it.
        if (text.find_first_of(".eE") != std::string::npos) {
            return Fail(value.offset, what + " must be a whole number, not " + text);
        }
        auto result = std::from_chars(text.data(), text.data() + text.size(), out);
        // The error code must be tested first. On overflow from_chars leaves `out` untouched, and
        // callers pass in a variable without an initial value.
        if (result.ec != std::errc() || out < low || out > high) {
            return Fail(value.offset, what + " " + text + " is out of range (" + std::to_string(low) + " to " +
                                          std::to_string(high) + ")");
        }
        return true;
    }

    // Accepts a name from the type table or a number from 0 to 255, so "color" and 4 mean the same
    // type. Codes without a name can be given only as numbers.
    bool ReadTypeCode(const JsonValue& object, uint32_t& code) {
        const JsonMember* member = object.Find("type");
        if (!member) return Fail(object.offset, "\"type\" is missing in a value");
        const JsonValue& type = member->value;
        if (type.kind == JsonValue::Kind::String) {
            for (const TypeName& t : kTypeNames) {
                if (type.text == Ascii16(t.name)) {
                    code = t.code;
                    return true;
                }
            }
            std::string shown;
            if (!EncodeUtf8(type.text, shown)) shown = "?";
            return Fail(type.offset, "unknown type \"" + shown + "\" (known: dword, int, bool, color, double, string, "
                                     "wstring, blob, or a type code 0 to 255)");
        }
        int64_t number;
        if (!ReadInteger(type, "\"type\"", 0, 255, number)) return false;
        code = uint32_t(number);
        return true;
    }

    // Unlike ReadBytes this records no error when the member is absent; the caller decides whether
    // null is a mistake and words the message.
    const JsonValue* Payload(const JsonValue& object, const char* member) {
        const JsonMember* found = object.Find(member);
        return found ? &found->value : nullptr;
    }

    bool ReadColor(const JsonValue& value, uint32_t& word) {
        if (value.kind != JsonValue::Kind::String) {
            // The numeric form takes the word as it is, with red in the low byte. It is what
            // AppendWord writes for a word above 0xFFFFFF.
            int64_t number;
            if (!ReadInteger(value, "a color", 0, UINT32_MAX, number)) return false;
            word = uint32_t(number);
            return true;
        }
        std::string rgb;
        // The length test comes first, so text[0] is never read from an empty string, and exactly
        // three bytes are left for the digits behind the '#'.
        if (value.text.size() != 7 || value.text[0] != '#' || !ParseHexBytes(value.text.substr(1), rgb)) {
            return Fail(value.offset, "a color must be \"#RRGGBB\" (red first, hex digits) or a whole number");
        }
        // Puts red back in the low byte: "#112233" gives 0x00332211. The uint8_t casts keep a byte
        // such as 0xFF from being sign-extended over the others.
        word = uint8_t(rgb[0]) | uint32_t(uint8_t(rgb[1])) << 8 | uint32_t(uint8_t(rgb[2])) << 16;
        return true;
    }

    bool ReadWord(const JsonValue& value, uint32_t code, uint32_t& word) {
        int64_t number;
        switch (code) {
            case 1:
                if (!ReadInteger(value, "an int", INT32_MIN, INT32_MAX, number)) return false;
                // Keeps the bit pattern of a negative number: -1 is stored as 0xFFFFFFFF.
                word = uint32_t(int32_t(number));
                return true;
            case 2:
                if (value.kind == JsonValue::Kind::Bool) {
                    word = value.boolean ? 1 : 0;
                    return true;
                }
                // A bool that is not written as true or false goes on to the numeric reading
                // below, which takes back words such as 2.
                break;
            case 4:
                return ReadColor(value, word);
            default:
                break;
        }
        std::string what = code == 0 ? "a dword" : code == 2 ? "a bool" : "a word";
        if (!ReadInteger(value, what, 0, UINT32_MAX, number)) return false;
        word = uint32_t(number);
        return true;
    }

    bool ReadDouble(const JsonValue& object, double& out) {
        const JsonValue* value = Payload(object, "value");
        const JsonValue* bits = Payload(object, "bits");
        if (value && bits) return Fail(bits->offset, "give \"value\" or \"bits\" for a double, not both");
        if (!value && !bits) return Fail(object.offset, "a double needs \"value\" (a number) or \"bits\" (16 hex digits)");
        if (bits) {
            std::string bytes;
            // Sixteen digits make exactly eight bytes, which the loop below relies on to fill the
            // pattern.
            if (bits->kind != JsonValue::Kind::String || bits->text.size() != 16 || !ParseHexBytes(bits->text, bytes)) {
                return Fail(bits->offset, "\"bits\" must be the 64 bits of the double as 16 hex digits, "
                                          "e.g. \"7ff8000000000000\"");
            }
            uint64_t pattern = 0;
            // The first pair of digits ends up in the top byte, whatever the byte order of the
            // machine, matching the way AppendDouble writes the pattern.
            for (unsigned char b : bytes) pattern = pattern << 8 | b;
            std::memcpy(&out, &pattern, sizeof out);
            return true;
        }
        if (value->kind != JsonValue::Kind::Number) {
            return Fail(value->offset, std::string("a double must be a number, not ") + KindName(value->kind) +
                                           " (write infinities and NaN as \"bits\")");
        }
        const std::string& text = value->number;
        auto result = std::from_chars(text.data(), text.data() + text.size(), out);
        if (result.ec != std::errc()) {
            return Fail(value->offset, "the double " + text + " is out of range (write infinities as \"bits\")");
        }
        return true;
    }

    // Makes the DataValue for a type code and hands it over in `out`, which is set only on
    // success. BuildValue has already checked the member names; whether the needed ones are
    // present is checked here.
    bool BuildPayload(const JsonValue& object, const std::string& key, uint32_t code,
                      std::unique_ptr<DataValue>& out) {
        const JsonValue* value = Payload(object, "value");
        if (IsWordType(code)) {
            if (!value) return Fail(object.offset, "\"value\" is missing in value " + Printable(key));
            uint32_t word = 0;
            if (!ReadWord(*value, code, word)) return false;
            out = DataValue::MakeWord(key, static_cast<DataType>(code), word);
            return true;
        }
        switch (static_cast<DataType>(code)) {
            case DataType::Double: {
                double d = 0;
                if (!ReadDouble(object, d)) return false;
                out = DataValue::MakeDouble(key, d);
                return true;
            }
            case DataType::String: {
                // Reads "value" or "value_hex" through ReadBytes, so 8-bit text that is not UTF-8
                // comes back byte for byte.
                std::string text;
                if (!ReadBytes(object, "value", text)) return false;
                out = DataValue::MakeString(key, std::move(text));
                return true;
            }
            case DataType::WString:
                if (!value) return Fail(object.offset, "\"value\" is missing in value " + Printable(key));
                if (value->kind != JsonValue::Kind::String) {
                    return Fail(value->offset, std::string("a wstring must be a string, not ") + KindName(value->kind));
                }
                out = DataValue::MakeWString(key, value->text);
                return true;
            case DataType::Blob: {
                const JsonValue* base64 = Payload(object, "base64");
                if (!base64) return Fail(object.offset, "\"base64\" is missing in blob " + Printable(key));
                std::string bytes;
                if (base64->kind != JsonValue::Kind::String || !ParseBase64(base64->text, bytes)) {
                    return Fail(base64->offset, "\"base64\" must be a string of base64 (A-Z a-z 0-9 + /, padded "
                                                "with = to a multiple of 4 characters)");
                }
                // The size is handed to MakeBlob as 32 bits; without this test the cast would cut
                // a larger size short.
                if (bytes.size() > UINT32_MAX) return Fail(base64->offset, "a blob cannot exceed 4 GiB");
                out = DataValue::MakeBlob(key, bytes.data(), uint32_t(bytes.size()));
                return true;
            }
            default:
                // A type without a known payload keeps its key and code and nothing else, so an
                // unusual code still survives a dump and rebuild.
                out = std::make_unique<DataValue>(key, code);
                return true;
        }
    }

    // Works in a fixed order: key and type first, because the type decides which members are
    // allowed, then the member names, then the duplicate test, and last the payload. The node is
    // changed only after all of these pass.
    bool BuildValue(const JsonValue& json, DataNode& node) {
        if (json.kind != JsonValue::Kind::Object) {
            return Fail(json.offset, std::string("a value must be an object {\"key\": ..., \"type\": ..., ...}, not ") +
                                         KindName(json.kind));
        }
        std::string key;
        uint32_t code = 0;
        if (!ReadBytes(json, "key", key) || !ReadTypeCode(json, code)) return false;

        const char* typeName = NameOfType(code);
        std::string what = typeName ? std::string("a ") + typeName + " value" : "a value of type " + std::to_string(code);
        bool ok;
        if (IsWordType(code) || code == 7) {
            ok = CheckMembers(json, {"key", "key_hex", "type", "value"}, what.c_str());
        } else if (code == 5) {
            ok = CheckMembers(json, {"key", "key_hex", "type", "value", "bits"}, what.c_str());
        } else if (code == 6) {
            ok = CheckMembers(json, {"key", "key_hex", "type", "value", "value_hex"}, what.c_str());
        } else if (code == 8) {
            ok = CheckMembers(json, {"key", "key_hex", "type", "base64"}, what.c_str());
        } else {
            ok = CheckMembers(json, {"key", "key_hex", "type"}, what.c_str());
        }
        if (!ok) return false;

        // Compares the decoded bytes, so a "key" of "A" and a "key_hex" of "41" count as the same
        // key.
        if (node.FindValue(key)) {
            return Fail(json.offset, "the key " + Printable(key) + " occurs twice in node " + Printable(node.Name()) +
                                         "; a tree keeps one value per key");
        }
        std::unique_ptr<DataValue> value;
        if (!BuildPayload(json, key, code, value)) return false;
        node.SetValue(std::move(value));
        return true;
    }

    // Reads the name ahead of BuildNode, because the new child is looked up and created under that
    // name in the parent. The object test has to come before it, as ReadBytes searches the
    // members.
    bool BuildChild(const JsonValue& json, DataNode& parent, int depth) {
        if (!RequireNodeObject(json)) return false;
        std::string name;
        if (!ReadBytes(json, "name", name)) return false;
        if (parent.FindChild(name)) {
            return Fail(json.offset, "two children of node " + Printable(parent.Name()) + " are named " +
                                         Printable(name) + "; a tree keeps one child per name");
        }
        // The first lookup found no such child, so this call with `true` is relied on to supply a
        // node. BuildNode then checks the depth and fills it, reading the name once more.
        return BuildNode(json, *parent.FindChild(name, true), depth);
    }

    // Belongs to the caller and must outlive the builder.
    JsonError& error_;
};

}  // namespace

std::string DumpJson(const DataNode& root) {
    std::string out;
    AppendNode(out, root, 0);
    out.push_back('\n');
    return out;
}

bool BuildFromJson(std::string_view json, DataNode& root, JsonError& error) {
    // BuildNode adds to the node it is given, so old values and children would otherwise mix with
    // the new ones or be reported as duplicates. This also means the old tree is gone even when
    // the text does not parse.
    root.Clear();
    root.SetName(std::string());
    JsonValue document;
    if (!ParseJson(json, document, error)) return false;
    TreeBuilder builder(error);
    return builder.BuildNode(document, root, 0);
}
