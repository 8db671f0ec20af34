// program_image.h -- the headers of a 64-bit Windows program, the smallest image the payload locator reads as one
#pragma once

#include <cstdint>
#include <vector>

namespace vnis_test {

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// PE32+ headers that take all `size` bytes of the image, 16 empty data
// directories and no section: a program with nothing behind its image.
inline std::vector<uint8_t> ProgramImage(uint32_t size = 1024) {
    std::vector<uint8_t> b(size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutU32(b, 0x3C, 0x80);
    PutU32(b, 0x80, 0x00004550);  // "PE\0\0"
    b[0x84] = 0x64;               // x86_64
    b[0x85] = 0x86;
    b[0x98] = 0x0B;  // PE32+
    b[0x99] = 0x02;
    PutU32(b, 0x98 + 60, size);  // size of the headers: the image's end
    PutU32(b, 0x98 + 108, 16);   // data directories
    return b;
}

}  // namespace vnis_test
