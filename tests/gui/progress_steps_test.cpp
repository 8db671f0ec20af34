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

// a run of four billion steps on a wide bar: position times width needs more
// than 32 bits, and the pixel changes exactly where the exact quotient says
TEST(ProgressSteps, ExactWhereThePositionTimesTheWidthExceeds32Bits) {
    ProgressSteps steps;
    steps.Reset(4000000000u, 3000);
    EXPECT_TRUE(steps.Changes(3998666666u));   // 2998.99999 pixels
    EXPECT_TRUE(steps.Changes(3998666667u));   // 2999.0000002
    EXPECT_FALSE(steps.Changes(3999999999u));  // 2999.99999
    EXPECT_TRUE(steps.Changes(4000000000u));
    steps.Reset(4000000000u, 3000);
    EXPECT_TRUE(steps.Changes(1431655766u));   // 1073.74 pixels
    EXPECT_FALSE(steps.Changes(1431999999u));  // 1073.99999
    EXPECT_TRUE(steps.Changes(1432000000u));   // exactly 1074
}

}  // namespace
