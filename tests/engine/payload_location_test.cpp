// payload_location_test.cpp -- the trailer is found before a signature's certificate table and nowhere else
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/payload_location.h"
#include "engine/pe_format.h"
#include "tests/engine/zip_test_support.h"
#include "tests/support/program_image.h"

namespace {

using vnis_test::PutU32;

// A program image of 1024 bytes (PE32+ headers that take them all), then
// `payload` bytes of 0xAB, then a trailer whose archive position is 1024
// and whose mode word is 7. Without a payload, the image alone.
std::vector<uint8_t> Program(size_t payload, bool withPayload = true) {
    // The image ends where the payload would begin, so position 1024 is both the image's end and
    // the start of the archive.
    std::vector<uint8_t> b = vnis_test::ProgramImage(1024);
    if (!withPayload) return b;
    b.resize(1024 + payload, 0xAB);
    // Twelve zero bytes, of which the words at 0 and 8 are set; the word at 4 stays zero. With a
    // payload of 100 bytes the trailer starts at 1024 + 100 = 1124 and the file ends at 1136.
    std::vector<uint8_t> trailer(12);
    PutU32(trailer, 0, 1024);
    PutU32(trailer, 8, 7);
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
}

// The optional header starts at 0x98, the PE32+ directories 112 bytes into it, and the certificate
// table is directory 4 of 8 bytes apiece: 152 + 112 + 32 = 296 (0x128).
constexpr size_t kCertificateEntry = 0x98 + 112 + 4 * 8;

// Appends a certificate table of `size` bytes at `offset` (the file is
// padded up to it) and points the directory entry at it: one entry whose
// signature, a DER SEQUENCE, is followed by `padding` zero bytes.
void Sign(std::vector<uint8_t>& b, uint32_t offset, uint32_t size, uint32_t padding = 0) {
    // An offset below the present length would cut the file here instead of padding it, so callers
    // pass its length or more.
    b.resize(offset, 0);
    b.resize(offset + size, 0x5A);
    // The entry's length counts its own 8-byte header as well as the signature.
    PutU32(b, offset, size);
    PutU32(b, offset + 4, 0x00020200);  // revision 2.0, PKCS#7 signed data
    // 0x30 is the DER SEQUENCE tag, and 0x84 says that the length follows in four bytes.
    b[offset + 8] = 0x30;
    b[offset + 9] = 0x84;
    // Takes off the 8-byte entry header, the 6 bytes of tag and length, and the padding: 64 bytes
    // with 7 of padding leave 64 - 8 - 6 - 7 = 43. The size must be at least 14 + padding, or the
    // unsigned subtraction wraps.
    uint32_t content = size - 8 - 6 - padding;
    // DER lengths are big-endian, unlike the little-endian fields written by PutU32.
    for (int i = 0; i < 4; ++i) b[offset + 10 + i] = uint8_t(content >> (8 * (3 - i)));
    std::fill(b.end() - padding, b.end(), 0);
    // A certificate directory entry holds a file offset, not an address in the loaded image, so
    // the offset goes in unchanged.
    PutU32(b, kCertificateEntry, offset);
    PutU32(b, kCertificateEntry + 4, size);
}

struct Case {
    const char* what;
    std::vector<uint8_t> file;
    LocateStatus status;
    uint64_t trailerPosition;  // when Ok
};

// Builds the files in memory, mostly by copying a sound one and changing one thing, so that a
// status can be traced to that change.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::vector<uint8_t> plain = Program(100);  // 1136 bytes, a multiple of 8
    cases.push_back({"unsigned: trailer at the end", plain, LocateStatus::Ok, 1124});

    // The table's 307,200 bytes stand between the trailer and the end of the file, so looking
    // through just the last 64 KB would miss the trailer.
    std::vector<uint8_t> signedFile = plain;
    Sign(signedFile, 1136, 300 * 1024);
    cases.push_back({"signed, large table: trailer before the table", signedFile, LocateStatus::Ok, 1124});

    // Twelve bytes is exactly a trailer's length, so a reader that took the end of the file
    // without regard to the table would accept these as one.
    std::vector<uint8_t> appended = signedFile;
    appended.insert(appended.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    cases.push_back({"bytes after the table", appended, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> grown = plain;
    Sign(grown, 1136, 64);
    // The directory now ends the table at 1136 + 32 = 1168 while the file goes on to 1200; the
    // entry's own length still says 64.
    PutU32(grown, kCertificateEntry + 4, 32);  // the table claims less than the file holds
    cases.push_back({"table short of the end", grown, LocateStatus::BadCertificateTable, 0});

    // 1024 + 101 + 12 = 1137, which is not a multiple of 8.
    std::vector<uint8_t> misaligned = Program(101);
    Sign(misaligned, uint32_t(misaligned.size()), 64);
    cases.push_back({"table not 8-byte aligned", misaligned, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> empty = plain;
    // An unsigned file has zero in both fields. A position without a size is refused rather than
    // read as unsigned.
    PutU32(empty, kCertificateEntry, 1136);
    cases.push_back({"table of no bytes", empty, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> beyond = plain;
    // Overwrites the first word of the trailer at 1124, the archive position.
    PutU32(beyond, 1124, 5000);
    cases.push_back({"archive position beyond the trailer", beyond, LocateStatus::ArchiveOutsidePayload, 0});

    // Without an MZ header there is no image to measure, and the trailer is simply the last 12
    // bytes: 40 - 12 = 28. Its archive position is 0, the start of the file.
    std::vector<uint8_t> bare(40, 0);
    PutU32(bare, 28, 0);
    cases.push_back({"no PE headers: trailer at the end", bare, LocateStatus::Ok, 28});

    cases.push_back({"too short for a trailer", std::vector<uint8_t>(11, 0), LocateStatus::TooShort, 0});

    cases.push_back({"the image alone", Program(0, false), LocateStatus::NoPayload, 0});
    // The table starts at 1024, right where the image ends, so nothing is left between them for a
    // payload.
    std::vector<uint8_t> signedImage = Program(0, false);
    Sign(signedImage, 1024, 64);
    cases.push_back({"the image alone, signed", signedImage, LocateStatus::NoPayload, 0});
    // Unlike the image alone, this file does hold something after the image, but 5 bytes cannot
    // make a 12-byte trailer.
    std::vector<uint8_t> stray = Program(0, false);
    stray.insert(stray.end(), {1, 2, 3, 4, 5});
    cases.push_back({"a few stray bytes after the image", stray, LocateStatus::TooShort, 0});

    std::vector<uint8_t> inside = plain;
    // Offset 60 of the optional header is the size of the headers, which sets the image's end
    // here. 1100 is past the archive position 1024 yet still before the trailer at 1124.
    PutU32(inside, 0x98 + 60, 1100);  // the image reaches past the archive position
    cases.push_back({"archive position inside the image", inside, LocateStatus::ArchiveOutsidePayload, 0});

    // A second archive and trailer behind the signature, the entry's and the
    // table's lengths grown to cover them: outside every hash.
    std::vector<uint8_t> smuggled = plain;
    Sign(smuggled, 1136, 64);
    smuggled.insert(smuggled.end(), {'P', 'K', 5, 6, 0, 0, 0, 0, 0x70, 4, 0, 0, 0, 0, 0, 0});
    // Both lengths become 80, so the table again reaches the end of the file and stays a multiple
    // of 8. What gives the extra bytes away is the DER length, which still ends the signature at
    // 64.
    PutU32(smuggled, 1136, 64 + 16);
    PutU32(smuggled, kCertificateEntry + 4, 64 + 16);
    cases.push_back({"bytes behind the signature inside the table", smuggled, LocateStatus::DataInCertificateTable, 0});
    std::vector<uint8_t> padded = plain;
    Sign(padded, 1136, 64, 7);
    cases.push_back({"zero padding after the signature", padded, LocateStatus::Ok, 1124});
    // Same layout as the case before; one nonzero byte turns padding into data.
    padded[padded.size() - 1] = 1;
    cases.push_back({"padding that is not zero", padded, LocateStatus::DataInCertificateTable, 0});
    std::vector<uint8_t> twoEntries = plain;
    Sign(twoEntries, 1136, 64);
    // The second entry is made in a file of its own and its 32 bytes are copied behind the first.
    // The directory then spans 64 + 32 = 96 bytes, and the entries have to be walked by their own
    // lengths.
    std::vector<uint8_t> second = plain;
    Sign(second, 1136, 32);
    twoEntries.insert(twoEntries.end(), second.begin() + 1136, second.end());
    PutU32(twoEntries, kCertificateEntry + 4, 96);
    cases.push_back({"two signatures", twoEntries, LocateStatus::Ok, 1124});
    return cases;
}

TEST(PayloadLocation, TrailerOnlyBeforeTheCertificateTable) {
    ScratchFolder folder;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::filesystem::path path = folder.Path() / "setup.exe";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is opened for reading below.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        VN::FileStream stream;
        ASSERT_TRUE(stream.Open(folder.Wide("setup.exe"), true));
        PayloadLocation where;
        EXPECT_EQ(LocatePayload(stream.GetHandle(), &where), c.status);
        if (c.status == LocateStatus::Ok) {
            EXPECT_EQ(where.trailerPosition, c.trailerPosition);
            EXPECT_EQ(where.fileLength, c.file.size());
        }
        // The 40-byte file without PE headers is Ok too, but its trailer is all zeros, so the
        // values set by Program are expected from the larger files alone.
        if (c.status == LocateStatus::Ok && c.file.size() > 1024) {
            EXPECT_EQ(where.trailer.archivePosition, 1024u);
            EXPECT_EQ(where.trailer.mode, 7u);
        }
        // Every round writes the same path again, so the file is released first.
        stream.Close();
    }
}

}  // namespace

namespace {

// The headers of ProgramImage with one change each, and what the parser
// makes of them. Offsets: PE signature at 0x80, optional header at 0x98,
// its data directories at 0x98 + 112 (PE32+) or + 96 (PE32).
struct HeaderCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(std::vector<uint8_t>&);
    // When false, the expected values after it are not compared and stand as zeros.
    bool parsed;
    uint16_t magic;
    uint32_t certificateEntryOffset;
    uint32_t certificateTable;
    uint32_t certificateTableSize;
    uint64_t imageEnd;
};

void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// One section table entry after an optional header of 0xF0 bytes.
void AddSection(std::vector<uint8_t>& b, uint32_t rawSize, uint32_t rawStart) {
    // 0x86 is the number of sections and 0x94 the optional header's size, both in the file header
    // behind the PE signature.
    PutU16(b, 0x86, uint16_t(b[0x86] | (b[0x87] << 8)) + 1);
    PutU16(b, 0x94, 0xF0);
    // The count was raised just above, so the new entry is the last one: at 0x188 for the first
    // section, 0x1B0 for the second. Only the count's low byte is read, which suffices for fewer
    // than 256 sections.
    size_t entry = 0x98 + 0xF0 + 40 * (b[0x86] - 1);
    PutU32(b, entry + 16, rawSize);
    PutU32(b, entry + 20, rawStart);
}

const HeaderCase kHeaderCases[] = {
    {"PE32+ as made", [](std::vector<uint8_t>&) {}, true, 0x20B, 0x98 + 112 + 32, 0, 0, 1024},
    {"PE32: directories 16 bytes earlier",
     [](std::vector<uint8_t>& b) {
         PutU16(b, 0x98, 0x10B);
         // PE32 keeps the number of directories at offset 92, PE32+ at 108. Without a count here,
         // the certificate directory would not be known to exist.
         PutU32(b, 0x98 + 92, 16);
     },
     true, 0x10B, 0x98 + 96 + 32, 0, 0, 1024},
    {"signed: the certificate directory read",
     [](std::vector<uint8_t>& b) {
         // 4096 lies past the 1024 bytes given to the parser, which still reports it: checking the
         // table against the file is left to LocatePayload.
         PutU32(b, kCertificateEntry, 4096);
         PutU32(b, kCertificateEntry + 4, 600);
     },
     true, 0x20B, kCertificateEntry, 4096, 600, 1024},
    {"four directories: no certificate entry, whatever follows",
     [](std::vector<uint8_t>& b) {
         // Four directories are numbers 0 to 3, and the certificate table is number 4. Its bytes
         // are filled in, yet the table must be reported as zero; the entry's offset is still
         // given.
         PutU32(b, 0x98 + 108, 4);
         PutU32(b, kCertificateEntry, 4096);
         PutU32(b, kCertificateEntry + 4, 600);
     },
     true, 0x20B, kCertificateEntry, 0, 0, 1024},
    {"sections: the last raw data ends the image, empty ones count not",
     [](std::vector<uint8_t>& b) {
         // The ends are 0x200 + 0x400 = 0x600 and 0x1000 + 0x600 = 0x1600. The third section has
         // no raw data, so its far start of 0x100000 must not move the image's end.
         AddSection(b, 0x200, 0x400);
         AddSection(b, 0x1000, 0x600);
         AddSection(b, 0, 0x100000);
     },
     true, 0x20B, kCertificateEntry, 0, 0, 0x1600},
    {"raw data beyond 4 GB", [](std::vector<uint8_t>& b) { AddSection(b, 0xF0000000, 0xF0000000); }, true, 0x20B,
     kCertificateEntry, 0, 0, 0x1E0000000ull},
    {"section table past the end", [](std::vector<uint8_t>& b) { PutU16(b, 0x86, 30); }, false, 0, 0, 0, 0, 0},
    {"optional header size past the end", [](std::vector<uint8_t>& b) {
         // With one section, the table has to be found behind the optional header, and 0x98 +
         // 0xFFFF is far outside the 1024 bytes.
         PutU16(b, 0x86, 1);
         PutU16(b, 0x94, 0xFFFF);
     }, false, 0, 0, 0, 0, 0},
    {"no MZ", [](std::vector<uint8_t>& b) { b[1] = 'X'; }, false, 0, 0, 0, 0, 0},
    {"PE offset past the end", [](std::vector<uint8_t>& b) { PutU32(b, 0x3C, 1024); }, false, 0, 0, 0, 0, 0},
    {"PE offset at the last bytes", [](std::vector<uint8_t>& b) { PutU32(b, 0x3C, 1022); }, false, 0, 0, 0, 0, 0},
    {"PE offset far beyond", [](std::vector<uint8_t>& b) { PutU32(b, 0x3C, 0xFFFFFFF0); }, false, 0, 0, 0, 0, 0},
    {"wrong PE signature", [](std::vector<uint8_t>& b) { b[0x81] = 'F'; }, false, 0, 0, 0, 0, 0},
    {"unknown magic", [](std::vector<uint8_t>& b) { PutU16(b, 0x98, 0x107); }, false, 0, 0, 0, 0, 0},
    {"certificate entry cut off", [](std::vector<uint8_t>& b) { b.resize(kCertificateEntry + 7); }, false, 0, 0, 0, 0, 0},
    {"certificate entry just there", [](std::vector<uint8_t>& b) { b.resize(kCertificateEntry + 8); }, true, 0x20B,
     kCertificateEntry, 0, 0, 1024},
    {"shorter than the PE offset field", [](std::vector<uint8_t>& b) { b.resize(0x3E); }, false, 0, 0, 0, 0, 0},
};

TEST(PeHeaders, FieldsAndDamagedHeaders) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh image, so changes do not add up across cases.
        std::vector<uint8_t> image = vnis_test::ProgramImage(1024);
        c.change(image);
        Pe::Headers h;
        ASSERT_EQ(Pe::ParseHeaders(image.data(), image.size(), &h), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(h.machine, 0x8664);
        EXPECT_EQ(h.magic, c.magic);
        // The checksum sits 64 bytes into the optional header in PE32 and PE32+ alike, so one
        // value serves all cases.
        EXPECT_EQ(h.checksumOffset, 0x98u + 64);
        EXPECT_EQ(h.certificateEntryOffset, c.certificateEntryOffset);
        EXPECT_EQ(h.certificateTable, c.certificateTable);
        EXPECT_EQ(h.certificateTableSize, c.certificateTableSize);
        // Needs 64 bits: a section of 0xF0000000 bytes starting at 0xF0000000 ends at 0x1E0000000,
        // which 32 bits would cut to 0xE0000000.
        EXPECT_EQ(h.imageEnd, c.imageEnd);
    }
}

}  // namespace
