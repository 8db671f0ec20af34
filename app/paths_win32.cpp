// paths_win32.cpp -- module path and project path through Win32
#include <windows.h>

#include "app/paths.h"

namespace {
VN::WString g_modulePath;
VN::WString g_moduleDir;
}  // namespace

const VN::WString& GetModulePath() {
    if (g_modulePath.empty()) {
        wchar_t buffer[kMaxPath];
        DWORD n = GetModuleFileNameW(nullptr, buffer, kMaxPath);
        if (n > 0 && n < kMaxPath) g_modulePath = VN::FromWide(buffer);
    }
    return g_modulePath;
}

const VN::WString& GetModuleDir() {
    if (g_moduleDir.empty()) g_moduleDir = RemoveFileSpec(GetModulePath());
    return g_moduleDir;
}

VN::WString GetProjectFolder() { return JoinPath(GetModuleDir(), u"Project\\"); }
