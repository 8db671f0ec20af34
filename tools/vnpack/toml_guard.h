// toml_guard.h -- finds the TOML input that Debian's toml++ 3.3.0 does not refuse cleanly
#pragma once

#include <cstddef>
#include <string_view>

namespace vnpack {

// Input toml++ 3.3.0 does not refuse with a parse error but stops on an
// assertion or runs into undefined behaviour with:
//  - a table header without a name: "[" or "[[" and blanks followed by
//    anything but a key's first character, a quote or "]" ("[#", "[=", "["
//    at a line's end) reaches parse_key, which asserts that a key begins
//    there (parser.inl:3037; an assumption where asserts are off);
//  - a character beyond ASCII where toml++ asks whether it is whitespace:
//    outside strings and comments, and in a """string""" right after a
//    backslash or where a line-ending backslash's skipping of blanks ends.
//    is_non_ascii_horizontal_whitespace reaches __builtin_unreachable for
//    most of U+00A1..U+0499 and U+2D8E..U+3187 (Cyrillic, accented Latin).
// TOML allows neither but in the last case (a line-ending backslash followed
// by a line that starts with such a letter); that one is refused too.
struct TomlHazard {
    int line = 0;                    // 1-based; 0: none found
    size_t statementStart = 0;       // where the statement holding it begins
    const char* problem = nullptr;   // what to tell the author
};

// Only as much of TOML's grammar as tells strings, comments, values and the
// starts of statements apart.
TomlHazard FindTomlHazard(std::string_view text);

}  // namespace vnpack
