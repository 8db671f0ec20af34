// The skin under Wine: pictures decoded by GDI+, fonts, the brush, drawing, unloading.
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "texts/skin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its numbers with the highest byte first, unlike the little-endian BMP and TIFF data
// built further down.
void PutU32Be(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk is length, type, data and CRC. The length counts the data alone, but the CRC covers type
// and data, which is why the start is noted after the length has been written.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    PutU32Be(png, uint32_t(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutU32Be(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A PNG of `rows` (one byte string per row, unfiltered). colorType 2 = RGB,
// 3 = palette (then `palette` holds RGB triples), 6 = RGBA.
Bytes EncodePng(uint32_t width, uint32_t height, int depth, int colorType, const std::vector<Bytes>& rows,
                const Bytes& palette = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    PutU32Be(header, width);
    PutU32Be(header, height);
    // The three zeros select the standard compression and filter methods and no interlacing.
    header.insert(header.end(), {uint8_t(depth), uint8_t(colorType), 0, 0, 0});
    PutChunk(png, "IHDR", header);
    if (!palette.empty()) PutChunk(png, "PLTE", palette);
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), row.begin(), row.end());
    }
    Bytes packed(compressBound(uLong(raw.size())));
    // This goes in as the room available and comes back as the bytes used; the buffer is then cut
    // to it, so that the chunk length matches the real data.
    uLongf packedSize = uLongf(packed.size());
    // A fatal assertion cannot be used in a function that returns a value, so a failure here is
    // recorded and the function goes on.
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())), Z_OK);
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// A 32-bit BMP whose fourth bytes are 0, as most tools write them.
Bytes EncodeBmp32(int32_t width, int32_t height, const std::vector<Bytes>& bgrRowsTopDown) {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    uint32_t pixelBytes = uint32_t(width * height * 4);
    file.bfType = 0x4D42;
    // A 32-bit picture needs no palette, so the pixels follow straight after the two headers, at
    // 14 + 40 = 54.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixelBytes;
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    Bytes bmp(file.bfOffBits);
    std::memcpy(bmp.data(), &file, sizeof file);
    std::memcpy(bmp.data() + sizeof file, &info, sizeof info);
    // A positive height means that the bottom row is stored first, so the top-down input is walked
    // backwards. Four-byte pixels need no row padding.
    for (int32_t y = height - 1; y >= 0; --y) {
        const Bytes& row = bgrRowsTopDown[size_t(y)];
        for (int32_t x = 0; x < width; ++x) bmp.insert(bmp.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0});
    }
    return bmp;
}

void PutU16Le(Bytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// The low half goes first, and PutU16Le drops whatever lies above its 16 bits.
void PutU32Le(Bytes& out, uint32_t v) {
    PutU16Le(out, v);
    PutU16Le(out, v >> 16);
}

// A one-row TIFF of 8-bit RGBA with premultiplied alpha: GDI+ reports it as
// 32-bit PARGB, a format the skin has GDI+ convert.
Bytes EncodePremultipliedTiff(uint32_t width, const Bytes& rgba) {
    // One directory entry, 12 bytes in the file. It is written field by field below, so the layout
    // of this struct in memory does not matter.
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The directory starts at 8 and takes 2 + 11 * 12 + 4 bytes, so the bit depths begin at 146.
    // They are four 16-bit numbers, which puts the pixels at 154. These sums must follow any
    // change in the number of entries.
    const uint32_t entryCount = 11, bitsOffset = 8 + 2 + entryCount * 12 + 4, dataOffset = bitsOffset + 8;
    // TIFF wants the entries in ascending tag order. A value of up to 4 bytes sits in the entry
    // itself; the four depths of tag 258 take 8 bytes, so that entry holds their offset instead.
    const Entry entries[entryCount] = {
        {256, 3, 1, width},  {257, 3, 1, 1},          {258, 3, 4, bitsOffset}, {259, 3, 1, 1},
        {262, 3, 1, 2},      {273, 4, 1, dataOffset}, {277, 3, 1, 4},          {278, 3, 1, 1},
        {279, 4, 1, uint32_t(rgba.size())}, {284, 3, 1, 1}, {338, 3, 1, 1},  // extra sample: associated alpha
    };
    Bytes tiff = {'I', 'I', 42, 0};
    PutU32Le(tiff, 8);
    PutU16Le(tiff, entryCount);
    for (const Entry& e : entries) {
        PutU16Le(tiff, e.tag);
        PutU16Le(tiff, e.type);
        PutU32Le(tiff, e.count);
        PutU32Le(tiff, e.value);
    }
    // A zero offset ends the chain of directories.
    PutU32Le(tiff, 0);
    for (int i = 0; i < 4; ++i) PutU16Le(tiff, 8);
    tiff.insert(tiff.end(), rgba.begin(), rgba.end());
    return tiff;
}

void AddBlob(DataNode& node, const char* key, const Bytes& bytes) {
    node.SetValue(DataValue::MakeBlob(key, bytes.data(), uint32_t(bytes.size())));
}

// The key of the face is a parameter so that a caller can misspell it: MakeFullSkin uses "name" to
// get a font whose face is not found.
void AddFont(DataNode& fonts, const char* name, const char* faceKey, const VN::WString& face, int height,
             bool bold, bool italic = false, bool underline = false) {
    DataNode* font = fonts.FindChild(name, true);
    font->SetWString(faceKey, face);
    font->SetValue(DataValue::MakeWord("Height", DataType::Int, uint32_t(height)));
    font->SetValue(DataValue::MakeWord("Bold", DataType::Bool, bold));
    font->SetValue(DataValue::MakeWord("Italic", DataType::Bool, italic));
    font->SetValue(DataValue::MakeWord("Underline", DataType::Bool, underline));
}

const VN::WString kFace40 = u"Abcdefghij Klmnopqrst Uvwxyzabcd Efghijk";
// The longest face name that fits a LOGFONTW beside its terminator.
const VN::WString kFace31 = kFace40.substr(0, 31);

// RGB 3x2: distinct colours in every pixel.
const std::vector<Bytes> kRgbRows = {{255, 0, 0, 0, 255, 0, 0, 0, 255},
                                     {10, 20, 30, 40, 50, 60, 70, 80, 90}};
// RGBA 2x2: half, opaque, transparent, nearly transparent.
const std::vector<Bytes> kRgbaRows = {{200, 100, 50, 128, 10, 20, 30, 255},
                                      {200, 100, 50, 0, 255, 255, 255, 1}};

// A node that is switched off is still built with all its contents, but under a name the skin does
// not look for.
struct SkinNodes {
    bool images = true, fonts = true, colors = true;
};

// Builds one tree with usable entries beside ones the loader must pass over, so most tests can
// share it. The names and sizes used here are repeated in the expectations of those tests.
DataNode MakeFullSkin(SkinNodes nodes = {}) {
    DataNode root("Root");
    DataNode* images = root.FindChild(nodes.images ? "images" : "pictures", true);
    AddBlob(*images, "rgb", EncodePng(3, 2, 8, 2, kRgbRows));
    AddBlob(*images, "rgba", EncodePng(2, 2, 8, 6, kRgbaRows));
    // The pixels are palette indices: the first picks the third colour, 200, 150, 100, and the
    // second picks 1, 2, 3.
    AddBlob(*images, "pal", EncodePng(2, 1, 8, 3, {{2, 0}}, {1, 2, 3, 4, 5, 6, 200, 150, 100}));
    // The first pixel is the half transparent 200, 100, 50 with its colours already multiplied by
    // 128 / 255.
    AddBlob(*images, "pargb", EncodePremultipliedTiff(2, {100, 50, 25, 128, 10, 20, 30, 255}));
    AddBlob(*images, "bmp32", EncodeBmp32(2, 1, {{30, 20, 10, 60, 50, 40}}));
    images->SetWString("note", u"not a picture");
    Bytes broken = EncodePng(2, 2, 8, 6, kRgbaRows);
    // Half a PNG still has a valid signature, so this fails later in decoding than "garbage",
    // which has none.
    broken.resize(broken.size() / 2);
    AddBlob(*images, "broken", broken);
    AddBlob(*images, "garbage", {1, 2, 3, 4, 5});
    AddBlob(*images, "empty", {});

    DataNode* fonts = root.FindChild(nodes.fonts ? "fonts" : "typefaces", true);
    // A font is a child node; a value placed directly on the node must not turn into one.
    fonts->SetWString("stray", u"values of the fonts node are no fonts");
    AddFont(*fonts, "welcome", "Name", u"Arial", 18, true);
    AddFont(*fonts, "long", "Name", kFace40, 14, false, true, true);
    AddFont(*fonts, "update", "name", u"Arial", 16, true);

    DataNode* colors = root.FindChild(nodes.colors ? "colors" : "colours", true);
    colors->SetValue(DataValue::MakeWord("button0", DataType::Color, 0xDFDFDF));
    // Same node but an Int instead of a Color, so it must not be found as a colour.
    colors->SetValue(DataValue::MakeWord("plain", DataType::Int, 0x123456));
    return root;
}

// Bytes B, G, R, A of pixel x, y (y from the top) of a bottom-up section.
const uint8_t* PixelOf(const SkinImage& image, int x, int y) {
    auto* bits = static_cast<const uint8_t*>(image.bits);
    // In a section of height 2 the top row, y = 0, is the second one in memory. The division
    // assumes whole bytes per pixel, so this serves 8-bit pictures and deeper, not 1-bit or 4-bit
    // ones.
    return bits + size_t(image.height - 1 - y) * size_t(image.pitch) + size_t(x) * size_t(image.bitsPerPixel / 8);
}

LOGFONTW FontInfo(HFONT font) {
    LOGFONTW lf{};
    // For a null or deleted font GetObjectW returns 0, so this check also reports a font that was
    // not found.
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), int(sizeof lf));
    return lf;
}

// A top-down 32-bit canvas filled with one colour, for reading back drawing.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, which lets At() index rows directly.
        // At 32 bits a row has no padding, so the width is enough to step from row to row.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // The previous bitmap is kept because the destructor has to select it back.
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all = {0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a device context, so it is swapped
        // out first and the context goes last.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // Red, green, blue of a pixel as a COLORREF.
    COLORREF At(int x, int y) const {
        // GDI may still hold drawing calls in a batch, so they are flushed before the memory is
        // read directly.
        GdiFlush();
        const uint8_t* p = bits_ + (size_t(y) * width_ + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }

private:
    int width_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    // This memory belongs to the section and goes away with bitmap_.
    uint8_t* bits_ = nullptr;
};

// Blended colours may be off by one in each channel, depending on how the blend rounds. Copied
// pixels are compared exactly instead.
void ExpectNear(COLORREF actual, COLORREF expected) {
    EXPECT_NEAR(GetRValue(actual), GetRValue(expected), 1) << std::hex << actual << " vs " << expected;
    EXPECT_NEAR(GetGValue(actual), GetGValue(expected), 1) << std::hex << actual << " vs " << expected;
    EXPECT_NEAR(GetBValue(actual), GetBValue(expected), 1) << std::hex << actual << " vs " << expected;
}

// The skin is shared state behind free functions, so it is reset on both sides of each test;
// otherwise pictures, fonts or the brush would carry over to the next one.
class Skin : public ::testing::Test {
protected:
    void SetUp() override { ResetSkin(); }
    void TearDown() override { ResetSkin(); }
};

TEST_F(Skin, PicturesDecodeIntoSectionsOfTheChosenFormat) {
    DataNode root = MakeFullSkin();
    LoadSkin(&root);

    struct Case {
        const char* name;
        int width, height, bitsPerPixel;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"rgb", 3, 2, 24, false},  {"rgba", 2, 2, 32, true},   {"pal", 2, 1, 8, false},
        {"pargb", 2, 1, 32, true}, {"bmp32", 2, 1, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkinImage* image = FindSkinImage(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->bitmap, nullptr);
        EXPECT_NE(image->bits, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(image->hasAlpha, c.hasAlpha);
        // Rows are rounded up to 32 bits: "rgb" has 3 * 24 = 72 bits, which makes 3 units and a
        // pitch of 12.
        EXPECT_EQ(image->pitch, (c.width * c.bitsPerPixel + 31) / 32 * 4);
        DIBSECTION section{};
        // GetObjectW fills a whole DIBSECTION only for a bitmap made as a section; for an ordinary
        // one it returns the smaller size of a BITMAP.
        ASSERT_EQ(GetObjectW(image->bitmap, sizeof section, &section), int(sizeof section));
        EXPECT_GT(section.dsBmih.biHeight, 0);  // bottom-up
        EXPECT_EQ(section.dsBm.bmBits, image->bits);
    }
    // In turn: a string value, a truncated file, bytes that are no picture, a blob of no bytes,
    // and a name in the wrong case. One bad entry must not keep the good ones from loading.
    for (const char* skipped : {"note", "broken", "garbage", "empty", "RGB"}) {
        EXPECT_EQ(FindSkinImage(skipped), nullptr) << skipped;
    }
}

TEST_F(Skin, PixelsArriveRowByRowAndPremultiplied) {
    DataNode root = MakeFullSkin();
    LoadSkin(&root);

    const SkinImage* rgb = FindSkinImage("rgb");
    ASSERT_NE(rgb, nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = PixelOf(*rgb, x, y);
            // The source rows are in RGB order and the section in BGR, hence the swapped indices
            // below.
            const uint8_t* want = &kRgbRows[y][x * 3];
            EXPECT_EQ((Bytes{p[2], p[1], p[0]}), (Bytes{want[0], want[1], want[2]})) << x << "," << y;
        }
    }

    const SkinImage* rgba = FindSkinImage("rgba");
    ASSERT_NE(rgba, nullptr);
    struct Want {
        int x, y;
        Bytes bgra;
    };
    // The first pixel is 200, 100, 50 at alpha 128, which gives 100, 50, 25, stored as 25, 50,
    // 100. At alpha 0 the colour is gone altogether, and 255 at alpha 1 becomes 1.
    const Want wants[] = {
        {0, 0, {25, 50, 100, 128}}, {1, 0, {30, 20, 10, 255}}, {0, 1, {0, 0, 0, 0}}, {1, 1, {1, 1, 1, 1}}};
    for (const Want& w : wants) {
        const uint8_t* p = PixelOf(*rgba, w.x, w.y);
        EXPECT_EQ(Bytes(p, p + 4), w.bgra) << w.x << "," << w.y;
    }

    // Converted by GDI+ from premultiplied form, premultiplied again.
    const SkinImage* pargb = FindSkinImage("pargb");
    ASSERT_NE(pargb, nullptr);
    const uint8_t* c = PixelOf(*pargb, 0, 0);
    // The way through straight colour can lose a step: 100 * 255 / 128 gives 199, and 199 * 128 /
    // 255 is cut to 99. At alpha 255, as in the second pixel, nothing is lost.
    EXPECT_NEAR(c[0], 25, 1);
    EXPECT_NEAR(c[1], 50, 1);
    EXPECT_NEAR(c[2], 100, 1);
    EXPECT_EQ(c[3], 128);
    EXPECT_EQ(Bytes(PixelOf(*pargb, 1, 0), PixelOf(*pargb, 1, 0) + 4), (Bytes{30, 20, 10, 255}));

    // The fourth byte of a 32-bit BMP is undefined (0 here): made opaque, so
    // premultiplying keeps the colour.
    const SkinImage* bmp = FindSkinImage("bmp32");
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(Bytes(PixelOf(*bmp, 1, 0), PixelOf(*bmp, 1, 0) + 4), (Bytes{60, 50, 40, 255}));
}

TEST_F(Skin, PaletteIsCopiedIntoTheSection) {
    DataNode root = MakeFullSkin();
    LoadSkin(&root);
    const SkinImage* pal = FindSkinImage("pal");
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(PixelOf(*pal, 0, 0)[0], 2);
    EXPECT_EQ(PixelOf(*pal, 1, 0)[0], 0);

    // The section's bytes are only indices, so drawing is what shows whether the colours came
    // along and in the right order.
    Canvas canvas(2, 1, RGB(0, 0, 0));
    DrawSkinImage(pal, canvas.Dc(), 0, 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(200, 150, 100));
    EXPECT_EQ(canvas.At(1, 0), RGB(1, 2, 3));
}

TEST_F(Skin, DrawingCopiesOpaquePicturesAndBlendsAlphaOnes) {
    DataNode root = MakeFullSkin();
    LoadSkin(&root);
    const COLORREF back = RGB(0x40, 0x80, 0xC0);
    Canvas canvas(8, 6, back);

    // The picture covers x 1 to 3 and y 1 to 2; the three background checks below look just
    // outside it.
    DrawSkinImage(FindSkinImage("rgb"), canvas.Dc(), 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* want = &kRgbRows[y][x * 3];
            EXPECT_EQ(canvas.At(1 + x, 1 + y), RGB(want[0], want[1], want[2])) << x << "," << y;
        }
    EXPECT_EQ(canvas.At(0, 0), back);
    EXPECT_EQ(canvas.At(4, 1), back);
    EXPECT_EQ(canvas.At(1, 3), back);

    // This one covers x 5 to 6 and y 3 to 4. For red in its first pixel, the source gives 100 and
    // the background 64 * 127 / 255 = 31, together 131.
    DrawSkinImage(FindSkinImage("rgba"), canvas.Dc(), 5, 3);
    // premultiplied source + background * (255 - A) / 255
    ExpectNear(canvas.At(5, 3), RGB(100 + 0x40 * 127 / 255, 50 + 0x80 * 127 / 255, 25 + 0xC0 * 127 / 255));
    EXPECT_EQ(canvas.At(6, 3), RGB(10, 20, 30));
    // A transparent pixel leaves the background as it was; a plain copy would have made it black.
    EXPECT_EQ(canvas.At(5, 4), back);
    ExpectNear(canvas.At(6, 4), RGB(1 + 0x40 * 254 / 255, 1 + 0x80 * 254 / 255, 1 + 0xC0 * 254 / 255));
    EXPECT_EQ(canvas.At(7, 3), back);

    // The 32-bit picture without alpha is copied, not blackened.
    DrawSkinImage(FindSkinImage("bmp32"), canvas.Dc(), 0, 5);
    EXPECT_EQ(canvas.At(0, 5), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(1, 5), RGB(40, 50, 60));

    // No picture means nothing is drawn, so the result of a lookup can be passed on without a
    // check.
    DrawSkinImage(nullptr, canvas.Dc(), 0, 0);
    EXPECT_EQ(canvas.At(0, 0), back);
}

TEST_F(Skin, FontsAreCreatedAsDescribed) {
    DataNode root = MakeFullSkin();
    LoadSkin(&root);

    LOGFONTW welcome = FontInfo(FindSkinFont("welcome"));
    EXPECT_EQ(welcome.lfHeight, 18);
    EXPECT_EQ(welcome.lfWidth, 0);
    EXPECT_EQ(welcome.lfWeight, FW_BOLD);
    EXPECT_FALSE(welcome.lfItalic);
    EXPECT_FALSE(welcome.lfUnderline);
    EXPECT_EQ(welcome.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(welcome.lfPitchAndFamily, FF_SWISS | DEFAULT_PITCH);
    EXPECT_EQ(VN::FromWide(welcome.lfFaceName), u"Arial");

    LOGFONTW cut = FontInfo(FindSkinFont("long"));
    EXPECT_EQ(cut.lfHeight, 14);
    // A font that is not bold gets FW_DONTCARE, not FW_NORMAL.
    EXPECT_EQ(cut.lfWeight, FW_DONTCARE);
    EXPECT_TRUE(cut.lfItalic);
    EXPECT_TRUE(cut.lfUnderline);
    EXPECT_EQ(VN::FromWide(cut.lfFaceName), kFace31);

    LOGFONTW update = FontInfo(FindSkinFont("update"));
    EXPECT_EQ(update.lfHeight, 16);
    EXPECT_EQ(update.lfWeight, FW_BOLD);
    // The unread face leaves the name empty, but the font is still created with its height and
    // weight.
    EXPECT_EQ(VN::FromWide(update.lfFaceName), u"");

    EXPECT_EQ(FindSkinFont("stray"), nullptr);
    EXPECT_EQ(FindSkinFont("Welcome"), nullptr);

    uint32_t color = 0;
    EXPECT_TRUE(FindSkinColor("button0", color));
    EXPECT_EQ(color, 0xDFDFDFu);
    EXPECT_FALSE(FindSkinColor("plain", color));
}

// A name may stand for a picture, a font and a colour at once; each lookup
// finds only its own kind.
TEST_F(Skin, NamesOfOneKindAreNoneOfTheOthers) {
    DataNode root("Root");
    AddBlob(*root.FindChild("images", true), "header", EncodePng(1, 1, 8, 2, {{9, 8, 7}}));
    AddFont(*root.FindChild("fonts", true), "header", "Name", u"Arial", 12, false);
    DataNode* colors = root.FindChild("colors", true);
    colors->SetValue(DataValue::MakeWord("header", DataType::Color, 0x010203));
    colors->SetValue(DataValue::MakeWord("accent", DataType::Color, 0x040506));
    // Asking for "fonts" again has to return the node made above, so that it holds both fonts.
    AddFont(*root.FindChild("fonts", true), "title", "Name", u"Arial", 20, true);
    LoadSkin(&root);

    uint32_t color = 0;
    ASSERT_NE(FindSkinImage("header"), nullptr);
    EXPECT_EQ(FindSkinImage("header")->width, 1);
    EXPECT_EQ(FontInfo(FindSkinFont("header")).lfHeight, 12);
    EXPECT_TRUE(FindSkinColor("header", color));
    EXPECT_EQ(color, 0x010203u);

    EXPECT_EQ(FindSkinImage("accent"), nullptr);
    EXPECT_EQ(FindSkinFont("accent"), nullptr);
    EXPECT_TRUE(FindSkinColor("accent", color));
    EXPECT_EQ(color, 0x040506u);

    // "title" is only a font and "accent" above only a colour, so the other lookups must come back
    // empty.
    EXPECT_EQ(FindSkinImage("title"), nullptr);
    EXPECT_NE(FindSkinFont("title"), nullptr);
    EXPECT_FALSE(FindSkinColor("title", color));
}

// The brush is made even without a tree. After that the order is pictures, fonts, colours, and a
// missing node ends the reading, so a skin without pictures has no fonts or colours either.
TEST_F(Skin, EachNodeIsReadOnlyWhenTheOneBeforeExists) {
    LoadSkin(nullptr);
    EXPECT_NE(GetSkinBrush(), nullptr);
    EXPECT_EQ(FindSkinImage("rgb"), nullptr);
    // Loading adds to what is already there, so without a reset between the steps earlier entries
    // could satisfy the later checks or break them.
    ResetSkin();

    DataNode noImages = MakeFullSkin({.images = false});
    LoadSkin(&noImages);
    uint32_t color = 0;
    EXPECT_NE(GetSkinBrush(), nullptr);
    EXPECT_EQ(FindSkinFont("welcome"), nullptr);
    EXPECT_FALSE(FindSkinColor("button0", color));
    ResetSkin();

    DataNode noFonts = MakeFullSkin({.fonts = false});
    LoadSkin(&noFonts);
    EXPECT_NE(FindSkinImage("rgb"), nullptr);
    EXPECT_EQ(FindSkinFont("welcome"), nullptr);
    EXPECT_FALSE(FindSkinColor("button0", color));
    ResetSkin();

    DataNode noColors = MakeFullSkin({.colors = false});
    LoadSkin(&noColors);
    EXPECT_NE(FindSkinFont("welcome"), nullptr);
    EXPECT_FALSE(FindSkinColor("button0", color));
}

TEST_F(Skin, UnloadReleasesPicturesAndFontsButKeepsTheBrush) {
    UnloadSkin();  // nothing loaded: nothing happens
    DataNode root = MakeFullSkin();
    LoadSkin(&root);
    HBRUSH brush = GetSkinBrush();
    // The handles are saved now because the lookups will not return them once the skin is
    // unloaded.
    HBITMAP bitmap = FindSkinImage("rgb")->bitmap;
    HFONT font = FindSkinFont("welcome");
    ASSERT_NE(font, nullptr);

    UnloadSkin();
    EXPECT_EQ(FindSkinImage("rgb"), nullptr);
    EXPECT_EQ(FindSkinFont("welcome"), nullptr);
    // GetObjectType returns 0 for a handle that no longer exists, which shows that the objects
    // were deleted and not merely dropped from the lookup.
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);
    uint32_t color = 0;
    EXPECT_TRUE(FindSkinColor("button0", color));  // the colours stay
    EXPECT_EQ(color, 0xDFDFDFu);
    EXPECT_EQ(GetSkinBrush(), brush);
    LOGBRUSH info{};
    // Reading the brush back proves that it is still alive; an equal handle value alone would not.
    ASSERT_EQ(GetObjectW(brush, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(info.lbColor, RGB(255, 255, 255));
    UnloadSkin();
    EXPECT_EQ(GetSkinBrush(), brush);
}

// A second load merges into the first: equal names are replaced, other entries stay, and the brush
// is not made anew.
TEST_F(Skin, ASecondLoadReplacesEntriesOfTheSameName) {
    DataNode first = MakeFullSkin();
    LoadSkin(&first);
    HBRUSH brush = GetSkinBrush();
    HBITMAP oldBitmap = FindSkinImage("rgb")->bitmap;
    HFONT oldFont = FindSkinFont("welcome");

    DataNode second("Root");
    AddBlob(*second.FindChild("images", true), "rgb", EncodePng(1, 1, 8, 2, {{9, 8, 7}}));
    AddFont(*second.FindChild("fonts", true), "welcome", "Name", u"Arial", 30, false);
    LoadSkin(&second);

    EXPECT_EQ(GetSkinBrush(), brush);
    EXPECT_EQ(FindSkinImage("rgb")->width, 1);
    EXPECT_EQ(FontInfo(FindSkinFont("welcome")).lfHeight, 30);
    // Replacing an entry must also delete its old GDI object, or each reload would leak handles.
    EXPECT_EQ(GetObjectType(oldBitmap), 0u);
    EXPECT_EQ(GetObjectType(oldFont), 0u);
    // "rgba" is absent from the second tree and so survives from the first.
    EXPECT_NE(FindSkinImage("rgba"), nullptr);
}

}  // namespace
