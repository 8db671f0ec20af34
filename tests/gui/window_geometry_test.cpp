// window_geometry_test.cpp -- centring a window on a rectangle and keeping it inside the work area
#include <gtest/gtest.h>

#include "ui/window/window_geometry.h"

namespace {

struct CentringCase {
    const char* what;
    UI::Rect centring;
    UI::Rect work;
    int width;
    int height;
    UI::Point expected;
};

const CentringCase kCases[] = {
    {"on the work area", {0, 0, 1024, 768}, {0, 0, 1024, 768}, 300, 200, {362, 284}},
    {"odd sizes halve toward zero", {0, 0, 1025, 767}, {0, 0, 1025, 767}, 301, 199, {362, 284}},
    {"on an owner inside the area", {100, 100, 500, 400}, {0, 0, 1024, 768}, 200, 100, {200, 200}},
    {"owner near the right edge", {900, 100, 1100, 300}, {0, 0, 1024, 768}, 300, 100, {724, 150}},
    {"owner near the top-left corner", {-200, -150, 100, 50}, {0, 0, 1024, 768}, 400, 300, {0, 0}},
    {"wider than the area keeps the left edge", {0, 0, 800, 600}, {0, 0, 800, 600}, 1000, 200, {0, 200}},
    {"taller than the area keeps the top edge", {0, 0, 800, 600}, {0, 40, 800, 600}, 100, 700, {350, 40}},
    // A monitor left of the primary: (-1280 + -1) / 2 is -640, not -641.
    {"negative sums truncate toward zero", {-1280, 0, -1, 600}, {-1280, 0, 0, 600}, 301, 100, {-790, 250}},
};

TEST(CenteredPosition, FollowsTheCentringRule) {
    for (const CentringCase& c : kCases) {
        UI::Point p = UI::CenteredPosition(c.centring, c.work, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

}  // namespace
