// The skin's pure logic: pixel format choice, premultiplied rows, font descriptions.
#include <gtest/gtest.h>

#include <vector>

#include "texts/skin_pixels.h"

namespace {

// One row: the picture's own format, the format its section should get, and the flags expected
// with it.
struct FormatCase {
    const char* name;
    uint32_t source;
    uint32_t target;
    bool hasAlpha;
    bool indexed;
};

TEST(SkinPixelFormat, TargetFollowsTheSourcesProperties) {
    using namespace GdipFormat;
    // Palette, 16-bit RGB, 24-bit and 32-bit RGB formats are kept. Any other row with alpha goes
    // to straight 32-bit ARGB, and the rest, even an unknown 0, to 32-bit RGB. PARGB is converted
    // as well, because the rows are premultiplied in a later step that expects straight colour.
    const FormatCase cases[] = {
        {"1-bit palette", k1bppIndexed, k1bppIndexed, false, true},
        {"4-bit palette", k4bppIndexed, k4bppIndexed, false, true},
        {"8-bit palette", k8bppIndexed, k8bppIndexed, false, true},
        {"16-bit 555", k16bppRgb555, k16bppRgb555, false, false},
        {"16-bit 565", k16bppRgb565, k16bppRgb565, false, false},
        {"24-bit RGB", k24bppRgb, k24bppRgb, false, false},
        {"32-bit RGB", k32bppRgb, k32bppRgb, false, false},
        {"32-bit ARGB", k32bppArgb, k32bppArgb, true, false},
        {"32-bit PARGB", k32bppPargb, k32bppArgb, true, false},
        {"16-bit ARGB 1555", k16bppArgb1555, k32bppArgb, true, false},
        {"64-bit ARGB", k64bppArgb, k32bppArgb, true, false},
        {"64-bit PARGB", k64bppPargb, k32bppArgb, true, false},
        {"16-bit grey", k16bppGrayScale, k32bppRgb, false, false},
        {"48-bit RGB", k48bppRgb, k32bppRgb, false, false},
        {"unknown", 0, k32bppRgb, false, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkinPixelFormat f = ChooseSkinPixelFormat(c.source);
        EXPECT_EQ(f.format, c.target);
        // The depth belongs to the target: a 48-bit source must report 32.
        EXPECT_EQ(f.bitsPerPixel, BitsPerPixel(c.target));
        EXPECT_EQ(f.hasAlpha, c.hasAlpha);
        EXPECT_EQ(f.indexed, c.indexed);
        EXPECT_EQ(f.rgb565, c.target == k16bppRgb565);
    }
}

TEST(SkinPixelFormat, RowSizes) {
    // Bits are rounded up to whole bytes: 9 pixels of 1 bit need 2 bytes, and 3 pixels of 4 bits
    // make 12 bits, also 2 bytes.
    EXPECT_EQ(PixelRowBytes(3, 1), 1u);
    EXPECT_EQ(PixelRowBytes(9, 1), 2u);
    EXPECT_EQ(PixelRowBytes(3, 4), 2u);
    EXPECT_EQ(PixelRowBytes(3, 24), 9u);
    // A DIB row is padded to a multiple of 4 bytes: 3 pixels of 24 bits fill 9 bytes and take 12,
    // while 33 pixels of 1 bit fill 5 and take 8.
    EXPECT_EQ(DibRowPitch(3, 24), 12u);
    EXPECT_EQ(DibRowPitch(33, 1), 8u);
    EXPECT_EQ(DibRowPitch(497, 32), 1988u);
    EXPECT_EQ(DibRowPitch(5, 8), 8u);
}

// BGRA bytes in memory; rows carry padding that must stay untouched.
TEST(SkinPremultiply, ColourTimesAlphaTruncated) {
    struct Case {
        uint8_t in[4];
        uint8_t out[4];
    };
    // Each colour becomes colour * alpha / 255, rounded down: 200 * 128 / 255 = 100.4 gives 100,
    // and 1 * 254 / 255 gives 0. The row with alpha 1 pins the divisor, since 255 / 256 would give
    // 0 instead of 1.
    const Case cases[] = {
        {{50, 100, 200, 128}, {25, 50, 100, 128}},
        {{50, 100, 200, 255}, {50, 100, 200, 255}},
        {{50, 100, 200, 0}, {0, 0, 0, 0}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},
        {{254, 1, 0, 254}, {253, 0, 0, 254}},
    };
    // Five pixels fill 20 of the 24 bytes, which leaves 4 bytes of padding in each row.
    const uint32_t width = 5, pitch = 24;
    std::vector<uint8_t> rows(pitch * 2, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < width; ++x)
            std::copy(cases[x].in, cases[x].in + 4, rows.begin() + y * pitch + x * 4);
    PremultiplyBgraRows(rows.data(), pitch, width, 2);
    for (int y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            SCOPED_TRACE(testing::Message() << "row " << y << " pixel " << x);
            for (int b = 0; b < 4; ++b) EXPECT_EQ(rows[y * pitch + x * 4 + b], cases[x].out[b]);
        }
        for (uint32_t b = width * 4; b < pitch; ++b) EXPECT_EQ(rows[y * pitch + b], 0xEE);
    }
}

// Alpha is 0 here, so processing even one row would clear the colours and show up. A negative
// height must not be taken as a huge unsigned count.
TEST(SkinPremultiply, NoRowsForHeightZeroOrLess) {
    std::vector<uint8_t> row = {10, 20, 30, 0};
    PremultiplyBgraRows(row.data(), 4, 1, 0);
    PremultiplyBgraRows(row.data(), 4, 1, -1);
    EXPECT_EQ(row, (std::vector<uint8_t>{10, 20, 30, 0}));
}

TEST(SkinPremultiply, OpaqueRowsKeepTheirColourThroughPremultiplication) {
    // Each row is two pixels and then four padding bytes, whose values differ so that any write to
    // them shows.
    std::vector<uint8_t> rows = {10, 20, 30, 0, 40, 50, 60, 7, 0x11, 0x22, 0x33, 0x44,
                                 70, 80, 90, 0, 1, 2, 3, 0, 0x55, 0x66, 0x77, 0x88};
    // This has to run before premultiplying: with alpha at 255 the colours survive unchanged,
    // while the original alpha of 0 would turn 10, 20, 30 into zeros.
    MakeBgraRowsOpaque(rows.data(), 12, 2, 2);
    PremultiplyBgraRows(rows.data(), 12, 2, 2);
    EXPECT_EQ(rows, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 0x11, 0x22, 0x33, 0x44,
                                          70, 80, 90, 255, 1, 2, 3, 255, 0x55, 0x66, 0x77, 0x88}));
}

TEST(SkinFont, ReadsTheDescriptionWithDefaults) {
    DataNode empty("plain");
    SkinFontDescription plain = ReadSkinFontDescription(empty);
    EXPECT_EQ(plain.face, u"");
    EXPECT_EQ(plain.height, 10);
    EXPECT_FALSE(plain.bold || plain.italic || plain.underline);

    DataNode full("title");
    full.SetWString("Name", u"Arial");
    // Words are passed as unsigned 32-bit values, so a negative height travels as its two's
    // complement and must be read back as signed.
    full.SetValue(DataValue::MakeWord("Height", DataType::Int, uint32_t(-18)));
    full.SetValue(DataValue::MakeWord("Bold", DataType::Bool, 1));
    full.SetValue(DataValue::MakeWord("Italic", DataType::Bool, 1));
    full.SetValue(DataValue::MakeWord("Underline", DataType::Bool, 1));
    SkinFontDescription f = ReadSkinFontDescription(full);
    EXPECT_EQ(f.face, u"Arial");
    EXPECT_EQ(f.height, -18);
    EXPECT_TRUE(f.bold && f.italic && f.underline);
}

TEST(SkinFont, KeysAreCaseSensitiveTypedAndTheFaceIsCut) {
    DataNode lower("update");
    // The key is "Name" with a capital, so this one is not seen and the face stays empty.
    lower.SetWString("name", u"Arial");
    lower.SetWString("Height", u"16");                              // wrong type: default
    lower.SetValue(DataValue::MakeWord("Bold", DataType::Int, 1));  // likewise
    SkinFontDescription f = ReadSkinFontDescription(lower);
    EXPECT_EQ(f.face, u"");
    EXPECT_EQ(f.height, 10);
    EXPECT_FALSE(f.bold);

    DataNode longName("long");
    // A LOGFONTW face holds 32 characters including the terminator, so 31 of the 40 letters
    // remain.
    longName.SetWString("Name", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");  // 40
    EXPECT_EQ(ReadSkinFontDescription(longName).face, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
}

}  // namespace
