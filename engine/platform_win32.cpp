// platform_win32.cpp -- registry, shell folders and program start through Win32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "engine/registry_root_win32.h"
#include "engine/platform.h"

namespace platform {

namespace {

constexpr DWORD kValueUnits = 1024;

}  // namespace

std::optional<VN::WString> ReadRegistryString(uint32_t root, const VN::WString& key, const VN::WString& name) {
    HKEY rootKey = RegistryRootKey(root);
    if (!rootKey) return std::nullopt;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootKey, VN::WidePtr(key), 0, kKeyAccess, &opened) != ERROR_SUCCESS) return std::nullopt;
    wchar_t buffer[kValueUnits];
    DWORD type = 0;
    DWORD bytes = sizeof(buffer);
    LONG status = RegQueryValueExW(opened, VN::WidePtr(name), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    if (bytes < sizeof(wchar_t) || bytes % sizeof(wchar_t) != 0) return std::nullopt;
    DWORD units = bytes / sizeof(wchar_t);
    if (buffer[units - 1] != L'\0') return std::nullopt;
    return VN::FromWide(buffer);
}

VN::WString GetShellFolder(uint32_t csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, int(csidl), nullptr, SHGFP_TYPE_CURRENT, path))) return VN::WString();
    return VN::FromWide(path);
}

void StartProgram(const VN::WString& path) {
    ShellExecuteW(nullptr, nullptr, VN::WidePtr(path), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
