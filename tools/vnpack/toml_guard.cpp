// toml_guard.cpp -- just enough of TOML's grammar to find where a statement starts
#include "tools/vnpack/toml_guard.h"

#include <string>

namespace vnpack {

namespace {

const char kHeaderWithoutName[] =
    "a table header must begin with the table's name after its '[' or '[[', such as [product] or [[shortcuts]]";
const char kBeyondAsciiOutsideQuotes[] =
    "a character beyond ASCII outside quotes and comments; TOML allows such letters only in strings, so write "
    "the key or the value in quotes";
const char kBeyondAsciiAfterBackslash[] =
    "a character beyond ASCII right after a backslash in a \"\"\"string\"\"\" (or first on the line a "
    "line-ending backslash continues onto), which the TOML reader cannot take; write it as \\uXXXX there";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool BeginsKey(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '"' || c == '\'';
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // toml++ skips a byte-order mark
    }

    TomlHazard Find() {
        std::string open;       // the brackets and braces a value has open, innermost last
        bool statement = true;  // a statement may begin here
        bool value = false;     // a value may begin here
        while (i_ < s_.size() && !found_.problem) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                statement = open.empty();
                continue;
            }
            if (IsBlank(c) || c == '\r') {
                ++i_;
                continue;
            }
            if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
                continue;
            }
            if (statement) start_ = i_;
            const bool valueHere = value;
            value = false;
            if (!IsAscii(c)) {
                Found(kBeyondAsciiOutsideQuotes);
            } else if (statement && c == '[') {
                if (!HeaderBeginsWithKey()) Found(kHeaderWithoutName);
            } else if (c == '"' || c == '\'') {
                SkipString();
            } else if (c == '[' || c == '{') {
                open += c;
                value = c == '[';
                ++i_;
            } else if (c == ']' || c == '}') {
                if (!open.empty()) open.pop_back();
                ++i_;
            } else if (c == '=' || (c == ',' && !open.empty() && open.back() == '[')) {
                value = true;
                ++i_;
            } else if (valueHere) {
                SkipBareValue();
            } else {
                ++i_;
            }
            statement = false;
        }
        return found_;
    }

private:
    char At(size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

    void Found(const char* problem) {
        found_.line = line_;
        found_.statementStart = start_;
        found_.problem = problem;
    }

    // Past "[" or "[[" and the blanks after it, as toml++ reads them; false
    // when what follows would reach parse_key without a key to read.
    bool HeaderBeginsWithKey() {
        ++i_;
        bool blanks = false;
        while (IsBlank(At(i_))) ++i_, blanks = true;
        if (At(i_) == '[') {
            if (blanks) return true;  // "[ [": toml++ refuses it itself
            ++i_;
            while (IsBlank(At(i_))) ++i_;
        }
        if (i_ >= s_.size()) return true;  // toml++ refuses the end of the text itself
        return BeginsKey(s_[i_]) || s_[i_] == ']';
    }

    // A value that is neither a string nor an array or table: toml++ reads
    // ahead to the next blank, line end, ']', '}', ',' or '#' to tell its
    // type and asks of each character whether it is whitespace, quotes
    // included: in 1"x the quote does not start a string. After ten
    // characters shaped as a date and one space it reads on, for a date and
    // time written with a space instead of a 'T'.
    void SkipBareValue() {
        const size_t begin = i_;
        for (; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == ' ' && i_ - begin == 10 && s_[begin + 4] == '-' && s_[begin + 7] == '-') continue;
            if (IsBlank(c) || c == '\r' || c == '\n' || c == ']' || c == '}' || c == ',' || c == '#') return;
            if (!IsAscii(c)) {
                Found(kBeyondAsciiOutsideQuotes);
                return;
            }
        }
    }

    // In a """string""", past a backslash: toml++ asks whether the next
    // character is whitespace, and for a line-ending backslash whether each
    // after the line break is, up to the first that is not.
    void SkipEscape() {
        ++i_;
        if (!IsBlank(At(i_)) && At(i_) != '\r' && At(i_) != '\n') {
            if (i_ < s_.size() && !IsAscii(s_[i_])) Found(kBeyondAsciiAfterBackslash);
            ++i_;  // the escaped character ("\"" must not end the string)
            return;
        }
        while (i_ < s_.size() && (IsBlank(s_[i_]) || s_[i_] == '\r' || s_[i_] == '\n')) {
            if (s_[i_] == '\n') ++line_;
            ++i_;
        }
        if (i_ < s_.size() && !IsAscii(s_[i_])) Found(kBeyondAsciiAfterBackslash);
    }

    // A string from its opening quote to past its closing one. A string
    // that does not end is left at the line's end: toml++ refuses it there.
    void SkipString() {
        const char quote = s_[i_];
        const bool escapes = quote == '"';
        const bool multiline = At(i_ + 1) == quote && At(i_ + 2) == quote;
        i_ += multiline ? 3 : 1;
        while (i_ < s_.size() && !found_.problem) {
            char c = s_[i_];
            if (escapes && c == '\\') {
                if (multiline) {
                    SkipEscape();
                } else {
                    i_ += 2;  // toml++ refuses an escape it does not know, in one line, cleanly
                }
                continue;
            }
            if (c == '\n') {
                if (!multiline) return;
                ++line_;
            } else if (c == quote) {
                if (!multiline) {
                    ++i_;
                    return;
                }
                if (At(i_ + 1) == quote && At(i_ + 2) == quote) {
                    // up to two more quotes belong to the text: """a""""" is a""
                    i_ += 3;
                    for (int extra = 0; extra < 2 && At(i_) == quote; ++extra) ++i_;
                    return;
                }
            }
            ++i_;
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    size_t start_ = 0;  // where the current statement began
    TomlHazard found_;
};

}  // namespace

TomlHazard FindTomlHazard(std::string_view text) { return Scanner(text).Find(); }

}  // namespace vnpack
