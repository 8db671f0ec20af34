// text_convert.h -- UTF-16 text type and the conversions between 8-bit and UTF-16 text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// All wide text (texts, paths) is UTF-16, held in a WString. On Windows it
// becomes wchar_t at the Win32 boundary (see WidePtr), which has the same
// 16-bit units.
#include "tree/text_string.h"

namespace VN {

// Strict UTF-8 decoding; invalid or truncated sequences become U+FFFD, so a
// damaged name is still shown rather than lost.
WString Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
String Utf16ToUtf8(std::u16string_view text);

// Decimal digits of a number, at least minDigits of them (zeros in front),
// without the C library's printf (which the standard library's number
// formatting would link). The one routine for numbers as text.
String DecimalString(uint64_t value, unsigned minDigits = 1);
WString DecimalText(uint32_t value);

// An 8-bit key (registry value name, macro name, file name in the settings)
// as wide text. On Windows this is the thread's ANSI code page
// (CP_THREAD_ACP): the tree encoding stores keys as bytes without naming
// their encoding, and a tree written on Windows holds them in that code
// page, so they must be read back in it to name the same values and files
// (the settings' file tree says when its names are UTF-8 instead, see
// FileTreeName). Natively the bytes are read as UTF-8, the code page our
// tools write keys in.
WString AnsiToWide(std::string_view key);
// The reverse, used where wide text must become 8-bit bytes (the removal
// script). Characters the code page lacks become '?'.
String WideToAnsi(std::u16string_view text);

// Letter case as the setup and the packager compare names and keywords
// without asking the system: only A-Z fold (onto a-z), so a comparison
// never depends on a locale. A byte of UTF-8 folds the same way: every
// byte of a multi-byte sequence is 0x80 or above and stays as it is.
constexpr char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// The text with A-Z folded onto a-z, every other byte as it is.
String FoldAsciiText(String text);

// ASCII literal helper for tests and tools: u"" literals are the norm, this
// covers text built at run time from plain ASCII.
WString AsciiToWide(std::string_view ascii);
// The same for a zero-ended text, such as a literal, which is not measured
// first: the setup program keeps its ASCII texts 8-bit (half their size as
// UTF-16), and at -Oz measuring a literal is a call at every use.
WString AsciiToWide(const char* ascii);

#ifdef _WIN32
inline const wchar_t* WidePtr(const WString& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}
inline WString FromWide(const wchar_t* s) {
    return s ? WString(reinterpret_cast<const char16_t*>(s)) : WString();
}
#endif

}  // namespace VN
