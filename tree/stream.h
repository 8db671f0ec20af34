// stream.h -- byte streams over files and memory, with the typed encodings of the tree format
#pragma once

#include <cstdint>
#include <string>

#include "tree/text_convert.h"

namespace VN {

enum SeekOrigin : uint32_t { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };

// Why the typed reads of a stream failed; the first cause is kept.
enum class StreamFault : uint8_t {
    None,
    PastEnd,         // a read needed bytes after the end
    LengthTooLarge,  // a string, blob or count needed more bytes than are left
};

// Abstract byte stream. Positions, sizes and counts are 32-bit: streams of
// 4 GiB or more are not supported.
//
// The typed reads fail stickily, as a bounds-checked cursor does: a read
// past the end yields zeros for the bytes that did not arrive and marks the
// stream failed, and so does a string whose length is larger than what is
// left, which is refused unread. Every later typed read then yields zeros,
// so a decoder of damaged input never acts on unset memory and checks
// Failed() once where it matters instead of after every field. Writes
// report nothing.
class Stream {
public:
    virtual ~Stream() = default;
    virtual uint32_t Write(const void* data, uint32_t count) = 0;
    virtual uint32_t Read(void* data, uint32_t count) = 0;
    virtual uint32_t Seek(int32_t offset, uint32_t origin) = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t SetSize(uint32_t size) = 0;
    virtual uint32_t GetPosition() = 0;
    virtual void Close() = 0;

    // Bytes between the position and the end; what a decoder may still expect.
    uint32_t Remaining();
    // True when `count` more bytes are left; otherwise the stream fails with
    // LengthTooLarge. Counts and lengths are checked with it before
    // anything is allocated for them, so damaged input cannot make a
    // decoder allocate what the stream could not hold.
    bool HasLeft(uint64_t count);
    bool Failed() const { return fault_ != StreamFault::None; }
    StreamFault Fault() const { return fault_; }

    Stream& WriteU8(uint8_t v);
    Stream& WriteU16(uint16_t v);
    Stream& WriteU32(uint32_t v);
    Stream& WriteF64(double v);
    Stream& WriteCount(uint32_t n);
    Stream& WriteString(const VN::String& s);
    Stream& WriteString(const char* s, uint32_t length);
    Stream& WriteWString(const WString& s);
    Stream& WriteWString(const char16_t* s, uint32_t length);

    // Exactly `count` bytes; what did not arrive is zero-filled.
    Stream& ReadBytes(void* data, uint32_t count);
    Stream& ReadU8(uint8_t* v);
    Stream& ReadU16(uint16_t* v);
    Stream& ReadU32(uint32_t* v);
    Stream& ReadF64(double* v);
    uint32_t ReadCount();
    // A string whose count is larger than the bytes left is empty, and the
    // stream fails.
    Stream& ReadString(VN::String& s);
    Stream& ReadWString(WString& s);

protected:
    Stream() = default;
    Stream(const Stream&) = default;
    Stream& operator=(const Stream&) = default;

private:
    void Fail(StreamFault why);

    StreamFault fault_ = StreamFault::None;
};

// A growable heap buffer that is always exactly `size` bytes long.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);
    ~MemoryStream() override;

    uint32_t Write(const void* data, uint32_t count) override;
    uint32_t Read(void* data, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    uint32_t GetSize() override { return size_; }
    uint32_t SetSize(uint32_t size) override;
    uint32_t GetPosition() override { return position_; }
    void Close() override;

    uint8_t* GetBuffer() { return buffer_; }
    const uint8_t* GetBuffer() const { return buffer_; }
    uint32_t Size() const { return size_; }

    // Blob form: a u32 length, then the bytes. LoadFrom refuses a length
    // larger than what the source still holds (the source fails), so
    // damaged input cannot make it allocate gigabytes. False when the
    // source failed or the heap refused; the blob is then empty.
    bool LoadFrom(Stream& source);
    bool SaveTo(Stream& target) const;

private:
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    uint8_t* buffer_ = nullptr;
};

}  // namespace VN
