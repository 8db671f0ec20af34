// zip_entry_reader.cpp -- one member's data decoded from the file block by block: stored or inflated, CRC-32 checked
#include "engine/zip_entry_reader.h"

#include <cstring>

#include "engine/crc32.h"
#include "engine/file_access.h"

namespace ZipRead {

namespace {

// Deflate cannot expand more than 1032:1.
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

EntryReader::EntryReader() = default;

EntryReader::~EntryReader() = default;

ExtractStatus EntryReader::Start(VN::FileHandle file, const EntryLayout& layout, uint64_t dataLimit) {
    const Zip::CentralEntry& e = layout.central;
    uncompressedLeft_ = 0;  // a refused start leaves nothing to read
    if (e.flags & Zip::kFlagEncrypted) return ExtractStatus::Unsupported;
    if (e.method != Zip::kMethodStored && e.method != Zip::kMethodDeflate) return ExtractStatus::Unsupported;
    if (layout.dataStart + e.compressedSize > dataLimit) return ExtractStatus::DataError;
    // Stored data is its own size; a deflated size beyond what its data can
    // expand to is a lie that would only make extraction into memory
    // allocate too much.
    bool sizesAgree = e.method == Zip::kMethodStored
                          ? e.compressedSize == e.uncompressedSize
                          : e.uncompressedSize <= uint64_t(e.compressedSize) * kMaxDeflateRatio + 1024;
    if (!sizesAgree) return ExtractStatus::DataError;
    if (e.method == Zip::kMethodDeflate) inflater_.Start(&EntryReader::PullInput, this);
    if (input_.empty()) input_.resize(kStreamBlockSize);
    file_ = file;
    head_ = layout.dataHead;
    headLeft_ = layout.dataHeadLength < e.compressedSize ? layout.dataHeadLength : e.compressedSize;
    next_ = layout.dataStart + headLeft_;
    compressedLeft_ = e.compressedSize - headLeft_;
    uncompressedLeft_ = e.uncompressedSize;
    method_ = e.method;
    readFailed_ = false;
    crc_ = 0;
    expectedCrc_ = e.crc32;
    if (uncompressedLeft_ == 0 && crc_ != expectedCrc_) return ExtractStatus::DataError;
    return ExtractStatus::Ok;
}

bool EntryReader::NextInput(const uint8_t** data, uint32_t* count) {
    if (headLeft_ > 0) {
        *data = head_;
        *count = headLeft_;
        head_ += headLeft_;
        headLeft_ = 0;
        return true;
    }
    if (compressedLeft_ == 0 || readFailed_) return false;
    uint32_t n = compressedLeft_ < kStreamBlockSize ? compressedLeft_ : kStreamBlockSize;
    if (!VN::ReadFileAt(file_, next_, input_.data(), n)) {
        readFailed_ = true;
        return false;
    }
    next_ += n;
    compressedLeft_ -= n;
    *data = input_.data();
    *count = n;
    return true;
}

bool EntryReader::PullInput(void* reader, const uint8_t** data, uint32_t* count) {
    return static_cast<EntryReader*>(reader)->NextInput(data, count);
}

ExtractStatus EntryReader::Inflate(uint8_t* out, uint32_t want, uint32_t* produced) {
    Inflater::Status status = inflater_.Read(out, want, produced);
    // ended short of the size, damaged, or cut short by a failed read
    if (status != Inflater::Status::Ok || readFailed_) return ExtractStatus::DataError;
    return ExtractStatus::Ok;
}

// A stream that goes on past the member's size is as damaged as one that
// stops short of it.
ExtractStatus EntryReader::CheckStreamEnd() {
    uint8_t more = 0;
    uint32_t produced = 0;
    bool ended = inflater_.Read(&more, 1, &produced) == Inflater::Status::End;
    return ended && !readFailed_ ? ExtractStatus::Ok : ExtractStatus::DataError;
}

ExtractStatus EntryReader::Read(uint8_t* out, uint32_t capacity, uint32_t* produced) {
    *produced = 0;
    if (uncompressedLeft_ == 0) return ExtractStatus::Ok;
    uint32_t want = capacity < uncompressedLeft_ ? capacity : uncompressedLeft_;
    if (method_ == Zip::kMethodStored && headLeft_ > 0) {
        if (want > headLeft_) want = headLeft_;
        std::memcpy(out, head_, want);
        head_ += want;
        headLeft_ -= want;
        *produced = want;
    } else if (method_ == Zip::kMethodStored) {
        if (want > kStreamBlockSize) want = kStreamBlockSize;
        if (!VN::ReadFileAt(file_, next_, out, want)) return ExtractStatus::DataError;
        next_ += want;
        *produced = want;
    } else {
        ExtractStatus status = Inflate(out, want, produced);
        if (status != ExtractStatus::Ok) return status;
    }
    crc_ = UpdateCrc32(crc_, out, *produced);
    uncompressedLeft_ -= *produced;
    if (uncompressedLeft_ > 0) return ExtractStatus::Ok;
    if (crc_ != expectedCrc_) return ExtractStatus::DataError;
    return method_ == Zip::kMethodDeflate ? CheckStreamEnd() : ExtractStatus::Ok;
}

}  // namespace ZipRead
