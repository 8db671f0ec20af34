// setup_icon_win32_test.cpp -- the icon of the built setup program: each size its own PNG image, loaded by Windows with its transparency
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/resources/resource_ids.h"

namespace {

// Alpha of the pixels of an icon's colour image, rows top-down.
std::vector<uint8_t> AlphaOf(HICON icon, int size) {
    std::vector<uint8_t> alpha;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return alpha;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(size * size);
    HDC dc = CreateCompatibleDC(nullptr);
    if (GetDIBits(dc, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS) == size) {
        for (uint32_t pixel : pixels) alpha.push_back(pixel >> 24);
    }
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return alpha;
}

TEST(SetupIcon, EverySizeIsAPngImageThatLoadsWithItsTransparency) {
    HMODULE setup = LoadLibraryExW(VNIS_SETUP_PROGRAM, nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(setup, nullptr) << "cannot open " << VNIS_SETUP_PROGRAM;
    HRSRC group = FindResourceW(setup, MAKEINTRESOURCEW(IDI_SETUP), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(setup, group)));
    ASSERT_NE(directory, nullptr);

    for (int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image = FindResourceW(setup, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(image, nullptr);
        DWORD length = SizeofResource(setup, image);
        auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(setup, image)));
        ASSERT_GT(length, 8u);
        EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0) << "not a PNG image";
        uint32_t width = bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
        EXPECT_EQ(width, static_cast<uint32_t>(size)) << "the directory picked another size";

        // the way the wizard loads it (frame, header, language dialog)
        auto icon = static_cast<HICON>(
            LoadImageW(setup, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        std::vector<uint8_t> alpha = AlphaOf(icon, size);
        DestroyIcon(icon);
        ASSERT_EQ(alpha.size(), static_cast<size_t>(size * size));
        EXPECT_EQ(alpha[0], 0) << "the rounded corner must stay transparent";
        EXPECT_EQ(alpha[size / 2 * size + size / 2], 255) << "the tile must be opaque";
    }
    FreeLibrary(setup);
}

}  // namespace
