// zip_format.h -- the payload's on-disk layout: ZIP records and the executable's trailer
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

/* A setup executable, all integers little-endian:

     +------------------+------------------------------------------------+---------+-------------+
     | executable image | ZIP archive                                    | trailer | signature   |
     | A bytes          | local headers + data | central dir | end + pad | 12      | (optional)  |
     +------------------+------------------------------------------------+---------+-------------+

   Stored offsets count from the start of the executable file (so the first
   local header is at A); the reader also accepts offsets that count from the
   archive's own first byte. The packager pads the archive with a comment of
   blanks so that the trailer ends at a multiple of 8 bytes: a signature's
   certificate table, which must start 8-byte aligned, then follows the
   trailer directly (see pe_format.h).

   local header (30 + n + m, then the member data):
     0 u32 50 4B 03 04 | 4 u16 version needed | 6 u16 flags | 8 u16 method
    10 u16 dos time    | 12 u16 dos date      | 14 u32 crc-32
    18 u32 compressed  | 22 u32 uncompressed  | 26 u16 n name | 28 u16 m extra
    30 name | 30+n extra
   With flag bit 3 the crc and sizes are zero here and follow the data in a
   descriptor; the central directory always has them.

   central directory entry (46 + n + m + k):
     0 u32 50 4B 01 02 | 4 u16 version made by (high byte: host system)
     6 u16 version needed | 8 u16 flags | 10 u16 method | 12 u16 dos time
    14 u16 dos date    | 16 u32 crc-32 | 20 u32 compressed | 24 u32 uncompressed
    28 u16 n name      | 30 u16 m extra | 32 u16 k comment | 34 u16 disk start
    36 u16 internal attributes | 38 u32 external attributes
    42 u32 local header offset | 46 name | extra | comment

   end of central directory (22, then the comment: in a payload, the blanks
   that align the trailer; it ends exactly at the trailer):
     0 u32 50 4B 05 06 | 4 u16 this disk | 6 u16 disk with the directory
     8 u16 entries on this disk | 10 u16 entries in total
    12 u32 directory size | 16 u32 directory offset | 20 u16 comment length

   trailer (the 12 bytes before the certificate table of a signed file, else
   the last 12 bytes of the file):
     0 u32 archive position A | 4 u32 CRC-32 of the archive's bytes, from A
     up to the trailer; 0 when none was recorded | 8 u32 run mode word

   extended timestamp extra block "UT" (tag 0x5455): u16 tag, u16 size, u8
   flags (bit 0 write, bit 1 access, bit 2 creation), then a u32 Unix time
   for each flagged time, in that order, as far as the size reaches.
*/

namespace Zip {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralEntrySignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;

constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralEntrySize = 46;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kTrailerSize = 12;
// The end record is searched for in this many bytes at the end of an
// archive: the record and the longest comment it can announce.
constexpr uint32_t kEndRecordSearchSpan = kEndRecordSize + 0xFFFF;
// Names of this many bytes or more are never looked up.
constexpr uint32_t kMaxNameBytes = 256;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;

constexpr uint16_t kExtraExtendedTime = 0x5455;  // "UT"
constexpr uint8_t kTimeWrite = 0x01;
constexpr uint8_t kTimeAccess = 0x02;
constexpr uint8_t kTimeCreation = 0x04;

// Host systems in the high byte of "version made by", numbered as Info-ZIP
// numbers them (its NTFS is 11).
constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kHostUnix = 3;
constexpr uint8_t kHostMacintosh = 7;
constexpr uint8_t kHostNtfs = 11;
constexpr uint8_t kHostVfat = 14;

// Hosts whose external attributes carry MS-DOS bits in the low byte.
inline bool HostHasDosAttributes(uint8_t host) {
    return host == kHostMsDos || host == kHostMacintosh || host == kHostNtfs || host == kHostVfat;
}

// Run mode words of the trailer.
constexpr uint32_t kModeInstaller = 0;
constexpr uint32_t kModeLauncher = 1;
constexpr uint32_t kModeUninstaller = 2;

struct LocalHeader {
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

struct CentralEntry {
    uint16_t versionMadeBy = 20;
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    uint16_t diskStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;

    uint8_t Host() const { return static_cast<uint8_t>(versionMadeBy >> 8); }
    uint32_t RecordSize() const { return kCentralEntrySize + nameLength + extraLength + commentLength; }
};

struct EndRecord {
    uint16_t diskNumber = 0;
    uint16_t directoryDisk = 0;
    uint16_t entriesOnDisk = 0;
    uint16_t entriesTotal = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    uint16_t commentLength = 0;
};

struct Trailer {
    uint32_t archivePosition = 0;
    uint32_t archiveCrc = 0;  // 0: not recorded
    uint32_t mode = kModeInstaller;
};

// Bounds-checked little-endian reader with a sticky failure flag: a read
// past the end yields zero and marks the reader failed, so a parser checks
// Failed() once instead of after every field.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
    uint16_t U16() {
        if (!Take(2)) return 0;
        return static_cast<uint16_t>(data_[pos_ - 2] | (data_[pos_ - 1] << 8));
    }
    uint32_t U32() {
        if (!Take(4)) return 0;
        const uint8_t* p = data_ + pos_ - 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    // Pointer to the next n bytes, or null (and failed) when fewer are left.
    const uint8_t* Bytes(size_t n) { return Take(n) ? data_ + pos_ - n : nullptr; }
    void Skip(size_t n) { Take(n); }
    // Moves to an absolute position; beyond the end, the reader fails.
    void Seek(size_t position) {
        if (position > size_) failed_ = true;
        if (!failed_) pos_ = position;
    }

    bool Failed() const { return failed_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }

private:
    bool Take(size_t n) {
        if (failed_ || n > size_ - pos_) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Little-endian writer into a buffer the caller sized for the record.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* out) : p_(out) {}
    void U8(uint8_t v) { *p_++ = v; }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }

private:
    uint8_t* p_;
};

// Each record's fixed fields in file order, after its signature: a byte
// per field, the offset of the struct member it fills times two, plus one
// for a 4-byte field (else 2 bytes). One table per record serves reading and
// writing, so the two cannot disagree about the layout drawn above.
using Field = uint8_t;
constexpr Field U16At(size_t member) { return Field(member * 2); }
constexpr Field U32At(size_t member) { return Field(member * 2 + 1); }
constexpr uint32_t FieldWidth(Field f) { return (f & 1) ? 4 : 2; }
constexpr size_t FieldMember(Field f) { return f >> 1; }

constexpr Field kLocalHeaderFields[] = {
    U16At(offsetof(LocalHeader, versionNeeded)),  U16At(offsetof(LocalHeader, flags)),
    U16At(offsetof(LocalHeader, method)),         U16At(offsetof(LocalHeader, dosTime)),
    U16At(offsetof(LocalHeader, dosDate)),        U32At(offsetof(LocalHeader, crc32)),
    U32At(offsetof(LocalHeader, compressedSize)), U32At(offsetof(LocalHeader, uncompressedSize)),
    U16At(offsetof(LocalHeader, nameLength)),     U16At(offsetof(LocalHeader, extraLength)),
};

constexpr Field kCentralEntryFields[] = {
    U16At(offsetof(CentralEntry, versionMadeBy)),      U16At(offsetof(CentralEntry, versionNeeded)),
    U16At(offsetof(CentralEntry, flags)),              U16At(offsetof(CentralEntry, method)),
    U16At(offsetof(CentralEntry, dosTime)),            U16At(offsetof(CentralEntry, dosDate)),
    U32At(offsetof(CentralEntry, crc32)),              U32At(offsetof(CentralEntry, compressedSize)),
    U32At(offsetof(CentralEntry, uncompressedSize)),   U16At(offsetof(CentralEntry, nameLength)),
    U16At(offsetof(CentralEntry, extraLength)),        U16At(offsetof(CentralEntry, commentLength)),
    U16At(offsetof(CentralEntry, diskStart)),          U16At(offsetof(CentralEntry, internalAttributes)),
    U32At(offsetof(CentralEntry, externalAttributes)), U32At(offsetof(CentralEntry, localHeaderOffset)),
};

constexpr Field kEndRecordFields[] = {
    U16At(offsetof(EndRecord, diskNumber)),    U16At(offsetof(EndRecord, directoryDisk)),
    U16At(offsetof(EndRecord, entriesOnDisk)), U16At(offsetof(EndRecord, entriesTotal)),
    U32At(offsetof(EndRecord, directorySize)), U32At(offsetof(EndRecord, directoryOffset)),
    U16At(offsetof(EndRecord, commentLength)),
};

constexpr Field kTrailerFields[] = {
    U32At(offsetof(Trailer, archivePosition)), U32At(offsetof(Trailer, archiveCrc)), U32At(offsetof(Trailer, mode))};

template <size_t N>
constexpr uint32_t FieldBytes(const Field (&fields)[N]) {
    uint32_t bytes = 0;
    for (Field f : fields) bytes += FieldWidth(f);
    return bytes;
}
static_assert(4 + FieldBytes(kLocalHeaderFields) == kLocalHeaderSize, "local header layout");
static_assert(4 + FieldBytes(kCentralEntryFields) == kCentralEntrySize, "central entry layout");
static_assert(4 + FieldBytes(kEndRecordFields) == kEndRecordSize, "end record layout");
static_assert(FieldBytes(kTrailerFields) == kTrailerSize, "trailer layout");

// The records are little-endian, as is every machine the setup program and
// its tools run on: a field's bytes are the member's bytes.
static_assert(std::endian::native == std::endian::little, "records are copied byte for byte");

// Fills the record's fields from `data` when `size` bytes hold them all;
// one routine for every record, one size check per record.
inline bool ReadFields(const uint8_t* data, size_t size, const Field* fields, size_t count, void* record) {
    size_t need = 0;
    for (size_t i = 0; i < count; ++i) need += FieldWidth(fields[i]);
    if (size < need) return false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* member = static_cast<uint8_t*>(record) + FieldMember(fields[i]);
        if (FieldWidth(fields[i]) == 2)
            std::memcpy(member, data, 2);
        else
            std::memcpy(member, data, 4);
        data += FieldWidth(fields[i]);
    }
    return true;
}

inline void WriteFields(const void* record, const Field* fields, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* member = static_cast<const uint8_t*>(record) + FieldMember(fields[i]);
        std::memcpy(out, member, FieldWidth(fields[i]));
        out += FieldWidth(fields[i]);
    }
}

// A record with its signature: false when the signature differs or the
// bytes run short of its fixed part. Names and extra fields follow that part.
inline bool ParseSigned(const uint8_t* data, size_t size, uint32_t signature, const Field* fields, size_t count,
                        void* record) {
    if (size < 4) return false;
    uint32_t found;
    std::memcpy(&found, data, 4);
    return found == signature && ReadFields(data + 4, size - 4, fields, count, record);
}

inline void SerializeSigned(const void* record, uint32_t signature, const Field* fields, size_t count, uint8_t* out) {
    std::memcpy(out, &signature, 4);
    WriteFields(record, fields, count, out + 4);
}

inline bool ParseLocalHeader(const uint8_t* data, size_t size, LocalHeader* h) {
    return ParseSigned(data, size, kLocalHeaderSignature, kLocalHeaderFields, std::size(kLocalHeaderFields), h);
}

inline bool ParseCentralEntry(const uint8_t* data, size_t size, CentralEntry* e) {
    return ParseSigned(data, size, kCentralEntrySignature, kCentralEntryFields, std::size(kCentralEntryFields), e);
}

inline bool ParseEndRecord(const uint8_t* data, size_t size, EndRecord* e) {
    return ParseSigned(data, size, kEndRecordSignature, kEndRecordFields, std::size(kEndRecordFields), e);
}

inline bool ParseTrailer(const uint8_t* data, size_t size, Trailer* t) {
    return ReadFields(data, size, kTrailerFields, std::size(kTrailerFields), t);
}

inline void SerializeLocalHeader(const LocalHeader& h, uint8_t out[kLocalHeaderSize]) {
    SerializeSigned(&h, kLocalHeaderSignature, kLocalHeaderFields, std::size(kLocalHeaderFields), out);
}

inline void SerializeCentralEntry(const CentralEntry& e, uint8_t out[kCentralEntrySize]) {
    SerializeSigned(&e, kCentralEntrySignature, kCentralEntryFields, std::size(kCentralEntryFields), out);
}

inline void SerializeEndRecord(const EndRecord& e, uint8_t out[kEndRecordSize]) {
    SerializeSigned(&e, kEndRecordSignature, kEndRecordFields, std::size(kEndRecordFields), out);
}

inline void SerializeTrailer(const Trailer& t, uint8_t out[kTrailerSize]) {
    WriteFields(&t, kTrailerFields, std::size(kTrailerFields), out);
}

// Times of an extended-timestamp block, as Unix seconds, with the flags of
// the times the block actually carried.
struct ExtendedTime {
    uint8_t present = 0;  // kTimeWrite | kTimeAccess | kTimeCreation
    uint32_t write = 0;
    uint32_t access = 0;
    uint32_t creation = 0;
};

// Scans an extra field for the first "UT" block. Blocks are walked only
// while more than 4 bytes remain, so a damaged size cannot lead outside the
// field. False when there is no such block.
inline bool FindExtendedTime(const uint8_t* extra, size_t size, ExtendedTime* out) {
    if (size < 5) return false;
    size_t pos = 0;
    while (size - pos > 4) {
        ByteReader head(extra + pos, size - pos);
        uint16_t tag = head.U16();
        uint16_t blockSize = head.U16();
        size_t dataStart = pos + 4;
        size_t available = size - dataStart;
        size_t length = blockSize < available ? blockSize : available;
        if (tag == kExtraExtendedTime) {
            ByteReader r(extra + dataStart, length);
            uint8_t flags = r.U8();
            *out = ExtendedTime();
            const uint8_t order[3] = {kTimeWrite, kTimeAccess, kTimeCreation};
            uint32_t* slots[3] = {&out->write, &out->access, &out->creation};
            for (int i = 0; i < 3; ++i) {
                if (!(flags & order[i])) continue;
                uint32_t t = r.U32();
                if (r.Failed()) break;
                *slots[i] = t;
                out->present |= order[i];
            }
            return true;
        }
        pos = dataStart + length;
    }
    return false;
}

// Unix seconds as a FILETIME value (100 ns units since 1601, UTC).
inline uint64_t UnixTimeToFileTime(uint32_t t) {
    return (uint64_t(t) + 11644473600ull) * 10000000ull;
}

}  // namespace Zip
