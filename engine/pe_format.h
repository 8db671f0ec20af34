// pe_format.h -- the few fields of a Windows program's headers that a payload depends on: checksum and certificate table
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/zip_format.h"

/* The headers of a Windows program (PE/COFF), as far as the payload needs
   them; all integers little-endian:

     0x3C u32 offset P of the PE signature
     P    u32 "PE\0\0" | P+4 u16 machine | ... COFF header, 20 bytes in all
     P+24 optional header: u16 magic 0x10B (PE32) or 0x20B (PE32+)
          +64 u32 checksum
          +96 (PE32) or +112 (PE32+): data directories, 8 bytes each
              (u32 file offset, u32 size for the certificate table, entry 4)

   An Authenticode signature is a certificate table appended at an 8-byte
   aligned offset after the last byte of the file. The table, its directory
   entry and the checksum are the only bytes the signature's hash leaves
   out; everything else, the payload and its trailer included, is signed.
*/

namespace Pe {

constexpr uint32_t kSignatureOffsetField = 0x3C;
constexpr uint32_t kSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint32_t kCertificateDirectory = 4;
// Certificate tables start at a multiple of this.
constexpr uint32_t kCertificateAlignment = 8;

struct Headers {
    uint16_t machine = 0;
    uint16_t magic = 0;
    uint32_t checksumOffset = 0;          // file offset of the checksum field
    uint32_t certificateEntryOffset = 0;  // file offset of the certificate directory entry
    uint32_t certificateTable = 0;        // the table's file offset, 0 when unsigned
    uint32_t certificateTableSize = 0;
};

// Reads the headers from the first bytes of a file; false when they are not
// a PE program's or reach beyond `size`.
inline bool ParseHeaders(const uint8_t* data, size_t size, Headers* h) {
    Zip::ByteReader at3c(data, size);
    at3c.Skip(kSignatureOffsetField);
    uint32_t pe = at3c.U32();
    if (at3c.Failed() || size < 2 || data[0] != 'M' || data[1] != 'Z' || pe >= size) return false;
    Zip::ByteReader r(data + pe, size - pe);
    if (r.U32() != kSignature) return false;
    h->machine = r.U16();
    r.Skip(18);
    h->magic = r.U16();
    if (h->magic != kMagicPe32 && h->magic != kMagicPe32Plus) return false;
    uint32_t optional = pe + 24;
    uint32_t directories = optional + (h->magic == kMagicPe32 ? 96 : 112);
    h->checksumOffset = optional + 64;
    h->certificateEntryOffset = directories + kCertificateDirectory * 8;
    // The count of directories sits just before them.
    Zip::ByteReader d(data, size);
    d.Skip(directories - 4);
    uint32_t directoryCount = d.U32();
    if (directoryCount > kCertificateDirectory) {
        d.Skip(kCertificateDirectory * 8);
        h->certificateTable = d.U32();
        h->certificateTableSize = d.U32();
    } else {
        h->certificateTable = h->certificateTableSize = 0;
    }
    return !d.Failed() && !r.Failed();
}

}  // namespace Pe
