// paths_win32.cpp -- module path, project path and temporary names through Win32
#include <windows.h>

#include <cstdlib>

#include "app/paths.h"

namespace {
VN::WString g_modulePath;
VN::WString g_moduleDir;
VN::WString g_tempName;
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

VN::WString GetProjectPath(const VN::WString& name) {
    return JoinPath(JoinPath(GetModuleDir(), u"Project\\"), name);
}

const VN::WString& MakeTempName(const VN::WString& prefix, unsigned unique, const VN::WString& extension) {
    wchar_t folder[kMaxPath] = {};
    GetTempPathW(kMaxPath, folder);
    if (unique == 0) {
        srand(GetTickCount());
        unique = unsigned(rand());
    }
    wchar_t name[kMaxPath] = {};
    GetTempFileNameW(folder, VN::WidePtr(prefix), unique, name);
    g_tempName = VN::FromWide(name);
    // Replace the "TMP" ending with the wanted extension.
    if (g_tempName.size() >= 3) g_tempName.resize(g_tempName.size() - 3);
    g_tempName += extension;
    return g_tempName;
}
