// run_log_win32.cpp -- the run's log file, appended line by line, and FormatMessageW's texts
#include <windows.h>

#include <atomic>

#include "engine/run_log_platform.h"

namespace run_log_platform {

const uint32_t kNativeAccessDenied = ERROR_ACCESS_DENIED;

namespace {
std::atomic<HANDLE> g_file{INVALID_HANDLE_VALUE};
}

// FILE_APPEND_DATA alone: every write lands at the current end, also when
// a second run appends to the same file meanwhile. Others may read it.
bool Open(const VN::WString& path) {
    Close();
    HANDLE file = CreateFileW(VN::WidePtr(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    g_file = file;
    return true;
}

bool IsOpen() { return g_file != INVALID_HANDLE_VALUE; }

void Append(const VN::String& line) {
    DWORD written = 0;
    // the system has the bytes once WriteFile returns: a crash of the
    // process loses nothing (FlushFileBuffers would only guard against a
    // crash of the machine, at the price of a disk write per line)
    WriteFile(g_file, line.data(), DWORD(line.size()), &written, nullptr);
}

void Close() {
    HANDLE file = g_file.exchange(INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

LogTime Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

VN::WString SystemMessage(uint32_t systemError) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, systemError, 0,
                                  text, 512, nullptr);
    return VN::WString(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace run_log_platform

namespace platform {
uint32_t LastSystemError() { return GetLastError(); }
}  // namespace platform
