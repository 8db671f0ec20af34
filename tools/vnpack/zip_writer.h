// zip_writer.h -- writes the payload archive: deflated or stored members, offsets from the file's start
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"

#ifdef VNPACK_HAVE_LIBDEFLATE
struct libdeflate_compressor;
#endif

namespace vnpack {

// Where archive bytes go. Writing after SeekTo overwrites earlier bytes;
// the writer goes back to patch each local header once its sizes are known.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, size_t count) = 0;
    virtual void SeekTo(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    // Drops everything from `size` on (a member that fell back to stored
    // leaves deflated bytes behind it until the next member overwrites them).
    virtual void Truncate(uint64_t size) = 0;
    // Bytes written earlier, read back; the write position stays.
    virtual void ReadAt(uint64_t position, void* data, size_t count) = 0;
};

class MemorySink : public ByteSink {
public:
    void Write(const void* data, size_t count) override;
    void SeekTo(uint64_t position) override { position_ = position; }
    uint64_t Position() const override { return position_; }
    void Truncate(uint64_t size) override { bytes_.resize(size); }
    void ReadAt(uint64_t position, void* data, size_t count) override;
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

// A file opened for writing; errors name `shownName`.
class FileSink : public ByteSink {
public:
    FileSink(FILE* file, std::string shownName) : file_(file), name_(std::move(shownName)) {}
    void Write(const void* data, size_t count) override;
    void SeekTo(uint64_t position) override;
    uint64_t Position() const override { return position_; }
    void Truncate(uint64_t size) override;
    void ReadAt(uint64_t position, void* data, size_t count) override;

private:
    FILE* file_;
    std::string name_;
    uint64_t position_ = 0;
};

// The bytes of one member, readable twice (a second pass stores a member
// that deflate did not shrink).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t Read(void* data, size_t count) = 0;  // 0 at the end
    virtual void Rewind() = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(void* data, size_t count) override;
    void Rewind() override { position_ = 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

class FileSource : public ByteSource {
public:
    FileSource(const fs::path& path, std::string shownName);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    size_t Read(void* data, size_t count) override;
    void Rewind() override;

private:
    FILE* file_;
    std::string name_;
};

struct MemberOptions {
    int64_t time = 0;  // Unix seconds; DOS time and "UT" block are made from it
    bool readOnly = false;
    bool tryDeflate = true;
};

struct MemberRecord {
    std::string name;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t time = 0;
    bool readOnly = false;
};

// Writes one ZIP archive at the sink's current position. Offsets count from
// the start of the sink, so an archive written after a stub has offsets from
// the start of the executable. Sizes and offsets beyond 32 bits are refused
// (there is no ZIP64 in the setup's reader).
class ZipWriter {
public:
    // `progress` is called with the number of source bytes each step took in.
    ZipWriter(ByteSink& sink, std::string shownName, std::function<void(uint64_t)> progress = {});

    // `size` is the size the source must have; a source that turns out
    // longer or shorter (a file changed meanwhile) stops the build.
    void AddMember(const std::string& name, ByteSource& source, uint64_t size, const MemberOptions& options);
    // A member taken over in its packed form from another archive: `packed`
    // yields the record's compressed bytes, which are copied as they are.
    void AddPackedMember(const MemberRecord& record, ByteSource& packed);
    // Central directory and end record; the sink ends right after them.
    // The archive comment is padded with blanks so that the archive and
    // `bytesAfter` more bytes end at a multiple of `alignment`.
    void Finish(uint64_t bytesAfter = 0, uint32_t alignment = 1);

    const std::vector<MemberRecord>& Members() const { return members_; }

    static constexpr uint64_t kLimit = 0xFFFFFFFFull;

private:
    void CopyStored(ByteSource& source, MemberRecord& m, bool countProgress);
    bool TryDeflate(ByteSource& source, uint64_t size, MemberRecord& m);
    bool CopyDeflated(ByteSource& source, MemberRecord& m);
#ifdef VNPACK_HAVE_LIBDEFLATE
    bool CopyDeflatedWhole(ByteSource& source, uint64_t size, MemberRecord& m);
    std::shared_ptr<libdeflate_compressor> compressor_;  // made on first use
#endif
    void WriteLocalHeader(const MemberRecord& m);
    void CheckLimit(uint64_t value) const;

    ByteSink& sink_;
    std::string shownName_;
    std::function<void(uint64_t)> progress_;
    std::vector<MemberRecord> members_;
};

// The bytes the writer puts down for a member: its local header (with name
// and extra field) and its central directory entry. A reader of an archive
// the writer made can check that it rebuilds them exactly.
std::vector<uint8_t> LocalHeaderBytes(const MemberRecord& m);
std::vector<uint8_t> CentralEntryBytes(const MemberRecord& m);

// Unix seconds as an MS-DOS date and time, read as UTC so that the result
// does not depend on the packing machine's time zone; clamped to 1980..2107.
void UnixToDosTime(int64_t t, uint16_t* dosDate, uint16_t* dosTime);
// And back: the MS-DOS date and time read as UTC, in Unix seconds.
int64_t DosTimeToUnix(uint16_t dosDate, uint16_t dosTime);
// The time a member's "UT" block carries for Unix seconds `t`.
uint32_t ClampUnixTime(int64_t t);

}  // namespace vnpack
