// path_text.h -- Windows paths as text, portable: joining, combining, the parent folder, a trailing backslash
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
