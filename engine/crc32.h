// crc32.h -- the CRC-32 of ZIP members and of the whole payload (polynomial 0xEDB88320, as zlib's crc32)
#pragma once

#include <cstddef>
#include <cstdint>

// Continues `crc` (0 to begin) over `length` bytes: UpdateCrc32(0, data, n)
// is the member's CRC-32 in its ZIP headers; a run split into pieces gives
// the same value as the whole.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length);
