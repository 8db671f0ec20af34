// format_size_test.cpp -- the components page's size text: units, boundaries, rounding
#include <gtest/gtest.h>

#include "tests/texts/texts_fixture.h"
#include "texts/language_pack.h"
#include "ui/format_size.h"

namespace {

struct SizeCase {
    uint64_t bytes;
    const char* number;
    const char* unitKey;
};

TEST(SplitSizeTest, PicksTheUnitAboveEachBoundaryAndRoundsToTenths) {
    const uint64_t kMiB = 1024 * 1024, kGiB = kMiB * 1024;
    const SizeCase cases[] = {
        {0, "0.0", "kb"},
        {1, "0.0", "kb"},
        {52, "0.1", "kb"},       // 0.0508
        {256, "0.2", "kb"},      // 0.25: a half goes to the even tenth
        {768, "0.8", "kb"},      // 0.75
        {1023, "1.0", "kb"},     // 0.999 rounds up into the next whole
        {1536, "1.5", "kb"},
        {kMiB, "1024.0", "kb"},  // exactly 1 MiB is not above the boundary
        {kMiB + 1, "1.0", "mb"},
        {5 * kMiB + kMiB / 2, "5.5", "mb"},
        {kGiB, "1024.0", "mb"},
        {kGiB + 1, "1.0", "gb"},
        {UINT64_MAX, "17179869184.0", "gb"},
        // whole numbers beyond 32 bits, and a rounding that carries into them
        {4294967296ull * kGiB, "4294967296.0", "gb"},
        {4294967295ull * kGiB + kGiB / 2, "4294967295.5", "gb"},
        {9999999999ull * kGiB, "9999999999.0", "gb"},
        {999999999ull * kGiB + kGiB - 1, "1000000000.0", "gb"},
    };
    for (const SizeCase& c : cases) {
        SizeParts parts = SplitSize(c.bytes);
        EXPECT_EQ(parts.number, c.number) << c.bytes;
        EXPECT_STREQ(parts.unitKey, c.unitKey) << c.bytes;
    }
}

class FormatSizeTest : public TextsTest {};

TEST_F(FormatSizeTest, NamesTheUnitInTheCurrentLanguage) {
    LoadLanguagePack(MakeEnRuPack({{"kb", "text", u"KB"}, {"mb", "text", u"MB"}},
                                  {{"kb", "text", u"КБ"}, {"mb", "text", u"МБ"}}));
    ASSERT_GE(SelectLanguage(u"ru"), 0);
    EXPECT_EQ(FormatSize(3 * 1024 * 1024), u"3.0 МБ");
    ASSERT_GE(SelectLanguage(u"en"), 0);
    EXPECT_EQ(FormatSize(1024 * 1024), u"1024.0 KB");
    // a unit the language lacks leaves the number and its blank
    EXPECT_EQ(FormatSize(2 * 1024ull * 1024 * 1024), u"2.0 ");
}

}  // namespace
