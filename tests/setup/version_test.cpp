// Version texts and their order.
#include <gtest/gtest.h>

#include "engine/version.h"

namespace {

TEST(Version, ParseTakesUpToFourLeadingNumbers) {
    struct Case {
        VN::WString text;
        Version parts;
    } cases[] = {
        {u"2.1.2", {2, 1, 2, 0}},
        {u"2.1.2.1.7", {2, 1, 2, 1}},
        {u"2.x.1", {2, 0, 1, 0}},
        {u"..3...4", {3, 4, 0, 0}},
        {u"10b.7", {10, 7, 0, 0}},
        {u"-1.2", {-1, 2, 0, 0}},
        {u"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseVersion(c.text), c.parts) << VN::Utf16ToUtf8(c.text);
}

TEST(Version, CompareNamesTheFirstDifferingPart) {
    struct Case {
        VN::WString a, b;
        int result;
    } cases[] = {
        {u"2.1.2", u"2.1.10", -3},
        {u"3", u"2.9.9.9", 1},
        {u"1.0", u"1.0.0.0", 0},
        {u"2.1", u"2.1.0.0", 0},
        {u"0.0.0.1", u"0.0.0.0", 4},
        {u"2.1.2", u"2.1.2", 0},
        {u"2.1.1", u"2.1.2", -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << VN::Utf16ToUtf8(c.a) << " vs " << VN::Utf16ToUtf8(c.b);
}

}  // namespace
