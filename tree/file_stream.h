// file_stream.h -- a byte stream over one open file (Win32 handle, or a POSIX descriptor natively)
#pragma once

#include "tree/stream.h"

namespace VN {

#ifdef _WIN32
using FileHandle = void*;  // HANDLE
#else
using FileHandle = intptr_t;  // file descriptor
#endif

// The handle a new stream holds; after Close the stream holds 0 instead.
// Both mean that no file is open.
FileHandle InvalidFileHandle();

// Flag word of OpenWithFlags.
enum FileOpenFlags : uint32_t {
    kAccessRead = 0x0,
    kAccessWrite = 0x1,
    kAccessReadWrite = 0x2,
    kAccessNone = 0x3,
    kAccessMask = 0x3,
    kShareNone = 0x10,
    kShareRead = 0x20,
    kShareWrite = 0x30,
    kShareReadWrite = 0x40,
    kShareMask = 0x70,
    kNoInherit = 0x80,
    kCreate = 0x1000,     // alone: create or truncate
    kOpenAlways = 0x2000,  // with kCreate: open or create
    kNoBuffering = 0x10000,
    kWriteThrough = 0x20000,
    kRandomAccess = 0x40000,
    kSequentialScan = 0x80000,
};

class FileStream : public Stream {
public:
    FileStream();
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // For reading: shared read, existing file only. For writing: exclusive,
    // created or truncated.
    bool Open(const WString& path, bool forReading);
    bool OpenWithFlags(const WString& path, uint32_t flags);

    uint32_t Write(const void* data, uint32_t count) override;
    uint32_t Read(void* data, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    uint32_t GetSize() override;
    // A file's size is not changed through a stream: answers GetSize().
    uint32_t SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    void Close() override;

    FileHandle GetHandle() const { return handle_; }
    bool IsOpen() const;

private:
    FileHandle handle_;
};

}  // namespace VN
