// payload_view.cpp -- lists a setup's payload and extracts one member with the setup program's own reader
#include "tools/vnpack/payload_view.h"

#include <cinttypes>

#include "engine/payload_location.h"
#include "engine/zip_archive.h"
#include "engine/zip_format.h"
#include "tools/vnpack/pack_error.h"
#include "tree/file_stream.h"

namespace vnpack {

namespace {

const char* StatusText(ExtractStatus s) {
    switch (s) {
        case ExtractStatus::Ok: return "ok";
        case ExtractStatus::NotOpen: return "no archive is open";
        case ExtractStatus::NotFound: return "no such member";
        case ExtractStatus::CreateFailed: return "the output could not be created";
        case ExtractStatus::WriteError: return "write error";
        case ExtractStatus::DataError: return "the member's data is damaged (CRC-32 or deflate error)";
        case ExtractStatus::Unsupported: return "encrypted member or unsupported compression method";
        case ExtractStatus::NoMemory: return "not enough memory for the member";
        case ExtractStatus::TooLarge: return "the member is too large to extract";
    }
    return "unknown error";
}

const char* LocateText(LocateStatus s) {
    switch (s) {
        case LocateStatus::Ok: return "ok";
        case LocateStatus::NoPayload: return "is a program without a payload (is it a setup built by vnpack?)";
        case LocateStatus::Unreadable: return "cannot be read";
        case LocateStatus::TooShort: return "is too short to carry a trailer";
        case LocateStatus::BadCertificateTable:
            return "has a signature that does not end the file (bytes were appended after it, or its table is "
                   "malformed); the setup refuses it";
        case LocateStatus::DataInCertificateTable:
            return "carries bytes inside its signature's certificate table besides the signature; the setup "
                   "refuses it";
        case LocateStatus::ArchiveOutsidePayload:
            return "has a trailer whose archive position lies outside the payload; the setup refuses it";
    }
    return "unknown problem";
}

// The setup and its archive, open for reading through the setup's own
// reader, found as the setup finds it.
class OpenSetup {
public:
    explicit OpenSetup(const fs::path& setup) : name_(PathToUtf8(setup)) {
        if (!file_.Open(VN::Utf8ToUtf16(name_), true)) throw PackError(name_, 0, "cannot open the file");
        LocateStatus located = LocatePayload(file_.GetHandle(), &where_);
        if (located != LocateStatus::Ok) throw PackError(name_, 0, LocateText(located));
        if (!archive_.Open(file_.GetHandle(), where_))
            throw PackError(name_, 0,
                            "carries no payload archive that ends at its trailer (is it a setup built by vnpack?); "
                            "the setup refuses it");
    }
    ~OpenSetup() {
        archive_.Close();
        file_.Close();
    }
    ZipArchive& Archive() { return archive_; }
    const Zip::Trailer& Trailer() const { return where_.trailer; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    VN::FileStream file_;
    PayloadLocation where_;
    ZipArchive archive_;
};

}  // namespace

void ListSetup(const fs::path& setup, FILE* out) {
    OpenSetup s(setup);
    const Zip::Trailer& t = s.Trailer();
    const char* mode = t.mode == Zip::kModeLauncher ? "uninstaller launcher"
                       : t.mode == Zip::kModeUninstaller ? "uninstaller copy"
                                                         : "installer";
    fprintf(out, "trailer: archive at %" PRIu32 ", archive CRC-32 %08" PRIx32 ", mode %" PRIu32 " (%s)\n",
            t.archivePosition, t.archiveCrc, t.mode, mode);
    fprintf(out, "%10s %10s %-7s %-8s  %s\n", "size", "packed", "method", "crc-32", "name");
    ZipArchive& a = s.Archive();
    uint64_t total = 0, packed = 0;
    for (uint32_t i = 0; i < a.EntryCount(); ++i) {
        ZipEntry e;
        if (!a.GetEntry(i, &e)) throw PackError(s.Name(), 0, "member " + std::to_string(i) + " is damaged");
        const char* method = e.method == Zip::kMethodStored ? "stored" : e.method == Zip::kMethodDeflate ? "deflate" : "other";
        fprintf(out, "%10" PRIu32 " %10" PRIu32 " %-7s %08" PRIx32 "  %s\n", e.uncompressedSize, e.compressedSize,
                method, e.crc32, VN::Utf16ToUtf8(e.name).c_str());
        total += e.uncompressedSize;
        packed += e.compressedSize;
    }
    fprintf(out, "%10" PRIu64 " %10" PRIu64 " %u members\n", total, packed, a.EntryCount());
    ExtractStatus check = a.VerifyPayload(t.archiveCrc);
    if (check != ExtractStatus::Ok)
        throw PackError(s.Name(), 0, std::string("is damaged, the setup refuses it: ") +
                                         (t.archiveCrc ? "the archive's bytes do not match the trailer's CRC-32"
                                                       : StatusText(check)));
    fprintf(out, "payload check: %s\n",
            t.archiveCrc ? "the archive matches the trailer's CRC-32" : "every member matches its CRC-32");
}

void ExtractMember(const fs::path& setup, const std::string& member, const fs::path& output) {
    OpenSetup s(setup);
    ZipEntry e;
    if (!s.Archive().FindEntry(VN::Utf8ToUtf16(member), &e))
        throw PackError(s.Name(), 0, "has no member '" + member + "'; 'vnpack list' shows the members");
    VN::MemoryStream data;
    // Any member, not only the trees the setup reads into memory.
    ExtractStatus status = s.Archive().ExtractEntryToMemory(static_cast<uint32_t>(e.index), data, UINT32_MAX);
    if (status != ExtractStatus::Ok)
        throw PackError(s.Name(), 0, "member '" + member + "': " + StatusText(status));
    std::string outName = PathToUtf8(output);
    fs::path temp = output;
    temp += ".tmp";
    FILE* f = OpenFile(temp, "wb");
    if (!f) throw PackError(outName, 0, "cannot create the file");
    bool ok = data.Size() == 0 || fwrite(data.GetBuffer(), 1, data.Size(), f) == data.Size();
    ok = fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, output, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        throw PackError(outName, 0, "cannot write the file");
    }
}

}  // namespace vnpack
