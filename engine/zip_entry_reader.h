// zip_entry_reader.h -- one member's data decoded from the file block by block: stored or inflated, CRC-32 checked
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/inflater.h"
#include "engine/zip_archive.h"
#include "engine/zip_format.h"
#include "tree/file_stream.h"

namespace ZipRead {

// A member's local header is read in a window of this size, which for a
// small member brings its data too.
constexpr uint32_t kBlockSize = 16 * 1024;
// A member's data is read, and files are written, in blocks of this size:
// under Wine every read and write is a round trip to the system, and on
// payload (a) of bench/install_bench.sh 256 KiB blocks installed about 18%
// faster than 16 KiB ones (1 MiB blocks no faster again).
constexpr uint32_t kStreamBlockSize = 256 * 1024;

// Where an entry's data lies and what its headers say, once checked.
struct EntryLayout {
    Zip::CentralEntry central;
    VN::String storedName;
    uint64_t dataStart = 0;
    // The first bytes of the data, read together with the local header.
    const uint8_t* dataHead = nullptr;
    uint32_t dataHeadLength = 0;
    bool hasExtendedTime = false;
    Zip::ExtendedTime extendedTime;
};

// The one entry being decompressed: reads compressed blocks through the
// handle and yields uncompressed bytes with their CRC-32 checked at the end.
class EntryReader {
public:
    EntryReader();
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // `dataLimit`: the member's data must end before it (the directory).
    ExtractStatus Start(VN::FileHandle file, const EntryLayout& layout, uint64_t dataLimit);
    // Produces between 1 and `capacity` bytes, unless the entry is finished.
    ExtractStatus Read(uint8_t* out, uint32_t capacity, uint32_t* produced);
    bool Finished() const { return uncompressedLeft_ == 0; }

private:
    ExtractStatus Inflate(uint8_t* out, uint32_t want, uint32_t* produced);
    // The deflate stream must end where the member's size does.
    ExtractStatus CheckStreamEnd();
    // The next compressed bytes: the head read with the header first, then
    // blocks from the file. False when none are left or a read failed.
    bool NextInput(const uint8_t** data, uint32_t* count);
    static bool PullInput(void* reader, const uint8_t** data, uint32_t* count);

    Inflater inflater_;
    bool readFailed_ = false;
    std::vector<uint8_t> input_;
    VN::FileHandle file_ = VN::InvalidFileHandle();
    const uint8_t* head_ = nullptr;
    uint32_t headLeft_ = 0;
    uint64_t next_ = 0;
    uint32_t compressedLeft_ = 0;
    uint32_t uncompressedLeft_ = 0;
    uint16_t method_ = 0;
    uint32_t crc_ = 0;
    uint32_t expectedCrc_ = 0;
};

}  // namespace ZipRead
