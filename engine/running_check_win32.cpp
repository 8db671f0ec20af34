// running_check_win32.cpp -- the process list through kernel32's process-status function and each process's image name
#include <windows.h>
#include <psapi.h>

#include "engine/running_check.h"

namespace {

constexpr DWORD kMaxProcesses = 1024;

// The path of the process's executable; empty when the process cannot be
// opened or read. The limited right suffices, so that a process of another
// user or an elevated one counts too.
VN::WString ExecutablePath(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return VN::WString();
    VN::WString path;
    wchar_t buffer[MAX_PATH];
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, buffer, &length)) path = VN::FromWide(buffer);
    CloseHandle(process);
    return path;
}

}  // namespace

// K32EnumProcesses lives in kernel32 itself: psapi.dll is not a KnownDLL
// and a copy planted beside the setup must not be loaded.
int CountRunningInstances(const VN::WString& path) {
    if (path.empty()) return 0;
    DWORD ids[kMaxProcesses];
    DWORD bytes = 0;
    if (!K32EnumProcesses(ids, sizeof(ids), &bytes)) return 0;
    DWORD count = bytes / sizeof(DWORD);
    int running = 0;
    for (DWORD i = 0; i < count; ++i) {
        VN::WString modulePath = ExecutablePath(ids[i]);
        if (!modulePath.empty() && SameFilePath(modulePath, path)) ++running;
    }
    return running;
}

bool IsApplicationRunning() { return CountRunningInstances(InstalledExecutablePath()) > 0; }
