// crc32_test.cpp -- the CRC-32 of members and payloads: known values, zlib's values, any split; zlib's checksum entry points
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

#include "engine/crc32.h"

namespace {

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

TEST(Crc32, KnownValuesZlibsValuesAndAnySplit) {
    EXPECT_EQ(UpdateCrc32(0, "", 0), 0u);
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(0, "a", 1), 0xE8B7BE43u);
    EXPECT_EQ(UpdateCrc32(0, std::string(100000, '\xff').data(), 100000), 0x68C6CEC4u);
    std::string data = RandomBytes(100000, 7);
    uint32_t whole = UpdateCrc32(0, data.data(), data.size());
    EXPECT_EQ(whole, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
    // pieces at every alignment and of every length up to a few words
    std::mt19937 rng(3);
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size();) {
        size_t n = std::min<size_t>(rng() % 13, data.size() - at);
        crc = UpdateCrc32(crc, data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(crc, whole);
}

// The setup program gives zlib its own crc32 and adler32: they must stay
// exact for zlib's inflate of wrapped streams.
TEST(Crc32, ZlibsChecksumEntryPointsStayExact) {
    const Bytef* wiki = reinterpret_cast<const Bytef*>("Wikipedia");
    EXPECT_EQ(adler32(1, wiki, 9), 0x11E60398u);
    EXPECT_EQ(adler32(0, nullptr, 0), 1u);
    EXPECT_EQ(crc32(0, nullptr, 0), 0u);
    std::string ones(100000, '\xff');  // sums that need reducing more than once
    EXPECT_EQ(adler32(1, reinterpret_cast<const Bytef*>(ones.data()), uInt(ones.size())), 0x149A302Cu);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(ones.data()), uInt(ones.size())), 0x68C6CEC4u);

    // zlib and gzip wrapped streams, which check adler32 and crc32 at their ends
    std::string data = RandomBytes(50000, 11) + std::string(50000, 'x');
    for (int windowBits : {15, 15 + 16}) {
        SCOPED_TRACE(windowBits);
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string packed(deflateBound(&z, uLong(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(data.data());
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.resize(z.total_out);
        deflateEnd(&z);

        std::string out(data.size(), '\0');
        z = z_stream{};
        ASSERT_EQ(inflateInit2(&z, windowBits), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        inflateEnd(&z);
        EXPECT_TRUE(out == data);
    }
}

}  // namespace
