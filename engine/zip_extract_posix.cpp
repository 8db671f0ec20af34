// zip_extract_posix.cpp -- the archive's system side natively: mktime, mkdir, open/write/futimens
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/zip_platform.h"

namespace ZipPlatform {

// Names use the setup's backslashes; natively a backslash is a separator too.
static VN::String NativePath(const VN::WString& path) {
    VN::String s = VN::Utf16ToUtf8(path);
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

uint64_t LocalTimeToUtcFileTime(const LocalTime& t) {
    struct tm fields = {};
    // struct tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    // A negative value makes mktime work out whether daylight saving applied on that date.
    fields.tm_isdst = -1;
    time_t utc = mktime(&fields);
    // 0 stands for no usable time, and ToTimespec turns it into "leave unchanged". Dates before
    // 1601 end up here too, as a FILETIME cannot hold them.
    if (utc == time_t(-1) || utc < -11644473600LL) return 0;
    return uint64_t(int64_t(utc) + 11644473600LL) * 10000000ull;
}

VN::WString CurrentFolder() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return u"./";
    VN::WString folder = VN::Utf8ToUtf16(buffer);
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    return folder;
}

bool FolderExists(const VN::WString& path) {
    struct stat st;
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const VN::WString& path) {
    // Makes the last level only: a missing parent or an existing folder gives false.
    return ::mkdir(NativePath(path).c_str(), 0755) == 0;
}

OutputFile::OutputFile() : handle_(-1) {}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const VN::WString& path, uint32_t attributes) {
    Close();
    // Read-only is the one attribute POSIX can show: no write bits. The
    // descriptor still writes, as a Win32 handle does after CREATE_ALWAYS.
    mode_t mode = (attributes & kAttrReadOnly) ? 0444 : 0644;
    int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    ::fchmod(fd, mode);  // an existing file keeps its old mode otherwise
    handle_ = fd;
    return true;
}

bool OutputFile::Write(const void* data, uint32_t count) {
    if (handle_ < 0) return false;
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
    // before any byte was written just means another try.
    while (count > 0) {
        ssize_t n = ::write(int(handle_), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= uint32_t(n);
    }
    return true;
}

static struct timespec ToTimespec(uint64_t filetime) {
    struct timespec ts = {};
    if (filetime == 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    int64_t since1970 = int64_t(filetime) - 116444736000000000LL;
    int64_t seconds = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    // Division truncates toward zero, but tv_nsec must not be negative, so times before 1970
    // borrow a second: one tick before 1970 gives 0 and -1, which becomes -1 s and 9999999 ticks,
    // or 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

// Call after the last Write, since a later one would stamp the modification time anew.
bool OutputFile::SetTimes(uint64_t creation, uint64_t lastAccess, uint64_t lastWrite) {
    // POSIX has no settable creation time.
    if (handle_ < 0) return false;
    // futimens expects the access time first, then the modification time.
    struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    return ::futimens(int(handle_), times) == 0;
}

void OutputFile::Close() {
    if (handle_ >= 0) ::close(int(handle_));
    // Forgetting the descriptor keeps a second Close, such as the destructor's, from closing a
    // number the system has since given to another file.
    handle_ = -1;
}

}  // namespace ZipPlatform
