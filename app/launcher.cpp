// launcher.cpp -- comparing the launcher with its copy, portable
#include "app/launcher.h"

#include <cstring>

bool SameBytes(VN::Stream& a, VN::Stream& b) {
    uint32_t size = a.GetSize();
    if (b.GetSize() != size || a.Seek(0, VN::SeekBegin) != 0 || b.Seek(0, VN::SeekBegin) != 0) return false;
    constexpr uint32_t kChunk = 8192;
    uint8_t left[kChunk], right[kChunk];
    for (uint32_t done = 0; done < size;) {
        uint32_t count = size - done < kChunk ? size - done : kChunk;
        if (a.Read(left, count) != count || b.Read(right, count) != count) return false;
        if (memcmp(left, right, count) != 0) return false;
        done += count;
    }
    return true;
}
