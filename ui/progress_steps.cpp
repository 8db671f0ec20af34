// progress_steps.cpp -- the filled width of a progress bar at a position
#include "ui/progress_steps.h"

void ProgressSteps::Reset(uint32_t total, uint32_t widthPixels) {
    total_ = total;
    width_ = widthPixels;
    lastFilled_ = -1;
}

uint32_t ProgressSteps::FilledPixels(uint32_t position) const {
    if (total_ == 0) return 0;
    if (position >= total_) return width_;
    return uint32_t(uint64_t(position) * width_ / total_);
}

bool ProgressSteps::Changes(uint32_t position) {
    int64_t filled = FilledPixels(position);
    if (filled == lastFilled_ && position < total_) return false;
    lastFilled_ = filled;
    return true;
}
