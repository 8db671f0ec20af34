// paths.h -- the running executable's path and folder, joining and combining paths
#pragma once

#include "tree/text_convert.h"

// Paths are UTF-16 and limited to MAX_PATH (260) characters.
constexpr unsigned kMaxPath = 260;

// `base` and `tail` joined with exactly one backslash between them; an empty
// tail gives `base`. The base is never empty (the module folder is the only
// base the setup uses).
VN::WString JoinPath(const VN::WString& base, const VN::WString& tail);

// The path without its last element and without a trailing backslash, as
// PathRemoveFileSpecW leaves it ("C:\a\b.exe" -> "C:\a", "C:\b.exe" -> "C:\").
VN::WString RemoveFileSpec(const VN::WString& path);

// PathCombineW: `more` appended to `folder`, unless `more` is absolute (a
// drive, or a leading backslash, which keeps only the folder's root); "."
// and ".." elements are resolved. Either part may be empty.
VN::WString CombinePath(const VN::WString& folder, const VN::WString& more);

// PathAddBackslashW: a trailing backslash unless there is one.
VN::WString AddBackslash(const VN::WString& path);

// Full path of the running executable; empty when the platform call failed
// (it is asked again on the next call). Cached for the life of the process.
const VN::WString& GetModulePath();
const VN::WString& GetModuleDir();
// The module folder, the folder Project and `name`: where a development
// build without a payload reads its trees.
VN::WString GetProjectPath(const VN::WString& name);
