// file_access_win32.cpp -- positioned reads through a Win32 file handle
#include <windows.h>

#include "engine/file_access.h"

namespace VN {

static bool IsUsable(FileHandle file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

bool ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t count) {
    if (!IsUsable(file)) return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        // An offset in OVERLAPPED makes one synchronous positioned read on a
        // handle opened without FILE_FLAG_OVERLAPPED.
        OVERLAPPED at = {};
        uint64_t position = offset + done;
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD n = 0;
        if (!ReadFile(file, out + done, count - done, &n, &at) || n == 0) return false;
        done += n;
    }
    return true;
}

bool GetFileLength(FileHandle file, uint64_t* length) {
    LARGE_INTEGER size;
    if (!IsUsable(file) || !GetFileSizeEx(file, &size)) return false;
    *length = uint64_t(size.QuadPart);
    return true;
}

}  // namespace VN
