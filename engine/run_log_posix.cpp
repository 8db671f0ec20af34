// run_log_posix.cpp -- the run's log file for native builds (tests and tools), with strerror's texts
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "engine/run_log_platform.h"

namespace run_log_platform {

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const uint32_t kNativeAccessDenied = EACCES;

namespace {
std::atomic<int> g_file{-1};
}

bool Open(const VN::WString& path) {
    // Comes first, so an earlier descriptor is not leaked, and a failed open leaves no log rather
    // than the old one.
    Close();
    int file = open(VN::Utf16ToUtf8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return false;
    g_file = file;
    return true;
}

bool IsOpen() { return g_file >= 0; }

void Append(const VN::String& line) {
    ssize_t written = write(g_file, line.data(), line.size());
    (void)written;
}

void Close() {
    // Taking the descriptor and marking the log closed is one step, so of two simultaneous calls
    // only one closes it.
    int file = g_file.exchange(-1);
    if (file >= 0) close(file);
}

LogTime Now() {
    timeval now;
    gettimeofday(&now, nullptr);
    tm local;
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0: 125 and 2 give March 2025. Microseconds are cut
    // to whole milliseconds, 89999 to 89.
    return {uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday), uint16_t(local.tm_hour),
            uint16_t(local.tm_min), uint16_t(local.tm_sec), uint16_t(now.tv_usec / 1000)};
}

VN::WString SystemMessage(uint32_t systemError) { return VN::Utf8ToUtf16(strerror(int(systemError))); }

}  // namespace run_log_platform

namespace platform {
// errno belongs to the calling thread and later calls may overwrite it, so read it right after the
// failure.
uint32_t LastSystemError() { return uint32_t(errno); }
}  // namespace platform
