// System libraries come from System32 whether or not the library search
// could be restricted, never from beside the program. A planted
// RICHED20.DLL lies beside this test program (the build puts it there).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tree/system_library.h"

namespace {

std::wstring FolderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.rfind(L'\\'));
}

std::wstring SystemFolder() {
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    return std::wstring(path, n);
}

TEST(SystemLibrary, APlantedLibraryBesideTheProgramIsNotLoaded) {
    std::wstring marker = FolderOf(nullptr) + L"\\planted-library-loaded.txt";
    DeleteFileW(marker.c_str());
    // Wine prefers its own riched20 whatever the search order; told to
    // prefer a native one, it loads the planted file wherever a name is
    // searched beside the program.
    HKEY overrides;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &overrides, nullptr),
              ERROR_SUCCESS);
    const wchar_t native[] = L"native,builtin";
    RegSetValueExW(overrides, L"riched20", 0, REG_SZ, reinterpret_cast<const BYTE*>(native), sizeof(native));
    RegCloseKey(overrides);

    // first as on a Windows without SetDefaultDllDirectories (by full path),
    // then restricted (by name, System32 only)
    for (bool restrict : {false, true}) {
        SCOPED_TRACE(restrict ? "restricted search" : "full path");
        if (restrict) {
            ASSERT_TRUE(RestrictLibrarySearch());
        }
        // a name that does not fit beside the system folder is refused,
        // never cut short or written past the path's end
        std::wstring tooLong(MAX_PATH, L'a');
        EXPECT_EQ(LoadSystemLibrary(tooLong.c_str()), nullptr);
        HMODULE library = LoadSystemLibrary(L"RICHED20.DLL");
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(_wcsicmp(FolderOf(library).c_str(), SystemFolder().c_str()), 0);
        FreeLibrary(library);
        EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted library was loaded";
    }
}

}  // namespace
