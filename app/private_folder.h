// private_folder.h -- the uninstaller copy's own folder in the temporary folder: its name, its making
#pragma once

#include <cstdint>

#include "tree/text_convert.h"

// "vnu" and 16 lower-case hexadecimal digits of 8 random bytes. Nobody can
// foresee the name, and the folder is made only where none exists, so no
// file planted beforehand can take the copy's place.
constexpr unsigned kPrivateFolderRandomBytes = 8;
VN::WString PrivateFolderName(const uint8_t (&random)[kPrivateFolderRandomBytes]);
bool IsPrivateFolderName(std::u16string_view name);

// True when the process runs with an elevated token (an administrator's full rights).
bool IsProcessElevated();

// The last element of a path ("C:\a\Uninst.exe" -> "Uninst.exe").
VN::WString FileNameOf(const VN::WString& path);

// The folder holding `path` when it is a private folder made directly in
// `tempFolder` (a trailing backslash there is ignored); empty otherwise.
// Only such a folder is removed whole after an uninstallation.
VN::WString PrivateFolderOf(const VN::WString& path, const VN::WString& tempFolder);

#ifdef _WIN32
// The user's temporary folder, with a trailing backslash as GetTempPathW
// gives it; empty when the system has none.
VN::WString TempFolder();

// Makes a new private folder in `parent`: the system's random generator
// names it, and creation fails if the name exists. When the process is
// elevated, only administrators and SYSTEM may enter it. Answers 0 and
// sets `made`, or the system error code.
uint32_t MakePrivateFolder(const VN::WString& parent, VN::WString& made);

// The private folder's security descriptor in an elevated process: only
// SYSTEM and the administrators may enter. Null on failure; LocalFree it.
void* MakeAdminsOnlyDescriptor();
#endif
