// payload_location.cpp -- finds the trailer from the PE headers' certificate table, portable
#include "engine/payload_location.h"

#include <algorithm>

#include "engine/file_access.h"
#include "engine/pe_format.h"

namespace {

// The headers of every program the packager makes lie well within this.
constexpr uint32_t kHeaderBytes = 4096;
// A signature with nested ones is still one entry; a table of more is not
// one a signing tool made.
constexpr int kMaxCertificateEntries = 8;

uint64_t RoundUpToCertificateAlignment(uint64_t n) {
    return (n + Pe::kCertificateAlignment - 1) / Pe::kCertificateAlignment * Pe::kCertificateAlignment;
}

// Whether [start, end) holds nothing but signatures: each entry's length
// covers its signature and at most zero padding to the next multiple of 8.
// Bytes beyond a signature are outside every hash, so they are where a
// second payload would be slipped in.
bool HoldsOnlySignatures(VN::FileHandle file, uint64_t start, uint64_t end) {
    uint64_t at = start;
    for (int entries = 0; at < end; ++entries) {
        if (entries == kMaxCertificateEntries) return false;
        uint8_t head[Pe::kCertificateHeadBytes];
        uint32_t n = uint32_t(std::min<uint64_t>(sizeof head, end - at));
        Pe::CertificateEntry entry;
        if (!VN::ReadFileAt(file, at, head, n) || !Pe::ParseCertificateEntry(head, n, &entry)) return false;
        uint64_t used = Pe::kCertificateHeaderSize + entry.signatureSize;
        uint64_t next = at + RoundUpToCertificateAlignment(used);
        if (entry.length < used || at + entry.length > next || next > end) return false;
        uint8_t padding[Pe::kCertificateAlignment];
        uint32_t paddingBytes = uint32_t(next - (at + used));
        if (!VN::ReadFileAt(file, at + used, padding, paddingBytes)) return false;
        for (uint32_t i = 0; i < paddingBytes; ++i)
            if (padding[i] != 0) return false;
        at = next;
    }
    return at == end;
}

}  // namespace

LocateStatus LocatePayload(VN::FileHandle file, PayloadLocation* location) {
    *location = PayloadLocation();
    uint64_t length = 0;
    if (!VN::GetFileLength(file, &length)) return LocateStatus::Unreadable;
    location->fileLength = length;
    uint8_t headers[kHeaderBytes];
    uint32_t headerBytes = uint32_t(std::min<uint64_t>(length, kHeaderBytes));
    if (!VN::ReadFileAt(file, 0, headers, headerBytes)) return LocateStatus::Unreadable;

    uint64_t payloadEnd = length;
    uint64_t imageEnd = 0;
    Pe::Headers pe;
    if (Pe::ParseHeaders(headers, headerBytes, &pe)) {
        imageEnd = pe.imageEnd;
        if (pe.certificateTable != 0 || pe.certificateTableSize != 0) {
            uint64_t tableEnd = uint64_t(pe.certificateTable) + pe.certificateTableSize;
            if (pe.certificateTable % Pe::kCertificateAlignment != 0 || pe.certificateTableSize == 0 ||
                tableEnd != length)
                return LocateStatus::BadCertificateTable;
            if (!HoldsOnlySignatures(file, pe.certificateTable, tableEnd)) return LocateStatus::DataInCertificateTable;
            payloadEnd = pe.certificateTable;
        }
        // A signature may follow the image directly, padded to 8 bytes.
        if (payloadEnd >= imageEnd && payloadEnd - imageEnd < Pe::kCertificateAlignment &&
            (payloadEnd == imageEnd || payloadEnd == pe.certificateTable))
            return LocateStatus::NoPayload;
    }
    if (payloadEnd < imageEnd + Zip::kTrailerSize) return LocateStatus::TooShort;
    location->trailerPosition = payloadEnd - Zip::kTrailerSize;
    uint8_t trailer[Zip::kTrailerSize];
    if (!VN::ReadFileAt(file, location->trailerPosition, trailer, Zip::kTrailerSize)) return LocateStatus::Unreadable;
    Zip::ParseTrailer(trailer, sizeof trailer, &location->trailer);
    if (location->trailer.archivePosition > location->trailerPosition || location->trailer.archivePosition < imageEnd)
        return LocateStatus::ArchiveOutsidePayload;
    return LocateStatus::Ok;
}
