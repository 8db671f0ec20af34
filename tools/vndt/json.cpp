// json.cpp -- a small JSON reader that keeps member order and source offsets, and the string writer
#include "tools/vndt/json.h"

#include <unordered_set>

namespace {

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the strict UTF-8 sequence at `pos` with its code point, or 0.
size_t DecodeUtf8Char(std::string_view s, size_t pos, uint32_t& cp) {
    auto at = [&](size_t i) -> uint8_t { return pos + i < s.size() ? uint8_t(s[pos + i]) : 0; };
    uint8_t b0 = at(0);
    if (b0 < 0x80) {
        cp = b0;
        return pos < s.size() ? 1 : 0;
    }
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;   // overlong
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;   // overlong
        if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = at(i);
        if (i == 1 ? (b < low || b > high) : !IsContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Member names are ours (ASCII); an odd one only needs to be shown in a
// message, so an unpaired surrogate in it becomes U+FFFD here.
std::string NameToUtf8(std::u16string_view units) {
    std::string out;
    if (EncodeUtf8(units, out)) return out;
    out.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            AppendUtf8(out, IsHighSurrogate(u) || IsLowSurrogate(u) ? 0xFFFD : u);
        }
    }
    return out;
}

class JsonParser {
public:
    JsonParser(std::string_view text, JsonError& error) : text_(text), error_(error) {}

    bool ParseDocument(JsonValue& out) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        SkipSpace();
        if (!ParseValue(out, 1)) return false;
        SkipSpace();
        if (pos_ != text_.size()) return Fail(pos_, "unexpected text after the end of the JSON document");
        return true;
    }

private:
    bool Fail(size_t offset, std::string message) {
        error_.offset = offset;
        error_.message = std::move(message);
        return false;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
    }

    bool ParseValue(JsonValue& out, int depth) {
        out.offset = pos_;
        if (AtEnd()) return Fail(pos_, "unexpected end of the JSON text: a value is missing");
        switch (Peek()) {
            case '{': return ParseObject(out, depth);
            case '[': return ParseArray(out, depth);
            case '"': out.kind = JsonValue::Kind::String; return ParseString(out.text);
            case 't': return ParseLiteral(out, "true");
            case 'f': return ParseLiteral(out, "false");
            case 'n': return ParseLiteral(out, "null");
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return ParseNumber(out);
                return Fail(pos_, "expected a JSON value (object, array, string, number, true, false or null)");
        }
    }

    bool ParseLiteral(JsonValue& out, std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return Fail(pos_, "expected a JSON value (object, array, string, number, true, false or null)");
        }
        pos_ += word.size();
        out.kind = word == "null" ? JsonValue::Kind::Null : JsonValue::Kind::Bool;
        out.boolean = word == "true";
        return true;
    }

    bool SkipDigits() {
        size_t start = pos_;
        while (Peek() >= '0' && Peek() <= '9') ++pos_;
        return pos_ > start;
    }

    bool ParseNumber(JsonValue& out) {
        size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (Peek() == '0') {
            ++pos_;
        } else if (!SkipDigits()) {
            return Fail(start, "invalid number: a digit must follow '-'");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!SkipDigits()) return Fail(start, "invalid number: digits must follow the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!SkipDigits()) return Fail(start, "invalid number: digits must follow the exponent mark");
        }
        if (Peek() >= '0' && Peek() <= '9') return Fail(start, "invalid number: no leading zeros");
        out.kind = JsonValue::Kind::Number;
        out.number.assign(text_.substr(start, pos_ - start));
        return true;
    }

    bool ParseHex4(uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(Peek());
            if (d < 0) return false;
            unit = unit * 16 + uint32_t(d);
            ++pos_;
        }
        return true;
    }

    bool ParseEscape(std::u16string& out) {
        size_t start = pos_ - 1;
        char c = Peek();
        ++pos_;
        switch (c) {
            case '"': out.push_back(u'"'); return true;
            case '\\': out.push_back(u'\\'); return true;
            case '/': out.push_back(u'/'); return true;
            case 'b': out.push_back(u'\b'); return true;
            case 'f': out.push_back(u'\f'); return true;
            case 'n': out.push_back(u'\n'); return true;
            case 'r': out.push_back(u'\r'); return true;
            case 't': out.push_back(u'\t'); return true;
            case 'u': {
                uint32_t unit;
                if (!ParseHex4(unit)) return Fail(start, "invalid \\u escape: four hex digits must follow \\u");
                out.push_back(char16_t(unit));
                return true;
            }
            default:
                return Fail(start, "invalid escape in a string (allowed: \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
        }
    }

    bool ParseString(std::u16string& out) {
        size_t start = pos_;
        ++pos_;  // opening quote
        out.clear();
        for (;;) {
            if (AtEnd()) return Fail(start, "unterminated string: the closing '\"' is missing");
            uint8_t c = uint8_t(Peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                ++pos_;
                if (!ParseEscape(out)) return false;
            } else if (c < 0x20) {
                return Fail(pos_, "control character in a string: write it as a \\u escape");
            } else {
                uint32_t cp;
                size_t length = DecodeUtf8Char(text_, pos_, cp);
                if (length == 0) return Fail(pos_, "invalid UTF-8 in the JSON text: save the file as UTF-8");
                AppendCodePoint(out, cp);
                pos_ += length;
            }
        }
    }

    bool ParseArray(JsonValue& out, int depth) {
        if (depth > kMaxJsonDepth) return Fail(pos_, "JSON nests deeper than 1024 levels");
        out.kind = JsonValue::Kind::Array;
        ++pos_;
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipSpace();
            out.items.emplace_back();
            if (!ParseValue(out.items.back(), depth + 1)) return false;
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
            } else if (Peek() == ']') {
                ++pos_;
                return true;
            } else {
                return Fail(pos_, "expected ',' or ']' in an array");
            }
        }
    }

    bool ParseObject(JsonValue& out, int depth) {
        if (depth > kMaxJsonDepth) return Fail(pos_, "JSON nests deeper than 1024 levels");
        out.kind = JsonValue::Kind::Object;
        ++pos_;
        SkipSpace();
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        std::unordered_set<std::string> seen;
        for (;;) {
            SkipSpace();
            if (Peek() != '"') return Fail(pos_, "expected a member name in double quotes");
            JsonMember member;
            member.offset = pos_;
            std::u16string name;
            if (!ParseString(name)) return false;
            member.name = NameToUtf8(name);
            if (!seen.insert(member.name).second) {
                return Fail(member.offset, "member \"" + member.name + "\" occurs twice in one object");
            }
            SkipSpace();
            if (Peek() != ':') return Fail(pos_, "expected ':' after the member name");
            ++pos_;
            SkipSpace();
            out.members.push_back(std::move(member));
            if (!ParseValue(out.members.back().value, depth + 1)) return false;
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
            } else if (Peek() == '}') {
                ++pos_;
                return true;
            } else {
                return Fail(pos_, "expected ',' or '}' in an object");
            }
        }
    }

    std::string_view text_;
    JsonError& error_;
    size_t pos_ = 0;
};

}  // namespace

const JsonMember* JsonValue::Find(std::string_view name) const {
    for (const JsonMember& member : members) {
        if (member.name == name) return &member;
    }
    return nullptr;
}

bool ParseJson(std::string_view text, JsonValue& out, JsonError& error) {
    out = JsonValue();
    JsonParser parser(text, error);
    return parser.ParseDocument(out);
}

TextPosition PositionOf(std::string_view text, size_t offset) {
    TextPosition position;
    if (offset > text.size()) offset = text.size();
    for (size_t i = 0; i < offset; ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c == '\n') {
            ++position.line;
            position.column = 1;
        } else if (!IsContinuation(c)) {
            ++position.column;
        }
    }
    return position;
}

void AppendJsonString(std::string& out, std::u16string_view units) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        switch (u) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (u < 0x20 || IsHighSurrogate(u) || IsLowSurrogate(u)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(u >> shift) & 0xF]);
        } else {
            AppendUtf8(out, u);
        }
    }
    out.push_back('"');
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
    out.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        uint32_t cp;
        size_t length = DecodeUtf8Char(bytes, pos, cp);
        if (length == 0) return false;
        AppendCodePoint(out, cp);
        pos += length;
    }
    return true;
}

bool EncodeUtf8(std::u16string_view units, std::string& out) {
    out.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            return false;
        } else {
            AppendUtf8(out, u);
        }
    }
    return true;
}
