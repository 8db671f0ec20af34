// zip_writer.cpp -- writes the payload archive: deflated or stored members, offsets from the file's start
#include "tools/vnpack/zip_writer.h"

#include <zlib.h>
#ifdef VNPACK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine/zip_format.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vnpack {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflate = 20;
// MS-DOS host: the external attributes carry the DOS bits, read-only among them.
constexpr uint16_t kVersionMadeBy = (Zip::kHostMsDos << 8) | 20;
constexpr uint32_t kDosArchive = 0x20;
constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint8_t kAllTimes = Zip::kTimeWrite | Zip::kTimeAccess | Zip::kTimeCreation;
constexpr uint16_t kLocalExtraSize = 4 + 1 + 3 * 4;
constexpr uint16_t kCentralExtraSize = 4 + 1 + 4;
#ifdef VNPACK_HAVE_LIBDEFLATE
// libdeflate compresses a member held whole in memory; larger members go
// through zlib's streaming deflate.
constexpr uint64_t kWholeMemberLimit = 256ull << 20;
// At this level libdeflate's output is about 3.5% smaller than zlib's best on
// text, in half of zlib's time.
constexpr int kLibdeflateLevel = 9;
#endif
const char kLimitMessage[] =
    "the payload is larger than 4 GiB; the setup's archive format has 32-bit sizes and offsets only";

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int* year, int* month, int* day) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2 ? 1 : 0));
}

// Bit 11 says the name is UTF-8; without it readers take the name for
// code page 437. An ASCII name reads alike either way and goes without the
// bit, as it always has, so that archives of ASCII names keep their bytes.
uint16_t NameFlags(const std::string& name) { return IsAscii(name) ? 0 : Zip::kFlagUtf8; }

}  // namespace

uint32_t ClampUnixTime(int64_t t) {
    // The "UT" block holds 32 bits that some readers take as signed.
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0x7FFFFFFF));
}

int64_t DosTimeToUnix(uint16_t dosDate, uint16_t dosTime) {
    // Days from civil (proleptic Gregorian), the inverse of CivilFromDays.
    int64_t y = 1980 + (dosDate >> 9), m = (dosDate >> 5) & 15, d = dosDate & 31;
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + (dosTime >> 11) * 3600 + ((dosTime >> 5) & 63) * 60 + (dosTime & 31) * 2;
}

void UnixToDosTime(int64_t t, uint16_t* dosDate, uint16_t* dosTime) {
    const int64_t kFirst = 315532800;   // 1980-01-01 00:00:00
    const int64_t kLast = 4354819198;   // 2107-12-31 23:59:58
    t = std::clamp(t, kFirst, kLast);
    int64_t days = t / 86400;
    int64_t secs = t % 86400;
    int year, month, day;
    CivilFromDays(days, &year, &month, &day);
    *dosDate = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    *dosTime = static_cast<uint16_t>(((secs / 3600) << 11) | (((secs / 60) % 60) << 5) | ((secs % 60) / 2));
}

void MemorySink::Write(const void* data, size_t count) {
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    if (count) memcpy(bytes_.data() + position_, data, count);
    position_ += count;
}

void FileSink::Write(const void* data, size_t count) {
    if (count && fwrite(data, 1, count, file_) != count)
        throw PackError(name_, 0, "cannot write the output file (disk full?)");
    position_ += count;
}

void FileSink::SeekTo(uint64_t position) {
    if (!SeekFile(file_, position)) throw PackError(name_, 0, "cannot seek in the output file");
    position_ = position;
}

void FileSink::Truncate(uint64_t size) {
    bool ok = fflush(file_) == 0;
#ifdef _WIN32
    ok = ok && _chsize_s(_fileno(file_), static_cast<long long>(size)) == 0;
#else
    ok = ok && ftruncate(fileno(file_), static_cast<off_t>(size)) == 0;
#endif
    if (!ok) throw PackError(name_, 0, "cannot set the size of the output file");
    SeekTo(size);
}

void MemorySink::ReadAt(uint64_t position, void* data, size_t count) {
    if (position > bytes_.size() || count > bytes_.size() - position)
        throw PackError("", 0, "internal error: reading back beyond the bytes written");
    if (count) memcpy(data, bytes_.data() + position, count);
}

void FileSink::ReadAt(uint64_t position, void* data, size_t count) {
    bool ok = fflush(file_) == 0 && SeekFile(file_, position) && fread(data, 1, count, file_) == count;
    // A stream that was read from must be positioned before it is written again.
    if (!ok || !SeekFile(file_, position_)) throw PackError(name_, 0, "cannot read back the output file");
}

size_t MemorySource::Read(void* data, size_t count) {
    size_t n = std::min(count, size_ - position_);
    if (n) memcpy(data, data_ + position_, n);
    position_ += n;
    return n;
}

FileSource::FileSource(const fs::path& path, std::string shownName)
    : file_(OpenFile(path, "rb")), name_(std::move(shownName)) {
    if (!file_) throw PackError(name_, 0, "cannot open the file for reading");
}

FileSource::~FileSource() { fclose(file_); }

size_t FileSource::Read(void* data, size_t count) {
    size_t n = fread(data, 1, count, file_);
    if (n < count && ferror(file_)) throw PackError(name_, 0, "read error");
    return n;
}

void FileSource::Rewind() {
    if (!SeekFile(file_, 0)) throw PackError(name_, 0, "cannot read the file a second time");
    clearerr(file_);
}

ZipWriter::ZipWriter(ByteSink& sink, std::string shownName, std::function<void(uint64_t)> progress)
    : sink_(sink), shownName_(std::move(shownName)), progress_(std::move(progress)) {}

void ZipWriter::CheckLimit(uint64_t value) const {
    if (value > kLimit) throw PackError(shownName_, 0, kLimitMessage);
}

std::vector<uint8_t> LocalHeaderBytes(const MemberRecord& m) {
    Zip::LocalHeader h;
    h.flags = NameFlags(m.name);
    h.versionNeeded = m.method == Zip::kMethodDeflate ? kVersionDeflate : kVersionStored;
    h.method = m.method;
    h.dosTime = m.dosTime;
    h.dosDate = m.dosDate;
    h.crc32 = m.crc32;
    h.compressedSize = m.compressedSize;
    h.uncompressedSize = m.uncompressedSize;
    h.nameLength = static_cast<uint16_t>(m.name.size());
    h.extraLength = kLocalExtraSize;
    std::vector<uint8_t> bytes(Zip::kLocalHeaderSize + m.name.size() + kLocalExtraSize);
    Zip::SerializeLocalHeader(h, bytes.data());
    std::copy(m.name.begin(), m.name.end(), bytes.begin() + Zip::kLocalHeaderSize);
    Zip::ByteWriter w(bytes.data() + Zip::kLocalHeaderSize + m.name.size());
    w.U16(Zip::kExtraExtendedTime);
    w.U16(kLocalExtraSize - 4);
    w.U8(kAllTimes);
    // Access and creation times from the file system would make two builds
    // of the same project differ, so all three carry the write time.
    w.U32(m.time);
    w.U32(m.time);
    w.U32(m.time);
    return bytes;
}

std::vector<uint8_t> CentralEntryBytes(const MemberRecord& m) {
    Zip::CentralEntry e;
    e.versionMadeBy = kVersionMadeBy;
    e.flags = NameFlags(m.name);
    e.versionNeeded = m.method == Zip::kMethodDeflate ? kVersionDeflate : kVersionStored;
    e.method = m.method;
    e.dosTime = m.dosTime;
    e.dosDate = m.dosDate;
    e.crc32 = m.crc32;
    e.compressedSize = m.compressedSize;
    e.uncompressedSize = m.uncompressedSize;
    e.nameLength = static_cast<uint16_t>(m.name.size());
    e.extraLength = kCentralExtraSize;
    e.externalAttributes = kDosArchive | (m.readOnly ? kDosReadOnly : 0);
    e.localHeaderOffset = m.localHeaderOffset;
    std::vector<uint8_t> bytes(Zip::kCentralEntrySize + m.name.size() + kCentralExtraSize);
    Zip::SerializeCentralEntry(e, bytes.data());
    std::copy(m.name.begin(), m.name.end(), bytes.begin() + Zip::kCentralEntrySize);
    Zip::ByteWriter w(bytes.data() + Zip::kCentralEntrySize + m.name.size());
    w.U16(Zip::kExtraExtendedTime);
    w.U16(kCentralExtraSize - 4);
    w.U8(kAllTimes);  // the central copy carries the write time only, as Info-ZIP does
    w.U32(m.time);
    return bytes;
}

void ZipWriter::WriteLocalHeader(const MemberRecord& m) {
    std::vector<uint8_t> bytes = LocalHeaderBytes(m);
    sink_.Write(bytes.data(), bytes.size());
}

void ZipWriter::CopyStored(ByteSource& source, MemberRecord& m, bool countProgress) {
    std::vector<uint8_t> buffer(kChunk);
    uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        size_t n = source.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        sink_.Write(buffer.data(), n);
        total += n;
        CheckLimit(total);
        if (countProgress && progress_) progress_(n);
    }
    m.method = Zip::kMethodStored;
    m.crc32 = static_cast<uint32_t>(crc);
    m.compressedSize = m.uncompressedSize = static_cast<uint32_t>(total);
}

// False when deflate did not make the member smaller (the bytes written are
// then to be replaced by the stored form).
bool ZipWriter::CopyDeflated(ByteSource& source, MemberRecord& m) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PackError(shownName_, 0, "zlib could not start deflate (out of memory?)");
    std::vector<uint8_t> in(kChunk), out(kChunk);
    uint64_t inTotal = 0, outTotal = 0;
    uLong crc = crc32(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        size_t n = source.Read(in.data(), in.size());
        if (n == 0) flush = Z_FINISH;
        crc = crc32(crc, in.data(), static_cast<uInt>(n));
        inTotal += n;
        if (progress_ && n) progress_(n);
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&z);
                throw PackError(shownName_, 0, "zlib deflate failed");
            }
            size_t produced = out.size() - z.avail_out;
            sink_.Write(out.data(), produced);
            outTotal += produced;
        } while (z.avail_out == 0);
        if (inTotal > kLimit || outTotal > kLimit) {
            deflateEnd(&z);
            CheckLimit(std::max(inTotal, outTotal));
        }
    }
    deflateEnd(&z);
    m.method = Zip::kMethodDeflate;
    m.crc32 = static_cast<uint32_t>(crc);
    m.compressedSize = static_cast<uint32_t>(outTotal);
    m.uncompressedSize = static_cast<uint32_t>(inTotal);
    return outTotal < inTotal;
}

#ifdef VNPACK_HAVE_LIBDEFLATE
// False when deflate did not make the member smaller, or when the source was
// not `size` bytes long (the stored copy then finds out how long it is);
// nothing is written then.
bool ZipWriter::CopyDeflatedWhole(ByteSource& source, uint64_t size, MemberRecord& m) {
    if (!compressor_) {
        compressor_.reset(libdeflate_alloc_compressor(kLibdeflateLevel), libdeflate_free_compressor);
        if (!compressor_) throw PackError(shownName_, 0, "libdeflate could not start (out of memory?)");
    }
    // One byte more than announced shows a source that grew.
    std::vector<uint8_t> in(size + 1);
    size_t got = 0;
    while (got < in.size()) {
        size_t n = source.Read(in.data() + got, in.size() - got);
        if (n == 0) break;
        got += n;
    }
    if (got != size) return false;
    if (progress_) progress_(got);
    // Only a result smaller than the stored form is of use.
    std::vector<uint8_t> out(got - 1);
    size_t produced = libdeflate_deflate_compress(compressor_.get(), in.data(), got, out.data(), out.size());
    if (produced == 0) return false;
    sink_.Write(out.data(), produced);
    m.method = Zip::kMethodDeflate;
    m.crc32 = libdeflate_crc32(0, in.data(), got);
    m.compressedSize = static_cast<uint32_t>(produced);
    m.uncompressedSize = static_cast<uint32_t>(got);
    return true;
}
#endif

bool ZipWriter::TryDeflate(ByteSource& source, uint64_t size, MemberRecord& m) {
#ifdef VNPACK_HAVE_LIBDEFLATE
    if (size <= kWholeMemberLimit) return CopyDeflatedWhole(source, size, m);
#endif
    (void)size;
    return CopyDeflated(source, m);
}

void ZipWriter::AddMember(const std::string& name, ByteSource& source, uint64_t size,
                          const MemberOptions& options) {
    if (members_.size() >= 0xFFFF)
        throw PackError(shownName_, 0, "more than 65,535 members; the setup's archive format cannot hold them");
    if (name.empty() || name.size() >= Zip::kMaxNameBytes)
        throw PackError(shownName_, 0, "member name '" + name + "' is empty or longer than 255 bytes");
    MemberRecord m;
    m.name = name;
    m.time = ClampUnixTime(options.time);
    m.readOnly = options.readOnly;
    UnixToDosTime(options.time, &m.dosDate, &m.dosTime);
    uint64_t headerAt = sink_.Position();
    CheckLimit(headerAt);
    m.localHeaderOffset = static_cast<uint32_t>(headerAt);
    WriteLocalHeader(m);
    uint64_t dataAt = sink_.Position();

    bool deflated = options.tryDeflate && size > 0 && TryDeflate(source, size, m);
    if (!deflated) {
        source.Rewind();
        sink_.SeekTo(dataAt);
        CopyStored(source, m, !options.tryDeflate || size == 0);
    }
    if (m.uncompressedSize != size)
        throw PackError(shownName_, 0, "'" + name + "' changed size while it was packed; pack again");
    uint64_t endAt = dataAt + m.compressedSize;
    CheckLimit(endAt);
    sink_.SeekTo(headerAt);
    WriteLocalHeader(m);
    sink_.SeekTo(endAt);
    members_.push_back(m);
}

void ZipWriter::AddPackedMember(const MemberRecord& record, ByteSource& packed) {
    if (members_.size() >= 0xFFFF)
        throw PackError(shownName_, 0, "more than 65,535 members; the setup's archive format cannot hold them");
    MemberRecord m = record;
    uint64_t headerAt = sink_.Position();
    CheckLimit(headerAt);
    m.localHeaderOffset = static_cast<uint32_t>(headerAt);
    WriteLocalHeader(m);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t copied = 0;
    for (;;) {
        size_t n = packed.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        sink_.Write(buffer.data(), n);
        copied += n;
    }
    if (copied != m.compressedSize)
        throw PackError(shownName_, 0, "'" + m.name + "' ended early while it was copied");
    CheckLimit(sink_.Position());
    members_.push_back(m);
}

void ZipWriter::Finish(uint64_t bytesAfter, uint32_t alignment) {
    uint64_t directoryAt = sink_.Position();
    CheckLimit(directoryAt);
    for (const MemberRecord& m : members_) {
        std::vector<uint8_t> bytes = CentralEntryBytes(m);
        sink_.Write(bytes.data(), bytes.size());
    }
    uint64_t directoryEnd = sink_.Position();
    Zip::EndRecord end;
    end.entriesOnDisk = end.entriesTotal = static_cast<uint16_t>(members_.size());
    end.directorySize = static_cast<uint32_t>(directoryEnd - directoryAt);
    end.directoryOffset = static_cast<uint32_t>(directoryAt);
    uint64_t unpadded = directoryEnd + Zip::kEndRecordSize + bytesAfter;
    end.commentLength = static_cast<uint16_t>((alignment - unpadded % alignment) % alignment);
    uint8_t record[Zip::kEndRecordSize];
    Zip::SerializeEndRecord(end, record);
    sink_.Write(record, sizeof record);
    const std::string comment(end.commentLength, ' ');
    sink_.Write(comment.data(), comment.size());
    CheckLimit(sink_.Position() + bytesAfter);
    sink_.Truncate(sink_.Position());
}

}  // namespace vnpack
