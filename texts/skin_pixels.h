// skin_pixels.h -- the skin's pure logic: target pixel formats, premultiplied rows, font descriptions
#pragma once

#include <cstdint>

#include "tree/data_tree.h"

// GDI+ pixel format codes: bits per pixel in bits 8-15, properties above.
namespace GdipFormat {
constexpr uint32_t kIndexed = 0x00010000;
constexpr uint32_t kGdi = 0x00020000;  // a DIB section can hold it
constexpr uint32_t kAlpha = 0x00040000;

constexpr uint32_t k1bppIndexed = 0x00030101;
constexpr uint32_t k4bppIndexed = 0x00030402;
constexpr uint32_t k8bppIndexed = 0x00030803;
constexpr uint32_t k16bppGrayScale = 0x00101004;
constexpr uint32_t k16bppRgb555 = 0x00021005;
constexpr uint32_t k16bppRgb565 = 0x00021006;
constexpr uint32_t k16bppArgb1555 = 0x00061007;
constexpr uint32_t k24bppRgb = 0x00021808;
constexpr uint32_t k32bppRgb = 0x00022009;
constexpr uint32_t k32bppArgb = 0x0026200A;
constexpr uint32_t k32bppPargb = 0x000E200B;
constexpr uint32_t k48bppRgb = 0x0010300C;
constexpr uint32_t k64bppArgb = 0x0034400D;
constexpr uint32_t k64bppPargb = 0x001C400E;

inline uint32_t BitsPerPixel(uint32_t format) { return (format >> 8) & 0xFF; }
}  // namespace GdipFormat

// The form a decoded picture is kept in: a DIB section of `format`.
struct SkinPixelFormat {
    uint32_t format = 0;
    uint32_t bitsPerPixel = 0;
    bool hasAlpha = false;  // per-pixel alpha: drawn blended
    bool indexed = false;   // the section needs the source's palette
    bool rgb565 = false;    // a 16-bit section needs the 5-6-5 channel masks
};

// Alpha sources become 32-bit ARGB; what GDI holds stays as it is; anything
// else (16-bit grey, 48-bit RGB) becomes 32-bit RGB. GDI+ converts the rows
// whenever the result differs from the source.
SkinPixelFormat ChooseSkinPixelFormat(uint32_t sourceFormat);

// Bytes of pixel data in one row, and the DWORD-aligned row pitch of a DIB.
uint32_t PixelRowBytes(uint32_t width, uint32_t bitsPerPixel);
uint32_t DibRowPitch(uint32_t width, uint32_t bitsPerPixel);

// 32-bit BGRA rows: colour channels become c * A / 255 (truncated), as
// per-pixel alpha blending expects. Nothing happens for a height of 0 or less.
void PremultiplyBgraRows(uint8_t* bits, uint32_t pitch, uint32_t width, int height);

// 32-bit rows of a picture without alpha: the fourth byte is undefined in
// such formats (a 32-bit BMP stores 0 there), so it is made 255 before the
// rows are premultiplied, which would otherwise turn the picture black.
void MakeBgraRowsOpaque(uint8_t* bits, uint32_t pitch, uint32_t width, int height);

// One child of the skin's "fonts" node. Keys are case-sensitive; a key of
// another type counts as missing.
struct SkinFontDescription {
    VN::WString face;  // at most kMaxFaceLength characters
    int32_t height = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

constexpr size_t kMaxFaceLength = 31;  // LOGFONT's face name holds 32 with the terminator

SkinFontDescription ReadSkinFontDescription(const DataNode& node);
