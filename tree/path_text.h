// path_text.h -- Windows paths as text, portable: separators, joining, combining, extensions, comparison, device names
#pragma once

#include "tree/text_convert.h"

#include <string_view>

// Paths are UTF-16 and limited to MAX_PATH (260) characters.
constexpr unsigned kMaxPath = 260;

// Windows takes a slash for a backslash wherever it splits a path.
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A letter a drive may have: A-Z in either case.
inline bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:" and whatever follows it, the current folder of a drive included.
inline bool StartsWithDrive(std::u16string_view path) { return path.size() >= 2 && path[1] == u':'; }

// A path that does not continue a base folder: a leading separator or a drive.
inline bool IsAbsolutePath(std::u16string_view path) {
    return (!path.empty() && IsPathSeparator(path[0])) || StartsWithDrive(path);
}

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

// PathAddBackslashW: a trailing backslash unless a separator ends the path
// already (a slash counts: Windows reads "C:\\a/" as a folder too).
VN::WString AddBackslash(const VN::WString& path);

// PathFindExtensionW: from the last dot of the last element; a blank after
// that dot means there is no extension. Empty when there is none.
VN::WString ExtensionOf(const VN::WString& name);

// True when both paths are the same text with only the letters A-Z folded
// onto a-z: every other character, accented and non-Latin letters
// included, must match exactly.
bool SameFilePath(std::u16string_view a, std::u16string_view b);

// A character no Windows file or folder name may hold: the control
// characters and < > : " | ? * (the separators are not names' either).
inline bool IsForbiddenNameCharacter(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// True for a name that Windows opens as a device in every folder: CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9 (the superscripts U+00B9, U+00B2 and
// U+00B3 count as the digits 1, 2 and 3) and the console's CONIN$ and
// CONOUT$, in any ASCII case, alone or followed by blanks, an extension or
// a colon ("nul .txt", "con.tar.gz", "com1:"). COM0, LPT0, COM10 and
// "file.con" are ordinary names.
bool IsDeviceName(std::u16string_view name);
