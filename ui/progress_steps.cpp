// progress_steps.cpp -- the filled width of a progress bar at a position
#include "ui/progress_steps.h"

void ProgressSteps::Reset(uint32_t total, uint32_t widthPixels) {
    total_ = total;
    width_ = widthPixels;
    lastFilled_ = -1;
}

namespace {

// a * b / c for a < c, the 64-bit product divided one quotient bit at a time:
// a 64-bit division would link libgcc's division helpers (1 KB) into the
// i686 program. The high half of the product is below c, so the quotient
// fits 32 bits.
uint32_t ScaleBelow(uint32_t a, uint32_t b, uint32_t c) {
    uint64_t product = uint64_t(a) * b;
    uint64_t rest = product >> 32;
    uint32_t quotient = 0;
    for (int bit = 31; bit >= 0; --bit) {
        rest = rest << 1 | ((product >> bit) & 1);
        quotient <<= 1;
        if (rest >= c) {
            rest -= c;
            quotient |= 1;
        }
    }
    return quotient;
}

}  // namespace

uint32_t ProgressSteps::FilledPixels(uint32_t position) const {
    if (total_ == 0) return 0;
    if (position >= total_) return width_;
    return ScaleBelow(position, width_, total_);
}

bool ProgressSteps::Changes(uint32_t position) {
    int64_t filled = FilledPixels(position);
    if (filled == lastFilled_ && position < total_) return false;
    lastFilled_ = filled;
    return true;
}
