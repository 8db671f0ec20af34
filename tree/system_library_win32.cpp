// system_library_win32.cpp -- the restricted library search and loading by System32 path
#include "tree/system_library.h"

namespace {
// Set once by the entry point, before any other thread exists.
bool g_searchRestricted = false;
}  // namespace

bool RestrictLibrarySearch() {
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDirectories = reinterpret_cast<SetDirectoriesFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    g_searchRestricted = setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return g_searchRestricted;
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
    if (g_searchRestricted) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 1) return nullptr;
    // the name and its zero after the backslash, refused when they do not fit
    path[length] = L'\\';
    for (UINT at = length + 1;; ++at, ++name) {
        if (at == MAX_PATH) return nullptr;
        if ((path[at] = *name) == 0) break;
    }
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
