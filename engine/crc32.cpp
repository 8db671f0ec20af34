// crc32.cpp -- the CRC-32 eight bytes at a step, from tables made at start-up
#include "engine/crc32.h"

#include <cstring>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected, as ZIP's

// Eight tables: entry [k][b] is the CRC of byte b followed by k zero bytes,
// so eight bytes fold into the CRC with eight independent lookups (twice the
// speed of four at a step: the installation checks and decodes every byte
// through it). Made before main into uninitialised memory: as constants they
// would add 8 KiB to the setup program's file.
struct CrcTables {
    uint32_t t[8][256];

    CrcTables() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1)));
            t[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b) {
            for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
        }
    }
};

const CrcTables tables;

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t(*t)[256] = tables.t;
    uint32_t c = ~crc;
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t low, high;
        std::memcpy(&low, p, 4);  // little-endian on every target
        std::memcpy(&high, p + 4, 4);
        low ^= c;
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; length > 0; ++p, --length) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}
