// skin_win32.cpp -- the skin on Win32: pictures decoded by GDI+ into DIB sections, fonts, brush, drawing
#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "texts/skin.h"
#include "texts/skin_pixels.h"
#include "texts/sorted_table.h"
#include "tree/system_library.h"

namespace {

// The few GDI+ flat-API types and entry points the skin needs, declared here
// because gdiplus.dll is loaded at run time (see LoadGdiplus).
namespace gp {

struct Image;  // GpImage and GpBitmap alike

constexpr int kOk = 0;
constexpr UINT kLockRead = 1;

struct StartupInput {
    UINT32 version = 1;
    void* debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};

struct Rect {
    INT x, y, width, height;
};

struct BitmapData {
    UINT width;
    UINT height;
    INT stride;
    INT pixelFormat;
    void* scan0;
    UINT_PTR reserved;
};

struct Palette {
    UINT flags;
    UINT count;
    UINT entries[256];  // ARGB, laid out in memory as an RGBQUAD
};

// Nothing but entry points, in the order of kEntryNames: LoadGdiplus fills
// it as an array.
struct Api {
    int(WINAPI* Startup)(ULONG_PTR*, const StartupInput*, void*);
    int(WINAPI* CreateBitmapFromStream)(IStream*, Image**);
    int(WINAPI* GetImageWidth)(Image*, UINT*);
    int(WINAPI* GetImageHeight)(Image*, UINT*);
    int(WINAPI* GetImagePixelFormat)(Image*, INT*);
    int(WINAPI* GetImagePaletteSize)(Image*, INT*);
    int(WINAPI* GetImagePalette)(Image*, Palette*, INT);
    int(WINAPI* BitmapLockBits)(Image*, const Rect*, UINT, INT, BitmapData*);
    int(WINAPI* BitmapUnlockBits)(Image*, BitmapData*);
    int(WINAPI* DisposeImage)(Image*);
};

// One text, no table of addresses: the names cost no relocations.
constexpr char kEntryNames[] =
    "GdiplusStartup\0GdipCreateBitmapFromStream\0GdipGetImageWidth\0GdipGetImageHeight\0"
    "GdipGetImagePixelFormat\0GdipGetImagePaletteSize\0GdipGetImagePalette\0GdipBitmapLockBits\0"
    "GdipBitmapUnlockBits\0GdipDisposeImage\0";
constexpr size_t kEntryCount = sizeof(Api) / sizeof(FARPROC);
static_assert(sizeof(Api) == kEntryCount * sizeof(FARPROC), "Api holds entry points only");

}  // namespace gp

bool LoadGdiplus(gp::Api& api) {
    // not a static import: a gdiplus.dll planted beside the setup would be
    // loaded by the loader before any search restriction applies
    HMODULE module = LoadSystemLibrary(L"gdiplus.dll");
    if (!module) return false;
    FARPROC entries[gp::kEntryCount];
    const char* name = gp::kEntryNames;
    for (FARPROC& entry : entries) {
        entry = GetProcAddress(module, name);
        if (!entry) return false;
        name += std::strlen(name) + 1;
    }
    std::memcpy(&api, entries, sizeof entries);
    ULONG_PTR token = 0;
    gp::StartupInput input;
    return api.Startup(&token, &input, nullptr) == gp::kOk;
}

// Started once per process on first use; its shutdown belongs to process
// tear-down. Null when GDI+ cannot be had: no picture then decodes. Only
// LoadSkin gets here, on the user-interface thread before any worker runs,
// so the first use needs no thread-safe guard.
const gp::Api* Gdiplus() {
    enum class Start { NotTried, Started, Failed };
    static gp::Api api;
    static Start start = Start::NotTried;
    if (start == Start::NotTried) start = LoadGdiplus(api) ? Start::Started : Start::Failed;
    return start == Start::Started ? &api : nullptr;
}

// What the skin has under one name: a picture, a font and a colour, each
// of them or none ("header" names a picture and a font). One table for the
// three kinds instantiates one table's code.
struct SkinEntry {
    SkinImage image;  // no bitmap: no picture of this name
    HFONT font = nullptr;
    uint32_t color = 0;
    bool hasColor = false;
};

struct SkinState {
    SortedTable<VN::String, SkinEntry> entries;
    HBRUSH brush = nullptr;
    bool loaded = false;

    void ReleaseImagesAndFonts() {
        for (auto& entry : entries) {
            SkinEntry& named = entry.value;
            if (named.image.bitmap) DeleteObject(named.image.bitmap);
            if (named.font) DeleteObject(named.font);
            named.image = SkinImage();
            named.font = nullptr;
        }
    }
    ~SkinState() {
        ReleaseImagesAndFonts();
        if (brush) DeleteObject(brush);
    }
};

// Made before main: a function-local static would bring the runtime's
// thread-safe guard, and with it the exception runtime.
SkinState theSkin;

SkinState& Skin() { return theSkin; }

// The blob's bytes in a stream GDI+ can read; its own position is left alone.
IStream* CopyToMemoryStream(const VN::MemoryStream& blob) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) return nullptr;
    ULARGE_INTEGER size;
    size.QuadPart = blob.Size();
    ULONG written = 0;
    LARGE_INTEGER start{};
    if (blob.Size() == 0 || FAILED(stream->SetSize(size)) ||
        FAILED(stream->Write(blob.GetBuffer(), blob.Size(), &written)) || written != blob.Size() ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        stream->Release();
        return nullptr;
    }
    return stream;
}

struct SectionInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];  // the palette, or the three channel masks of 5-6-5
};

bool CopyPalette(const gp::Api& api, gp::Image* source, SectionInfo& info) {
    INT size = 0;
    gp::Palette palette;
    if (api.GetImagePaletteSize(source, &size) != gp::kOk || size < INT(2 * sizeof(UINT)) ||
        size > INT(sizeof palette) || api.GetImagePalette(source, &palette, size) != gp::kOk)
        return false;
    UINT count = palette.count < 256 ? palette.count : 256;
    for (UINT i = 0; i < count; ++i) {
        std::memcpy(&info.colors[i], &palette.entries[i], sizeof(RGBQUAD));
        info.colors[i].rgbReserved = 0;
    }
    return true;
}

// GDI+ hands out the rows in the section's format, converting when the
// source's differs. Converting this way rather than by drawing keeps a
// picture's stored DPI from scaling it, and Wine's drawing does not take
// premultiplied sources apart again while its conversion does.
bool CopyRows(const gp::Api& api, gp::Image* source, const SkinPixelFormat& format, SkinImage& image) {
    gp::Rect rect{0, 0, image.width, image.height};
    gp::BitmapData data{};
    if (api.BitmapLockBits(source, &rect, gp::kLockRead, INT(format.format), &data) != gp::kOk)
        return false;
    uint32_t rowBytes = PixelRowBytes(uint32_t(image.width), format.bitsPerPixel);
    auto* target = static_cast<uint8_t*>(image.bits);
    auto* from = static_cast<const uint8_t*>(data.scan0);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(target + size_t(image.height - 1 - y) * size_t(image.pitch),
                    from + intptr_t(y) * data.stride, rowBytes);
    }
    api.BitmapUnlockBits(source, &data);
    return true;
}

// Larger pictures than this are no wizard artwork; the limit also keeps the
// section's size far from overflowing.
constexpr UINT kMaxSide = 16384;

bool MakeSection(const gp::Api& api, gp::Image* source, SkinImage& image) {
    UINT width = 0, height = 0;
    INT sourceFormat = 0;
    if (api.GetImageWidth(source, &width) != gp::kOk || api.GetImageHeight(source, &height) != gp::kOk ||
        api.GetImagePixelFormat(source, &sourceFormat) != gp::kOk)
        return false;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;

    SkinPixelFormat format = ChooseSkinPixelFormat(uint32_t(sourceFormat));
    SectionInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = LONG(width);
    info.header.biHeight = LONG(height);  // positive: rows bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(format.bitsPerPixel);
    info.header.biCompression = BI_RGB;
    if (format.indexed && !CopyPalette(api, source, info)) return false;
    if (format.rgb565) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        info.header.biCompression = BI_BITFIELDS;
        std::memcpy(info.colors, masks, sizeof masks);
    }

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    image.bitmap = bitmap;
    image.width = int(width);
    image.height = int(height);
    image.bitsPerPixel = int(format.bitsPerPixel);
    image.pitch = int(DibRowPitch(width, format.bitsPerPixel));
    image.bits = bits;
    image.hasAlpha = format.hasAlpha;

    if (!CopyRows(api, source, format, image)) {
        DeleteObject(bitmap);
        return false;
    }
    if (image.bitsPerPixel == 32) {
        auto* rows = static_cast<uint8_t*>(bits);
        if (!image.hasAlpha) MakeBgraRowsOpaque(rows, uint32_t(image.pitch), width, image.height);
        PremultiplyBgraRows(rows, uint32_t(image.pitch), width, image.height);
    }
    return true;
}

bool DecodeSkinImage(const VN::MemoryStream& blob, SkinImage& image) {
    const gp::Api* api = Gdiplus();
    if (!api) return false;
    IStream* stream = CopyToMemoryStream(blob);
    if (!stream) return false;
    gp::Image* source = nullptr;
    bool ok = api->CreateBitmapFromStream(stream, &source) == gp::kOk && source;
    if (ok) {
        ok = MakeSection(*api, source, image);
        api->DisposeImage(source);
    }
    stream->Release();
    return ok;
}

HFONT CreateSkinFont(const SkinFontDescription& font) {
    return CreateFontW(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_DONTCARE, font.italic, font.underline,
                       FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, VN::WidePtr(font.face));
}

// A second load replaces entries of the same name; the replaced objects are
// deleted rather than leaked.
void LoadImages(const DataNode& node, SkinState& skin) {
    for (const auto& value : node.Values()) {
        const VN::MemoryStream* blob = value->Is(DataType::Blob) ? value->Blob() : nullptr;
        SkinImage image;
        if (!blob || !DecodeSkinImage(*blob, image)) continue;
        SkinImage& slot = skin.entries[value->Key()].image;
        if (slot.bitmap) DeleteObject(slot.bitmap);
        slot = image;
    }
}

void LoadFonts(const DataNode& node, SkinState& skin) {
    for (const auto& child : node.Children()) {
        HFONT font = CreateSkinFont(ReadSkinFontDescription(*child));
        if (!font) continue;
        HFONT& slot = skin.entries[child->Name()].font;
        if (slot) DeleteObject(slot);
        slot = font;
    }
}

void LoadColors(const DataNode& node, SkinState& skin) {
    for (const auto& value : node.Values()) {
        if (!value->Is(DataType::Color)) continue;
        SkinEntry& named = skin.entries[value->Key()];
        named.color = value->Word();
        named.hasColor = true;
    }
}

}  // namespace

void LoadSkin(const DataNode* tree) {
    SkinState& skin = Skin();
    skin.loaded = true;
    if (!skin.brush) skin.brush = CreateSolidBrush(RGB(255, 255, 255));
    if (!tree) return;
    // Each node is read only when the one before it exists: a skin without
    // pictures has no fonts or colours either.
    const DataNode* images = tree->FindChild("images");
    if (!images) return;
    LoadImages(*images, skin);
    const DataNode* fonts = tree->FindChild("fonts");
    if (!fonts) return;
    LoadFonts(*fonts, skin);
    const DataNode* colors = tree->FindChild("colors");
    if (!colors) return;
    LoadColors(*colors, skin);
}

void UnloadSkin() {
    SkinState& skin = Skin();
    if (!skin.loaded) return;
    skin.loaded = false;
    skin.ReleaseImagesAndFonts();
}

const SkinImage* FindSkinImage(std::string_view name) {
    const SkinEntry* found = Skin().entries.Find(name);
    return found && found->image.bitmap ? &found->image : nullptr;
}

HFONT FindSkinFont(std::string_view name) {
    const SkinEntry* found = Skin().entries.Find(name);
    return found ? found->font : nullptr;
}

bool FindSkinColor(std::string_view name, uint32_t& color) {
    const SkinEntry* found = Skin().entries.Find(name);
    if (!found || !found->hasColor) return false;
    color = found->color;
    return true;
}

HBRUSH GetSkinBrush() { return Skin().brush; }

void DrawSkinImage(const SkinImage* image, HDC dc, int x, int y) {
    if (!image || !image->bitmap || !dc) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ previous = SelectObject(memory, image->bitmap);
    int w = image->width, h = image->height;
    if (image->hasAlpha) {
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, x, y, w, h, memory, 0, 0, w, h, blend);
    } else {
        StretchBlt(dc, x, y, w, h, memory, 0, 0, w, h, SRCCOPY);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void ResetSkin() {
    SkinState& skin = Skin();
    skin.ReleaseImagesAndFonts();
    skin.entries.clear();
    if (skin.brush) DeleteObject(skin.brush);
    skin.brush = nullptr;
    skin.loaded = false;
}
