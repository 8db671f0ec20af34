// progress_steps.h -- which moves of a progress bar change what it shows
#pragma once

#include <cstdint>

// A run reports every file as a step; with thousands of files most steps
// move the bar by less than a pixel. Telling the bar only when its filled
// width changes keeps the picture identical and spares a cross-thread
// message and a repaint per file.
class ProgressSteps {
public:
    void Reset(uint32_t total, uint32_t widthPixels);
    // True when the bar must be told: the first position, the end, and every
    // position whose filled width differs from the last one told.
    bool Changes(uint32_t position);

private:
    uint32_t FilledPixels(uint32_t position) const;

    uint32_t total_ = 0;
    uint32_t width_ = 0;
    int64_t lastFilled_ = -1;
};
