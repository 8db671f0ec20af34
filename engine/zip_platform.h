// zip_platform.h -- what the archive reader needs from the system: local time, folders, output files
#pragma once

#include <cstdint>

#include "tree/file_stream.h"

namespace ZipPlatform {

// File attribute bits, the Win32 values, also used by the portable code.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// A local wall-clock time as FILETIME (100 ns since 1601, UTC); 0 when the
// fields do not name a valid time.
uint64_t LocalTimeToUtcFileTime(const LocalTime& t);

// The process's current folder, ending with a separator.
VN::WString CurrentFolder();

bool FolderExists(const VN::WString& path);
bool CreateFolder(const VN::WString& path);

// One file being written by an extraction. Times of 0 are left as the
// system set them.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or replaces the file, exclusive, with the given attributes.
    bool Create(const VN::WString& path, uint32_t attributes);
    bool Write(const void* data, uint32_t count);
    bool SetTimes(uint64_t creation, uint64_t lastAccess, uint64_t lastWrite);
    void Close();

private:
    VN::FileHandle handle_;
};

}  // namespace ZipPlatform
