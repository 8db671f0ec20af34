// toml_guard.cpp -- just enough of TOML's grammar to find where a statement starts
#include "tools/vnpack/toml_guard.h"

namespace vnpack {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool BeginsKey(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '"' || c == '\'';
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;  // toml++ skips a byte-order mark
    }

    int FindHeaderWithoutKey() {
        int depth = 0;            // brackets and braces a value has open
        bool statement = true;    // a statement may begin here
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                statement = depth == 0;
            } else if (IsBlank(c) || c == '\r') {
                ++i_;
            } else if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (statement && c == '[') {
                statement = false;
                if (!HeaderBeginsWithKey()) return line_;
            } else if (c == '"' || c == '\'') {
                statement = false;
                SkipString();
            } else {
                statement = false;
                if (c == '[' || c == '{') ++depth;
                if ((c == ']' || c == '}') && depth > 0) --depth;
                ++i_;
            }
        }
        return 0;
    }

private:
    char At(size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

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

    // A string from its opening quote to past its closing one. A string
    // that does not end is left at the line's end: toml++ refuses it there.
    void SkipString() {
        const char quote = s_[i_];
        const bool escapes = quote == '"';
        const bool multiline = At(i_ + 1) == quote && At(i_ + 2) == quote;
        i_ += multiline ? 3 : 1;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (escapes && c == '\\') {
                if (At(i_ + 1) == '\n') ++line_;
                i_ += 2;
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
                    // up to two more quotes belong to the text: """a""""" is a"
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
};

}  // namespace

int LineOfHeaderWithoutKey(std::string_view text) { return Scanner(text).FindHeaderWithoutKey(); }

}  // namespace vnpack
