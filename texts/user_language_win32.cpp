// user_language_win32.cpp -- the user's Windows language abbreviation from the registry
#include <windows.h>

#include "texts/language_pack.h"

std::optional<VN::WString> ReadUserLanguageAbbreviation() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t buffer[128] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(buffer);
    LONG status = RegQueryValueExW(key, L"sLanguage", nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // A stored string need not carry its terminator, and one that fills the
    // whole buffer has no room for it: stop at the data's end or the first zero.
    size_t units = bytes / sizeof(wchar_t);
    if (units == sizeof(buffer) / sizeof(buffer[0]) && buffer[units - 1] != L'\0') return std::nullopt;
    VN::WString text(reinterpret_cast<const char16_t*>(buffer), units);
    size_t end = text.find(u'\0');
    if (end != VN::WString::npos) text.resize(end);
    return text;
}
