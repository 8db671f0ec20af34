// payload_location.h -- where a setup's trailer lies: before a signature's certificate table, or at the end of the file
#pragma once

#include <cstdint>

#include "engine/zip_format.h"
#include "tree/file_stream.h"

enum class LocateStatus {
    Ok,
    NoPayload,               // the program image alone (a development build), maybe signed
    Unreadable,              // the file's length or headers could not be read
    TooShort,                // no room for a trailer
    BadCertificateTable,     // a certificate table that is misaligned, empty or does not end the file
    DataInCertificateTable,  // the table holds more than its signatures and their padding
    ArchiveOutsidePayload,   // the trailer's archive position lies beyond the trailer or inside the image
};

// The trailer a signature covers. Everything the setup trusts lies before
// it: the archive starts at trailer.archivePosition and ends at
// trailerPosition.
struct PayloadLocation {
    uint64_t fileLength = 0;
    uint64_t trailerPosition = 0;
    Zip::Trailer trailer;
};

// A signed program ends with its certificate table, which its signature
// does not cover: the trailer is taken from just before that table, never
// from the end of the file, and a table that does not end the file (bytes
// appended after the signature) or holds anything besides its signatures
// (bytes slipped in behind one) is refused. A file without PE headers (a
// bare archive) or without a table has its trailer at its end.
LocateStatus LocatePayload(VN::FileHandle file, PayloadLocation* location);
