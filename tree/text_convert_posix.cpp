// text_convert_posix.cpp -- the "ANSI code page" of native builds is UTF-8
#include "tree/text_convert.h"

namespace VN {

WString AnsiToWide(std::string_view key) { return Utf8ToUtf16(key); }

VN::String WideToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace VN
