// running_check_win32.cpp -- the process list through kernel32's process-status functions
#include <windows.h>
#include <psapi.h>

#include "engine/running_check.h"

namespace {

constexpr DWORD kMaxProcesses = 1024;

// The path of the process's first module, its executable; empty when the
// process cannot be opened or read.
VN::WString MainModulePath(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process) return VN::WString();
    VN::WString path;
    // one handle, whatever a handle's size: the first module is the executable
    HMODULE module = nullptr;
    DWORD needed = 0;
    wchar_t buffer[MAX_PATH] = {};
    if (K32EnumProcessModules(process, &module, sizeof(module), &needed) &&
        K32GetModuleFileNameExW(process, module, buffer, MAX_PATH))
        path = VN::FromWide(buffer);
    CloseHandle(process);
    return path;
}

}  // namespace

// The K32 functions live in kernel32 itself: psapi.dll is not a KnownDLL
// and a copy planted beside the setup must not be loaded.
int CountRunningInstances(const VN::WString& path) {
    if (path.empty()) return 0;
    DWORD ids[kMaxProcesses];
    DWORD bytes = 0;
    if (!K32EnumProcesses(ids, sizeof(ids), &bytes)) return 0;
    DWORD count = bytes / sizeof(DWORD);
    int running = 0;
    for (DWORD i = 0; i < count; ++i) {
        VN::WString modulePath = MainModulePath(ids[i]);
        if (!modulePath.empty() && SameFilePath(modulePath, path)) ++running;
    }
    return running;
}

bool IsApplicationRunning() { return CountRunningInstances(InstalledExecutablePath()) > 0; }
