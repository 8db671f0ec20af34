// setup_resources_win32_test.cpp -- the built setup program's icon (each size a PNG image, loaded with its transparency) and manifest, read the way Windows reads them
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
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

// The manifest is stored without its source's indentation and without the
// attributes that only restate a default: the loader's reader must still take
// it and find in it what the program asks for, the way Windows reads it.
class SetupManifest : public ::testing::Test {
protected:
    void SetUp() override {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = VNIS_SETUP_PROGRAM;
        request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }

    std::vector<BYTE> Query(ULONG what) const {
        SIZE_T needed = 0;
        QueryActCtxW(0, context_, nullptr, what, nullptr, 0, &needed);
        std::vector<BYTE> answer(needed);
        if (needed == 0 || !QueryActCtxW(0, context_, nullptr, what, answer.data(), needed, &needed)) answer.clear();
        return answer;
    }

    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(SetupManifest, AsksForTheUsersRightsWithoutUiAccess) {
    std::vector<BYTE> answer = Query(RunlevelInformationInActivationContext);
    ASSERT_GE(answer.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION)) << "error " << GetLastError();
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    std::memcpy(&level, answer.data(), sizeof level);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

// Every control's look and the list and tree views' behaviour depend on it:
// inside the context comctl32.dll is the side-by-side assembly's version 6,
// not the system folder's.
TEST_F(SetupManifest, LoadsCommonControls6) {
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context_, &cookie)) << "error " << GetLastError();
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    DeactivateActCtx(0, cookie);
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    FreeLibrary(controls);
    std::wstring loaded(path);
    for (wchar_t& c : loaded) c = towlower(c);
    EXPECT_NE(loaded.find(L"_microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos) << path;
}

// Windows 7, 8, 8.1 and 10/11: without them Windows gives the program the
// behaviour of older versions (the version it reports, among others).
TEST_F(SetupManifest, DeclaresTheSupportedWindowsVersions) {
    std::vector<BYTE> answer = Query(CompatibilityInformationInActivationContext);
    ASSERT_GE(answer.size(), sizeof(DWORD)) << "error " << GetLastError();
    DWORD count = 0;
    std::memcpy(&count, answer.data(), sizeof count);
    EXPECT_EQ(count, 4u);
    // The element's layout grew with Windows versions: each id is looked
    // for in the answer instead of at an offset.
    static const GUID kSupported[] = {
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},  // 7
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},  // 8
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},  // 8.1
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},  // 10 and 11
    };
    for (const GUID& id : kSupported) {
        SCOPED_TRACE(testing::Message() << std::hex << id.Data1);
        auto at = std::search(answer.begin(), answer.end(), reinterpret_cast<const BYTE*>(&id),
                              reinterpret_cast<const BYTE*>(&id) + sizeof id);
        EXPECT_NE(at, answer.end());
    }
}

// The raw text: the dependency on the common controls as the signing and
// other readers of the file see it.
TEST(SetupManifestText, NamesTheCommonControls6) {
    HMODULE setup = LoadLibraryExW(VNIS_SETUP_PROGRAM, nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(setup, nullptr);
    HRSRC found = FindResourceW(setup, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(setup, found))),
                         SizeofResource(setup, found));
    FreeLibrary(setup);
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
}

}  // namespace
