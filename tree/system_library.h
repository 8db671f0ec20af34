// system_library.h -- system libraries from System32 only, never from the setup's own folder
#pragma once

#include <windows.h>

// A setup usually starts from a downloads folder, where any file may lie
// beside it. This limits the process's library search to System32 through
// SetDefaultDllDirectories, looked up at run time: Windows 7 without
// KB2533623 lacks it. False when it is missing or refused.
bool RestrictLibrarySearch();

// Loads a system library (such as L"RICHED20.DLL") from System32: by name
// with the System32 search flag once the search is restricted, else by its
// full path, with the libraries it needs searched beside it rather than
// beside the setup. Null on failure.
HMODULE LoadSystemLibrary(const wchar_t* name);
