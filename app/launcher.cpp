// launcher.cpp -- comparing the launcher with its copy, portable
#include "app/launcher.h"

#include <cstring>
#include <vector>

bool SameBytes(VN::Stream& a, VN::Stream& b) {
    uint32_t size = a.GetSize();
    if (b.GetSize() != size || a.Seek(0, VN::SeekBegin) != 0 || b.Seek(0, VN::SeekBegin) != 0) return false;
    constexpr uint32_t kChunk = 64 * 1024;
    std::vector<uint8_t> left(kChunk), right(kChunk);
    for (uint32_t done = 0; done < size;) {
        uint32_t count = size - done < kChunk ? size - done : kChunk;
        if (a.Read(left.data(), count) != count || b.Read(right.data(), count) != count) return false;
        if (memcmp(left.data(), right.data(), count) != 0) return false;
        done += count;
    }
    return true;
}
