// pe_format.h -- the few fields of a Windows program's headers that a payload depends on: checksum and certificate table
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/zip_format.h"

/* The headers of a Windows program (PE/COFF), as far as the payload needs
   them; all integers little-endian:

     0x3C u32 offset P of the PE signature
     P    u32 "PE\0\0" | P+4 u16 machine | P+6 u16 section count
     P+20 u16 optional header size S | ... COFF header, 20 bytes in all
     P+24 optional header: u16 magic 0x10B (PE32) or 0x20B (PE32+)
          +60 u32 size of the headers
          +64 u32 checksum
          +96 (PE32) or +112 (PE32+): data directories, 8 bytes each
              (u32 file offset, u32 size for the certificate table, entry 4)
     P+24+S section table, 40 bytes a section: +16 u32 size of its raw
          data, +20 u32 file offset of its raw data

   The program image ends where its headers and the raw data of its last
   section end; a payload lies behind it. An Authenticode signature is a
   certificate table appended at an 8-byte aligned offset after the last
   byte of the file. The table, its directory entry and the checksum are the
   only bytes the signature's hash leaves out; everything else, the payload
   and its trailer included, is signed.

   certificate table entry (WIN_CERTIFICATE; the next starts at the next
   multiple of 8):
     0 u32 length, header included | 4 u16 revision | 6 u16 type
     8 the signature: one DER element, a SEQUENCE (30, then its length:
       one byte below 80, or 81-84 and that many bytes, big-endian)
   An entry's length may cover zero padding up to the next multiple of 8
   and nothing else.
*/

namespace Pe {

constexpr uint32_t kSignatureOffsetField = 0x3C;
constexpr uint32_t kSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint32_t kCertificateDirectory = 4;
// Certificate tables and their entries start at a multiple of this.
constexpr uint32_t kCertificateAlignment = 8;
constexpr uint32_t kCertificateHeaderSize = 8;
// An entry's header and the start of its signature: enough for the
// longest DER length this reader accepts.
constexpr uint32_t kCertificateHeadBytes = kCertificateHeaderSize + 6;

struct Headers {
    uint16_t machine = 0;
    uint16_t magic = 0;
    uint32_t checksumOffset = 0;          // file offset of the checksum field
    uint32_t certificateEntryOffset = 0;  // file offset of the certificate directory entry
    uint32_t certificateTable = 0;        // the table's file offset, 0 when unsigned
    uint32_t certificateTableSize = 0;
    uint64_t imageEnd = 0;                // where the headers and the last section's raw data end
};

// Reads the headers from the first bytes of a file; false when they are not
// a PE program's or reach beyond `size`.
inline bool ParseHeaders(const uint8_t* data, size_t size, Headers* h) {
    if (size < 2 || data[0] != 'M' || data[1] != 'Z') return false;
    // One reader walks the headers; a field beyond `size` fails it, and a
    // failed reader yields zeros, which no signature or magic equals.
    Zip::ByteReader r(data, size);
    r.Seek(kSignatureOffsetField);
    size_t pe = r.U32();
    r.Seek(pe);
    if (r.U32() != kSignature) return false;
    h->machine = r.U16();
    uint16_t sectionCount = r.U16();
    r.Skip(12);
    uint16_t optionalSize = r.U16();
    r.Skip(2);
    h->magic = r.U16();
    if (h->magic != kMagicPe32 && h->magic != kMagicPe32Plus) return false;
    size_t optional = pe + 24;
    size_t directories = optional + (h->magic == kMagicPe32 ? 96 : 112);
    if (directories + kCertificateDirectory * 8 + 8 > size) return false;
    h->checksumOffset = uint32_t(optional + 64);
    h->certificateEntryOffset = uint32_t(directories + kCertificateDirectory * 8);
    r.Seek(optional + 60);
    h->imageEnd = r.U32();
    // The count of directories sits just before them.
    r.Seek(directories - 4);
    h->certificateTable = h->certificateTableSize = 0;
    if (r.U32() > kCertificateDirectory) {
        r.Seek(h->certificateEntryOffset);
        h->certificateTable = r.U32();
        h->certificateTableSize = r.U32();
    }
    r.Seek(optional + optionalSize);
    for (uint16_t i = 0; i < sectionCount; ++i) {
        r.Skip(16);
        uint64_t rawSize = r.U32();
        uint64_t rawStart = r.U32();
        r.Skip(16);
        if (rawSize > 0 && rawStart + rawSize > h->imageEnd) h->imageEnd = rawStart + rawSize;
    }
    return !r.Failed();
}

struct CertificateEntry {
    uint32_t length = 0;         // as its header says
    uint64_t signatureSize = 0;  // the DER element's header and content
};

// Reads an entry's header and the length of the signature it holds, from
// at least kCertificateHeadBytes bytes (fewer only at the table's end);
// false when the signature is not a definite-length DER SEQUENCE.
inline bool ParseCertificateEntry(const uint8_t* data, size_t size, CertificateEntry* e) {
    Zip::ByteReader r(data, size);
    e->length = r.U32();
    r.Skip(4);
    uint8_t tag = r.U8();
    uint8_t first = r.U8();
    if (r.Failed() || tag != 0x30) return false;
    uint32_t content = first;  // at most 4 length bytes: fits
    uint32_t lengthBytes = 0;
    if (first >= 0x80) {
        lengthBytes = first - 0x80u;
        if (lengthBytes == 0 || lengthBytes > 4) return false;  // indefinite, or longer than any table
        content = 0;
        for (uint32_t i = 0; i < lengthBytes; ++i) content = (content << 8) | r.U8();
        if (r.Failed()) return false;
    }
    e->signatureSize = 2 + lengthBytes + uint64_t(content);
    return true;
}

}  // namespace Pe
