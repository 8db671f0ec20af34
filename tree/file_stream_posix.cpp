// file_stream_posix.cpp -- VN::FileStream over a file descriptor, for native builds and tools
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tree/file_stream.h"

namespace VN {

// Descriptors are never negative; -1 stands for INVALID_HANDLE_VALUE and -2
// for the closed state (0 would be standard input).
static constexpr FileHandle kClosed = -2;

FileHandle InvalidFileHandle() { return -1; }

FileStream::FileStream() : handle_(-1) {}

FileStream::~FileStream() { Close(); }

bool FileStream::IsOpen() const { return handle_ >= 0; }

static FileHandle OpenPath(const WString& path, int mode) {
    VN::String native = Utf16ToUtf8(path);
    return ::open(native.c_str(), mode | O_CLOEXEC, 0666);
}

bool FileStream::Open(const WString& path, bool forReading) {
    Close();
    handle_ = OpenPath(path, forReading ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC));
    return IsOpen();
}

bool FileStream::OpenWithFlags(const WString& path, uint32_t flags) {
    Close();
    int mode;
    switch (flags & kAccessMask) {
        case kAccessRead: mode = O_RDONLY; break;
        case kAccessWrite: mode = O_WRONLY; break;
        case kAccessReadWrite: mode = O_RDWR; break;
        default: mode = O_RDONLY; break;  // no rights: opened only to be there
    }
    if (flags & kCreate) mode |= (flags & kOpenAlways) ? O_CREAT : (O_CREAT | O_TRUNC);
    handle_ = OpenPath(path, mode);
    return IsOpen();
}

uint32_t FileStream::Write(const void* data, uint32_t count) {
    if (!IsOpen()) return 0;
    ssize_t n = ::write(int(handle_), data, count);
    return n > 0 ? uint32_t(n) : 0;
}

uint32_t FileStream::Read(void* data, uint32_t count) {
    if (!IsOpen()) return 0;
    uint32_t total = 0;
    // read() may return less than asked for on a regular file only at the
    // end; loop so that behaviour matches ReadFile's.
    while (total < count) {
        ssize_t n = ::read(int(handle_), static_cast<char*>(data) + total, count - total);
        if (n <= 0) break;
        total += uint32_t(n);
    }
    return total;
}

uint32_t FileStream::Seek(int32_t offset, uint32_t origin) {
    if (!IsOpen() || origin > SeekEnd) return 0xFFFFFFFFu;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t position = ::lseek(int(handle_), offset, whence[origin]);
    return position < 0 ? 0xFFFFFFFFu : uint32_t(position);
}

uint32_t FileStream::GetSize() {
    struct stat info;
    if (!IsOpen() || ::fstat(int(handle_), &info) != 0) return 0;
    return uint32_t(info.st_size);
}

uint32_t FileStream::SetSize(uint32_t) { return GetSize(); }

uint32_t FileStream::GetPosition() {
    if (!IsOpen()) return 0;
    off_t position = ::lseek(int(handle_), 0, SEEK_CUR);
    return position < 0 ? 0 : uint32_t(position);
}

void FileStream::Close() {
    if (IsOpen()) {
        ::close(int(handle_));
        handle_ = kClosed;
    }
}

}  // namespace VN
