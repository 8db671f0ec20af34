// skin_pixels.cpp -- the skin's pure logic: target pixel formats, premultiplied rows, font descriptions
#include "texts/skin_pixels.h"

SkinPixelFormat ChooseSkinPixelFormat(uint32_t sourceFormat) {
    SkinPixelFormat choice;
    if (sourceFormat & GdipFormat::kAlpha) {
        choice.format = GdipFormat::k32bppArgb;
        choice.hasAlpha = true;
    } else if (sourceFormat & GdipFormat::kGdi) {
        choice.format = sourceFormat;
    } else {
        choice.format = GdipFormat::k32bppRgb;
    }
    choice.bitsPerPixel = GdipFormat::BitsPerPixel(choice.format);
    choice.indexed = (choice.format & GdipFormat::kIndexed) != 0;
    choice.rgb565 = choice.format == GdipFormat::k16bppRgb565;
    return choice;
}

uint32_t PixelRowBytes(uint32_t width, uint32_t bitsPerPixel) {
    return uint32_t((uint64_t(width) * bitsPerPixel + 7) / 8);
}

uint32_t DibRowPitch(uint32_t width, uint32_t bitsPerPixel) {
    return uint32_t((uint64_t(width) * bitsPerPixel + 31) / 32 * 4);
}

void PremultiplyBgraRows(uint8_t* bits, uint32_t pitch, uint32_t width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bits + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            unsigned a = p[3];
            p[0] = uint8_t(p[0] * a / 255);
            p[1] = uint8_t(p[1] * a / 255);
            p[2] = uint8_t(p[2] * a / 255);
        }
    }
}

void MakeBgraRowsOpaque(uint8_t* bits, uint32_t pitch, uint32_t width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bits + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) p[x * 4 + 3] = 255;
    }
}

SkinFontDescription ReadSkinFontDescription(const DataNode& node) {
    SkinFontDescription font;
    font.face = node.GetWStringRef("Name").substr(0, kMaxFaceLength);
    font.height = node.GetInt("Height", font.height);
    font.bold = node.GetBool("Bold", false);
    font.italic = node.GetBool("Italic", false);
    font.underline = node.GetBool("Underline", false);
    return font;
}
