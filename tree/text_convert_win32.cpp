// text_convert_win32.cpp -- 8-bit keys in the thread's ANSI code page
#include <windows.h>

#include "tree/text_convert.h"

namespace VN {

// Converts twice: the first call measures, the second fills. Lengths are passed explicitly, so no
// closing zero is counted. Empty text returns early because the system call reports a zero length
// as an error.
WString AnsiToWide(std::string_view key) {
    if (key.empty()) return WString();
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, key.data(), int(key.size()), nullptr, 0);
    if (n <= 0) return WString();
    WString out(size_t(n), u'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, key.data(), int(key.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

VN::String WideToAnsi(std::u16string_view text) {
    if (text.empty()) return VN::String();
    auto wide = reinterpret_cast<const wchar_t*>(text.data());
    // Measured rather than taken from the text's length, as a character may need more than one
    // byte in the code page.
    int n = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return VN::String();
    VN::String out(size_t(n), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, wide, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace VN
