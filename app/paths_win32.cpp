// paths_win32.cpp -- module path and project path through Win32
#include <windows.h>

#include "app/paths.h"

namespace {
VN::WString g_modulePath;
}  // namespace

const VN::WString& GetModulePath() {
    if (g_modulePath.empty()) {
        wchar_t buffer[kMaxPath];
        DWORD n = GetModuleFileNameW(nullptr, buffer, kMaxPath);
        if (n > 0 && n < kMaxPath) g_modulePath = VN::FromWide(buffer);
    }
    return g_modulePath;
}

// Derived when asked (twice in a run at most): no second process-wide
// string to construct at start-up.
VN::WString GetModuleDir() { return RemoveFileSpec(GetModulePath()); }

VN::WString GetProjectFolder() { return JoinPath(GetModuleDir(), u"Project\\"); }
