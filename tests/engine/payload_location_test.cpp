// payload_location_test.cpp -- the trailer is found before a signature's certificate table and nowhere else
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/payload_location.h"
#include "engine/pe_format.h"
#include "tests/engine/zip_test_support.h"

namespace {

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A PE32+ header block of 1024 bytes, then `payload` bytes of 0xAB, then a
// trailer whose archive position is 1024 and whose mode word is 7.
std::vector<uint8_t> Program(size_t payload) {
    std::vector<uint8_t> b(1024, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutU32(b, Pe::kSignatureOffsetField, 0x80);
    PutU32(b, 0x80, Pe::kSignature);
    b[0x84] = 0x64;
    b[0x85] = 0x86;
    b[0x98] = 0x0B;
    b[0x99] = 0x02;
    PutU32(b, 0x98 + 108, 16);  // data directories
    b.resize(1024 + payload, 0xAB);
    std::vector<uint8_t> trailer(12);
    PutU32(trailer, 0, 1024);
    PutU32(trailer, 8, 7);
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
}

constexpr size_t kCertificateEntry = 0x98 + 112 + 4 * 8;

// Appends a certificate table of `size` bytes at `offset` (the file is
// padded up to it) and points the directory entry at it.
void Sign(std::vector<uint8_t>& b, uint32_t offset, uint32_t size) {
    b.resize(offset, 0);
    b.resize(offset + size, 0x5A);
    PutU32(b, kCertificateEntry, offset);
    PutU32(b, kCertificateEntry + 4, size);
}

struct Case {
    const char* what;
    std::vector<uint8_t> file;
    LocateStatus status;
    uint64_t trailerPosition;  // when Ok
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::vector<uint8_t> plain = Program(100);  // 1136 bytes, a multiple of 8
    cases.push_back({"unsigned: trailer at the end", plain, LocateStatus::Ok, 1124});

    std::vector<uint8_t> signedFile = plain;
    Sign(signedFile, 1136, 300 * 1024);
    cases.push_back({"signed, large table: trailer before the table", signedFile, LocateStatus::Ok, 1124});

    std::vector<uint8_t> appended = signedFile;
    appended.insert(appended.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    cases.push_back({"bytes after the table", appended, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> grown = plain;
    Sign(grown, 1136, 64);
    PutU32(grown, kCertificateEntry + 4, 32);  // the table claims less than the file holds
    cases.push_back({"table short of the end", grown, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> misaligned = Program(101);
    Sign(misaligned, uint32_t(misaligned.size()), 64);
    cases.push_back({"table not 8-byte aligned", misaligned, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> empty = plain;
    PutU32(empty, kCertificateEntry, 1136);
    cases.push_back({"table of no bytes", empty, LocateStatus::BadCertificateTable, 0});

    std::vector<uint8_t> beyond = plain;
    PutU32(beyond, 1124, 5000);
    cases.push_back({"archive position beyond the trailer", beyond, LocateStatus::ArchiveOutsidePayload, 0});

    std::vector<uint8_t> bare(40, 0);
    PutU32(bare, 28, 0);
    cases.push_back({"no PE headers: trailer at the end", bare, LocateStatus::Ok, 28});

    cases.push_back({"too short for a trailer", std::vector<uint8_t>(11, 0), LocateStatus::TooShort, 0});
    return cases;
}

TEST(PayloadLocation, TrailerOnlyBeforeTheCertificateTable) {
    ScratchFolder folder;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::filesystem::path path = folder.Path() / "setup.exe";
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
        if (c.status == LocateStatus::Ok && c.file.size() > 1024) {
            EXPECT_EQ(where.trailer.archivePosition, 1024u);
            EXPECT_EQ(where.trailer.mode, 7u);
        }
        stream.Close();
    }
}

}  // namespace
