// sealed_executable.cpp -- a setup or uninstaller as vnpack writes it: read back member by member, written anew with one member replaced
#include "tools/vnpack/sealed_executable.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/file_access.h"
#include "engine/payload_location.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/setup_builder.h"
#include "tree/text_convert.h"

namespace vnpack {

namespace {

constexpr size_t kBlock = 1 << 16;
// The headers of every program the packager accepts as stub lie within this.
constexpr uint32_t kHeaderBytes = 4096;

const char* LocateProblem(LocateStatus s) {
    switch (s) {
        case LocateStatus::Ok: return "";
        case LocateStatus::NoPayload: return "carries no payload behind its program";
        case LocateStatus::Unreadable: return "cannot be read";
        case LocateStatus::TooShort: return "is too short to carry a payload";
        case LocateStatus::BadCertificateTable:
            return "has a certificate table that does not end the file (bytes were added after its signature)";
        case LocateStatus::DataInCertificateTable:
            return "has bytes in its certificate table besides its signature (added after it was signed)";
        case LocateStatus::ArchiveOutsidePayload: return "carries no payload (its trailer points beyond itself)";
    }
    return "cannot be read";
}

// The packed bytes of one member, read from the file a block at a time.
class PackedSource : public ByteSource {
public:
    PackedSource(const SealedExecutable& file, const PackedMember& m) : file_(file), member_(m) {}
    size_t Read(void* data, size_t count) override {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, member_.record.compressedSize - done_));
        if (n) file_.ReadAt(member_.dataAt + done_, data, n);
        done_ += n;
        return n;
    }
    void Rewind() override { done_ = 0; }

private:
    const SealedExecutable& file_;
    const PackedMember& member_;
    uint64_t done_ = 0;
};

// The time to give a rebuilt member so that both its MS-DOS time and its
// "UT" time come out as the original's (they part after 2038, where "UT"
// stops).
int64_t TimeOf(const MemberRecord& r, const std::string& shown) {
    for (int64_t t : {int64_t(r.time), DosTimeToUnix(r.dosDate, r.dosTime)}) {
        uint16_t date, time;
        UnixToDosTime(t, &date, &time);
        if (date == r.dosDate && time == r.dosTime && ClampUnixTime(t) == r.time) return t;
    }
    throw PackError(shown, 0, "member '" + r.name + "' has times that vnpack cannot write again");
}

}  // namespace

SealedExecutable::SealedExecutable(const fs::path& path) : name_(PathToUtf8(path)) {
    if (!file_.Open(VN::Utf8ToUtf16(name_), true)) throw PackError(name_, 0, "cannot open the file");
    PayloadLocation where;
    LocateStatus status = LocatePayload(file_.GetHandle(), &where);
    if (status != LocateStatus::Ok) throw PackError(name_, 0, LocateProblem(status));
    uint8_t head[kHeaderBytes];
    uint32_t headBytes = static_cast<uint32_t>(std::min<uint64_t>(where.fileLength, kHeaderBytes));
    ReadAt(0, head, headBytes);
    if (!Pe::ParseHeaders(head, headBytes, &headers_))
        throw PackError(name_, 0, "is not a Windows program (no MZ/PE header)");
    trailer_ = where.trailer;
    if (trailer_.archivePosition <= headers_.certificateEntryOffset + 8)
        throw PackError(name_, 0, "carries no payload behind its program");
    ReadDirectory(where.trailerPosition);
    CheckArchiveCrc(where.trailerPosition);
}

SealedExecutable::~SealedExecutable() { file_.Close(); }

void SealedExecutable::ReadAt(uint64_t position, void* data, size_t count) const {
    auto* out = static_cast<uint8_t*>(data);
    while (count > 0) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, kBlock));
        if (!VN::ReadFileAt(file_.GetHandle(), position, out, n)) throw PackError(name_, 0, "cannot be read");
        position += n;
        out += n;
        count -= n;
    }
}

// The archive must be exactly what the writer makes, so that writing its
// members again gives the same bytes: the end record just before the
// trailer, its comment the blanks of the alignment, each directory entry and
// local header as the writer would make them from the entry's values, and
// the members one after another from the archive's start up to the
// directory.
void SealedExecutable::ReadDirectory(uint64_t trailerPosition) {
    auto notOurs = [this](const std::string& what) {
        return PackError(name_, 0, "has a payload that vnpack did not write (" + what +
                                       "); only setups built by vnpack can be signed or unsigned");
    };
    Zip::EndRecord end;
    uint64_t endAt = 0;
    bool found = false;
    for (uint32_t comment = 0; comment < Pe::kCertificateAlignment && !found; ++comment) {
        if (trailerPosition < trailer_.archivePosition + Zip::kEndRecordSize + comment) break;
        endAt = trailerPosition - Zip::kEndRecordSize - comment;
        uint8_t record[Zip::kEndRecordSize + Pe::kCertificateAlignment];
        ReadAt(endAt, record, Zip::kEndRecordSize + comment);
        found = Zip::ParseEndRecord(record, Zip::kEndRecordSize, &end) && end.commentLength == comment &&
                std::all_of(record + Zip::kEndRecordSize, record + Zip::kEndRecordSize + comment,
                            [](uint8_t c) { return c == ' '; });
    }
    if (!found) throw notOurs("no end record just before the trailer");
    if (end.diskNumber != 0 || end.directoryDisk != 0 || end.entriesOnDisk != end.entriesTotal ||
        uint64_t(end.directoryOffset) + end.directorySize != endAt || end.directoryOffset < trailer_.archivePosition)
        throw notOurs("its end record does not describe the directory before it");

    std::vector<uint8_t> directory(end.directorySize);
    ReadAt(end.directoryOffset, directory.data(), directory.size());
    size_t at = 0;
    uint64_t next = trailer_.archivePosition;
    for (uint32_t i = 0; i < end.entriesTotal; ++i) {
        Zip::CentralEntry e;
        if (!Zip::ParseCentralEntry(directory.data() + at, directory.size() - at, &e) ||
            e.RecordSize() > directory.size() - at)
            throw notOurs("directory entry " + std::to_string(i) + " is damaged");
        const uint8_t* name = directory.data() + at + Zip::kCentralEntrySize;
        PackedMember m;
        m.record.name.assign(reinterpret_cast<const char*>(name), e.nameLength);
        m.record.method = e.method;
        m.record.crc32 = e.crc32;
        m.record.compressedSize = e.compressedSize;
        m.record.uncompressedSize = e.uncompressedSize;
        m.record.localHeaderOffset = e.localHeaderOffset;
        m.record.dosTime = e.dosTime;
        m.record.dosDate = e.dosDate;
        m.record.readOnly = (e.externalAttributes & 1) != 0;
        Zip::ExtendedTime times;
        if (Zip::FindExtendedTime(name + e.nameLength, e.extraLength, &times)) m.record.time = times.write;
        std::vector<uint8_t> central = CentralEntryBytes(m.record);
        if (central.size() != e.RecordSize() || !std::equal(central.begin(), central.end(), directory.data() + at))
            throw notOurs("member '" + m.record.name + "' has a directory entry of another form");
        at += e.RecordSize();

        // Deflate makes at most 1032 bytes of one: a larger claim would only
        // make Unpack allocate for data that cannot be there.
        if (e.method == Zip::kMethodDeflate && uint64_t(e.uncompressedSize) > uint64_t(e.compressedSize) * 1032 + 64)
            throw notOurs("member '" + m.record.name + "' claims more bytes than its data can hold");
        if (e.localHeaderOffset != next) throw notOurs("member '" + m.record.name + "' is not where the last one ended");
        std::vector<uint8_t> local = LocalHeaderBytes(m.record);
        std::vector<uint8_t> stored(local.size());
        ReadAt(next, stored.data(), stored.size());
        if (stored != local) throw notOurs("member '" + m.record.name + "' has a local header of another form");
        m.dataAt = next + local.size();
        next = m.dataAt + e.compressedSize;
        if (next > end.directoryOffset) throw notOurs("member '" + m.record.name + "' runs into the directory");
        members_.push_back(std::move(m));
    }
    if (at != directory.size() || next != end.directoryOffset) throw notOurs("there are bytes between its members");
}

void SealedExecutable::CheckArchiveCrc(uint64_t trailerPosition) const {
    // 0: an older build that recorded none.
    if (trailer_.archiveCrc == 0) return;
    std::vector<uint8_t> block(kBlock);
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t at = trailer_.archivePosition; at < trailerPosition;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), trailerPosition - at));
        ReadAt(at, block.data(), n);
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
        at += n;
    }
    if (crc != trailer_.archiveCrc)
        throw PackError(name_, 0, "is damaged: its payload does not match the CRC-32 in its trailer");
}

const PackedMember* SealedExecutable::Find(const std::string& name) const {
    for (const PackedMember& m : members_)
        if (m.record.name == name) return &m;
    return nullptr;
}

std::vector<uint8_t> SealedExecutable::Unpack(const PackedMember& member, size_t limit) const {
    const MemberRecord& r = member.record;
    size_t wanted = std::min<size_t>(limit, r.uncompressedSize);
    std::vector<uint8_t> out(wanted);
    auto damaged = [&] { return PackError(name_, 0, "member '" + r.name + "' is damaged"); };
    if (r.method == Zip::kMethodStored) {
        if (r.compressedSize != r.uncompressedSize) throw damaged();
        ReadAt(member.dataAt, out.data(), wanted);
    } else if (r.method == Zip::kMethodDeflate) {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) throw PackError(name_, 0, "zlib could not start inflate (out of memory?)");
        std::vector<uint8_t> in(kBlock);
        uint64_t read = 0;
        size_t produced = 0;
        int rc = Z_OK;
        while (produced < wanted && rc == Z_OK) {
            if (z.avail_in == 0 && read < r.compressedSize) {
                size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), r.compressedSize - read));
                ReadAt(member.dataAt + read, in.data(), n);
                read += n;
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = out.data() + produced;
            z.avail_out = static_cast<uInt>(std::min<size_t>(wanted - produced, 1u << 30));
            rc = inflate(&z, Z_NO_FLUSH);
            produced = static_cast<size_t>(z.next_out - out.data());
        }
        inflateEnd(&z);
        if (produced != wanted || (rc != Z_OK && rc != Z_STREAM_END)) throw damaged();
    } else {
        throw PackError(name_, 0, "member '" + r.name + "' uses a compression method vnpack does not write");
    }
    if (wanted == r.uncompressedSize && crc32(0, out.data(), static_cast<uInt>(out.size())) != r.crc32)
        throw damaged();
    return out;
}

void RewriteExecutable(const SealedExecutable& source, const PackedMember* replaced,
                       const std::vector<uint8_t>& replacement, ByteSink& sink, const std::string& outputName) {
    uint32_t archiveAt = source.Trailer().archivePosition;
    std::vector<uint8_t> block(kBlock);
    for (uint64_t at = 0; at < archiveAt;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), archiveAt - at));
        source.ReadAt(at, block.data(), n);
        sink.Write(block.data(), n);
        at += n;
    }
    // No certificate table any more: its directory entry goes back to zero.
    Pe::Headers headers = source.Headers();
    const uint8_t none[8] = {};
    sink.SeekTo(headers.certificateEntryOffset);
    sink.Write(none, sizeof none);
    sink.SeekTo(archiveAt);

    ZipWriter zip(sink, outputName);
    for (const PackedMember& m : source.Members()) {
        if (&m == replaced) {
            MemberOptions options;
            options.time = TimeOf(m.record, source.Name());
            options.readOnly = m.record.readOnly;
            MemorySource bytes(replacement.data(), replacement.size());
            zip.AddMember(m.record.name, bytes, replacement.size(), options);
        } else {
            PackedSource packed(source, m);
            zip.AddPackedMember(m.record, packed);
        }
    }
    FinishArchive(zip);
    SealExecutable(sink, archiveAt, source.Trailer().mode, headers);
}

}  // namespace vnpack
