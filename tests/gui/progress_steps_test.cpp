// The progress bar is told exactly when its filled width changes.
#include <gtest/gtest.h>

#include "ui/progress_steps.h"

namespace {

int Told(uint32_t total, uint32_t width, uint32_t positions) {
    ProgressSteps steps;
    steps.Reset(total, width);
    int told = 0;
    for (uint32_t p = 0; p <= positions; ++p) told += steps.Changes(p) ? 1 : 0;
    return told;
}

TEST(ProgressSteps, ToldOncePerPixelAndAtTheEnd) {
    EXPECT_EQ(Told(20000, 300, 20000), 301);  // every pixel 0..300 once
    EXPECT_EQ(Told(10, 300, 10), 11);         // wide bar: every step shows
    EXPECT_EQ(Told(0, 300, 3), 4);            // no range: first, and every "end" position
}

TEST(ProgressSteps, TheLastStepIsAlwaysTold) {
    ProgressSteps steps;
    steps.Reset(1000, 10);
    EXPECT_TRUE(steps.Changes(0));
    EXPECT_FALSE(steps.Changes(1));
    EXPECT_TRUE(steps.Changes(100));  // one pixel
    EXPECT_TRUE(steps.Changes(1000));
    steps.Reset(1000, 10);  // a new range starts over
    EXPECT_TRUE(steps.Changes(5));
}

}  // namespace
