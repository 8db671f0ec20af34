// install_folder.h -- whether a folder typed or picked by the user can take the installation
#pragma once

#include <cstddef>
#include <cstdint>

#include "tree/data_tree.h"

// Why a folder cannot take the installation. The first group is read from
// the path alone, the second from the drive it lies on.
enum class FolderProblem {
    None,
    Empty,
    NotAbsolute,   // relative, or without a drive letter ("C:" alone, "\Apps")
    Network,       // \\server\share, \\?\ and \\.\ paths
    BadCharacter,  // a control character or one of < > : " | ? * in a name
    BadNameEnd,    // a name ending with a dot or a blank ("." and ".." too)
    DeviceName,    // CON, NUL, COM1, LPT1 ... with or without an extension
    DriveRoot,     // the files would lie loose on the drive
    TooLong,       // a folder or file below it would pass the system's path limits
    NoDrive,       // nothing of the path exists, not even its drive
    FileInTheWay,  // the nearest existing element of the path is a file
    NoSpace,       // the drive has less free space than the installation needs
};

// The entry of the language section "tDirBad" that explains the problem to
// the user; empty for None.
const char* FolderProblemEntry(FolderProblem problem);

// The longest relative paths the installation makes below its folder, each
// with its leading backslash: the deepest subfolder and the longest file
// (the uninstall log at least).
struct PathRoom {
    size_t folderTail = 0;
    size_t fileTail = 0;
};

// A name of the settings' file tree (a value's key: a file; a node's name:
// a folder) as wide text. The tree encoding keeps names as bytes without
// saying how they are encoded: the ANSI code page, as every 8-bit key the
// setup reads, unless the settings' Bool "utf8names" says that they are
// UTF-8 (the packager writes them so, and says so when one of them is not
// ASCII, which reads alike either way).
VN::WString FileTreeName(const VN::String& name, bool utf8);

// The room the settings' file tree needs (null: no files, only the log).
PathRoom RoomForFiles(const DataNode* files, bool utf8Names);

// The folder as the installation records it: slashes become backslashes,
// repeated ones one, trailing ones go. None when it is valid: an absolute
// path on a drive letter, with valid names, not the drive itself, and short
// enough for `room` (CreateDirectoryW takes at most 247 characters, other
// paths MAX_PATH - 1). `folder` gets the recorded form in any case.
FolderProblem CheckFolderPath(const VN::WString& typed, const PathRoom& room, VN::WString* folder);

// A file the setup writes besides the installation (the /log= file): the
// same rules for the path and its names, up to MAX_PATH - 1 characters;
// with `allowShare` also on a share ("\\server\share\x.log", a name below
// the share at least). `path` gets the recorded form (backslashes, one
// between names).
FolderProblem CheckFilePath(const VN::WString& typed, bool allowShare, VN::WString* path);

// What the system says about the drive of a folder, asked of the nearest
// element of the path that exists.
struct FolderSpace {
    bool found = false;         // some element of the path exists
    bool isFile = false;        // and that element is a file
    uint64_t freeBytes = 0;     // free to this user on its drive
};

FolderProblem CheckFolderSpace(const FolderSpace& space, uint64_t requiredBytes);

// The folder a pick in the system's picker proposes: the picked folder with
// the application's own folder name appended, as installers do, unless it
// already ends with that name ("D:\Apps" -> "D:\Apps\Lumivox",
// "D:\" -> "D:\Lumivox", "D:\Apps\lumivox" stays).
VN::WString FolderForPick(const VN::WString& picked, const VN::WString& defaultName);

// The elements a search for the nearest existing one visits, from the
// folder itself up to its drive's root ("C:\"): `Parent` of "C:\a\b" is
// "C:\a", of "C:\a" it is "C:\", of "C:\" it is empty.
VN::WString ParentFolder(const VN::WString& folder);
