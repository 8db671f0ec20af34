// crc32_test.cpp -- the CRC-32 of members and payloads: known values, zlib's values, any split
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

}  // namespace
