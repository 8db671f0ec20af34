// setup_resources_win32_test.cpp -- the built setup program's icon (each size a PNG image, loaded with its transparency) and manifest, read the way Windows reads them
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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

// The manifest is stored without its source's indentation: the loader's
// reader must still take it, and it must still ask for the user's rights and
// the version 6 common controls.
TEST(SetupManifest, MakesAnActivationContextAndAsksForUserRightsAndCommonControls6) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = VNIS_SETUP_PROGRAM;
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    ReleaseActCtx(context);

    HMODULE setup = LoadLibraryExW(VNIS_SETUP_PROGRAM, nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(setup, nullptr);
    HRSRC found = FindResourceW(setup, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(setup, found))),
                         SizeofResource(setup, found));
    FreeLibrary(setup);
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
    EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
}

}  // namespace
