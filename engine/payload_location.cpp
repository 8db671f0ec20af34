// payload_location.cpp -- finds the trailer from the PE headers' certificate table, portable
#include "engine/payload_location.h"

#include <algorithm>

#include "engine/file_access.h"
#include "engine/pe_format.h"

namespace {

// The headers of every program the packager makes lie well within this.
constexpr uint32_t kHeaderBytes = 4096;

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
    Pe::Headers pe;
    if (Pe::ParseHeaders(headers, headerBytes, &pe) && (pe.certificateTable != 0 || pe.certificateTableSize != 0)) {
        uint64_t tableEnd = uint64_t(pe.certificateTable) + pe.certificateTableSize;
        if (pe.certificateTable % Pe::kCertificateAlignment != 0 || pe.certificateTableSize == 0 ||
            tableEnd != length)
            return LocateStatus::BadCertificateTable;
        payloadEnd = pe.certificateTable;
    }
    if (payloadEnd < Zip::kTrailerSize) return LocateStatus::TooShort;
    location->trailerPosition = payloadEnd - Zip::kTrailerSize;
    uint8_t trailer[Zip::kTrailerSize];
    if (!VN::ReadFileAt(file, location->trailerPosition, trailer, Zip::kTrailerSize)) return LocateStatus::Unreadable;
    Zip::ParseTrailer(trailer, sizeof trailer, &location->trailer);
    if (location->trailer.archivePosition > location->trailerPosition) return LocateStatus::ArchiveOutsidePayload;
    return LocateStatus::Ok;
}
