// file_access_posix.cpp -- positioned reads through a file descriptor
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/file_access.h"

namespace VN {

bool ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t count) {
    if (file < 0) return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        // pread may deliver less than asked, so each round requests the remainder at offset +
        // done. The descriptor's own position stays where it was.
        ssize_t n = ::pread(int(file), out + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file: a range that runs past it fails, though `data` may already hold
        // its first bytes.
        if (n <= 0) return false;
        done += uint32_t(n);
    }
    return true;
}

bool GetFileLength(FileHandle file, uint64_t* length) {
    struct stat st;
    if (file < 0 || ::fstat(int(file), &st) != 0) return false;
    *length = uint64_t(st.st_size);
    return true;
}

}  // namespace VN
