// toml_guard.h -- finds the TOML input that Debian's toml++ 3.3.0 asserts on instead of refusing
#pragma once

#include <string_view>

namespace vnpack {

// toml++ 3.3.0 reads a table header's key without checking that one begins
// there: "[" or "[[" and blanks followed by anything but a key's first
// character, a quote or "]" (such as "[#", "[=" or "[" at the end of a line)
// fails the assertion at the top of its parse_key (parser.inl:3037), and is
// undefined behaviour where assertions are compiled out. Returns the 1-based
// line of the first such header, or 0. Only the statements' starts are
// looked at: brackets inside strings, comments and multi-line arrays are
// values, not headers.
int LineOfHeaderWithoutKey(std::string_view text);

}  // namespace vnpack
