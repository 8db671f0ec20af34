// file_access_win32.cpp -- positioned reads through a Win32 file handle
#include <windows.h>

#include "engine/file_access.h"

namespace VN {

static bool IsUsable(FileHandle file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

bool ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t count) {
    if (!IsUsable(file)) return false;
    // Under Wine a read with an offset in OVERLAPPED goes through the
    // wineserver; moving the file pointer and reading plainly does not. The
    // pointer is set before every read, so nothing relies on where it was.
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(file, out + done, count - done, &n, nullptr) || n == 0) return false;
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
