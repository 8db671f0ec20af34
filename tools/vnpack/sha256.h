// sha256.h -- SHA-256 (FIPS 180-4) of bytes, for the installer hash of a winget manifest
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vnpack {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);

    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes so far
};

}  // namespace vnpack
