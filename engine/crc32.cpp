// crc32.cpp -- the CRC-32 four bytes at a step, from tables made at start-up
#include "engine/crc32.h"

#include <cstring>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected, as ZIP's

// Four tables: entry [k][b] is the CRC of byte b followed by k zero bytes,
// so four bytes fold into the CRC with four lookups. Made before main into
// uninitialised memory: as constants they would add 4 KiB to the setup
// program's file.
struct CrcTables {
    uint32_t t[4][256];

    CrcTables() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1)));
            t[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b) {
            for (int k = 1; k < 4; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
        }
    }
};

const CrcTables tables;

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t(*t)[256] = tables.t;
    uint32_t c = ~crc;
    for (; length >= 4; p += 4, length -= 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);  // little-endian on every target
        c ^= word;
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    }
    for (; length > 0; ++p, --length) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}
