// process_start_win32.cpp -- CreateProcessW by full path, and System32's files
#include <windows.h>

#include "app/paths.h"
#include "app/process_start.h"
#include "engine/exit_code.h"

uint32_t StartProcess(const VN::WString& program, const VN::WString& arguments, const VN::WString& workFolder,
                      uint32_t flags) {
    return StartProcess(program, arguments, workFolder, flags, nullptr);
}

uint32_t StartProcess(const VN::WString& program, const VN::WString& arguments, const VN::WString& workFolder,
                      uint32_t flags, void** kept) {
    VN::WString commandLine = u"\"";
    commandLine += program;
    commandLine += u"\" ";
    commandLine += arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(VN::WidePtr(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, FALSE,
                        flags, nullptr, VN::WidePtr(workFolder), &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    if (kept)
        *kept = process.hProcess;
    else
        CloseHandle(process.hProcess);
    return 0;
}

uint32_t WaitForProcess(void* process) {
    DWORD code = DWORD(ExitCode::FatalError);
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
        code = DWORD(ExitCode::FatalError);
    CloseHandle(process);
    return code;
}

VN::WString SystemFile(const char16_t* name) {
    wchar_t folder[kMaxPath];
    UINT length = GetSystemDirectoryW(folder, kMaxPath);
    if (length == 0 || length >= kMaxPath) return VN::WString();
    return JoinPath(VN::FromWide(folder), name);
}
