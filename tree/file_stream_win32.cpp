// file_stream_win32.cpp -- VN::FileStream over a Win32 file handle
#include <windows.h>

#include "tree/file_stream.h"

namespace VN {

FileHandle InvalidFileHandle() { return INVALID_HANDLE_VALUE; }

FileStream::FileStream() : handle_(INVALID_HANDLE_VALUE) {}

FileStream::~FileStream() { Close(); }

bool FileStream::IsOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

bool FileStream::Open(const WString& path, bool forReading) {
    Close();
    if (forReading) {
        handle_ = CreateFileW(WidePtr(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
    } else {
        handle_ = CreateFileW(WidePtr(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
    }
    return handle_ != INVALID_HANDLE_VALUE;
}

static DWORD AccessFromFlags(uint32_t flags) {
    switch (flags & kAccessMask) {
        case kAccessRead: return GENERIC_READ;
        case kAccessWrite: return GENERIC_WRITE;
        case kAccessReadWrite: return GENERIC_READ | GENERIC_WRITE;
        default: return 0;
    }
}

static DWORD ShareFromFlags(uint32_t flags) {
    switch (flags & kShareMask) {
        case kShareRead: return FILE_SHARE_READ;
        case kShareWrite: return FILE_SHARE_WRITE;
        case kShareReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default: return 0;
    }
}

static DWORD CreationFromFlags(uint32_t flags) {
    if (!(flags & kCreate)) return OPEN_EXISTING;
    return (flags & kOpenAlways) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

static DWORD AttributesFromFlags(uint32_t flags) {
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags & kNoBuffering) attributes |= FILE_FLAG_NO_BUFFERING;
    if (flags & kWriteThrough) attributes |= FILE_FLAG_WRITE_THROUGH;
    if (flags & kRandomAccess) attributes |= FILE_FLAG_RANDOM_ACCESS;
    if (flags & kSequentialScan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    return attributes;
}

bool FileStream::OpenWithFlags(const WString& path, uint32_t flags) {
    Close();
    handle_ = INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof(security);
    security.bInheritHandle = (flags & kNoInherit) ? FALSE : TRUE;
    handle_ = CreateFileW(WidePtr(path), AccessFromFlags(flags), ShareFromFlags(flags), &security,
                          CreationFromFlags(flags), AttributesFromFlags(flags), nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
}

uint32_t FileStream::Write(const void* data, uint32_t count) {
    if (!IsOpen()) return 0;
    DWORD written = 0;
    if (!WriteFile(handle_, data, count, &written, nullptr)) return 0;
    return written;
}

uint32_t FileStream::Read(void* data, uint32_t count) {
    if (!IsOpen()) return 0;
    DWORD got = 0;
    if (!ReadFile(handle_, data, count, &got, nullptr)) return 0;
    return got;
}

// Through the 64-bit calls the payload's reads use: one pair of imports for
// both. As the 32-bit SetFilePointer did, a position past 4 GiB fails.
uint32_t FileStream::Seek(int32_t offset, uint32_t origin) {
    LARGE_INTEGER distance, at;
    distance.QuadPart = offset;
    if (!IsOpen() || !SetFilePointerEx(handle_, distance, &at, origin) || at.HighPart != 0)
        return INVALID_SET_FILE_POINTER;
    return at.LowPart;
}

// the low 32 bits, as GetFileSize answered without its high word
uint32_t FileStream::GetSize() {
    LARGE_INTEGER size;
    if (!IsOpen()) return 0;
    return GetFileSizeEx(handle_, &size) ? size.LowPart : INVALID_FILE_SIZE;
}

uint32_t FileStream::SetSize(uint32_t) { return GetSize(); }

uint32_t FileStream::GetPosition() {
    if (!IsOpen()) return 0;
    return FileStream::Seek(0, FILE_CURRENT);
}

void FileStream::Close() {
    if (IsOpen()) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

}  // namespace VN
