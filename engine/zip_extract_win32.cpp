// zip_extract_win32.cpp -- the archive's system side on Windows: local time, folders, CreateFileW/WriteFile/SetFileTime
#include <windows.h>

#include "engine/zip_platform.h"
#include "tree/path_text.h"

namespace ZipPlatform {

uint64_t LocalTimeToUtcFileTime(const LocalTime& t) {
    SYSTEMTIME local = {};
    local.wYear = WORD(t.year);
    local.wMonth = WORD(t.month);
    local.wDay = WORD(t.day);
    local.wHour = WORD(t.hour);
    local.wMinute = WORD(t.minute);
    local.wSecond = WORD(t.second);
    FILETIME localTime, utc;
    // Fields that form no real date, such as month 0, make the first conversion fail, and the
    // result is 0, which SetTimes takes as "no time given".
    if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) return 0;
    return (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

VN::WString CurrentFolder() {
    // the full path of "." is the current folder: one import less than
    // asking for the current folder itself, since shortcuts need this one
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetFullPathNameW(L".", MAX_PATH, buffer, nullptr);
    // On success n is the length without the terminator; for a path that does not fit it is the
    // size needed, so at least MAX_PATH. Both that and 0, a failure, fall back to an empty string.
    return AddBackslash((n > 0 && n < MAX_PATH) ? VN::FromWide(buffer) : VN::WString());
}

bool FolderExists(const VN::WString& path) {
    DWORD attributes = GetFileAttributesW(VN::WidePtr(path));
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would also report a
    // missing path as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const VN::WString& path) { return CreateDirectoryW(VN::WidePtr(path), nullptr) != 0; }

OutputFile::OutputFile() : handle_(INVALID_HANDLE_VALUE) {}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const VN::WString& path, uint32_t attributes) {
    Close();
    // CreateFileW takes attributes and FILE_FLAG_ bits in the same argument, so any other bit is
    // masked off before it could change how the file is opened.
    const uint32_t fileBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    handle_ = CreateFileW(VN::WidePtr(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes & fileBits,
                          nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
}

bool OutputFile::Write(const void* data, uint32_t count) {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A write that stores only part of the data counts as failed.
    return WriteFile(handle_, data, count, &written, nullptr) && written == count;
}

static const FILETIME* AsFileTime(uint64_t value, FILETIME* slot) {
    if (value == 0) return nullptr;  // leave that time as the system set it
    slot->dwLowDateTime = DWORD(value);
    slot->dwHighDateTime = DWORD(value >> 32);
    return slot;
}

bool OutputFile::SetTimes(uint64_t creation, uint64_t lastAccess, uint64_t lastWrite) {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    // Each time needs its own slot, because AsFileTime returns a pointer into it that SetFileTime
    // reads afterwards.
    FILETIME c, a, w;
    return SetFileTime(handle_, AsFileTime(creation, &c), AsFileTime(lastAccess, &a), AsFileTime(lastWrite, &w)) != 0;
}

void OutputFile::Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace ZipPlatform
