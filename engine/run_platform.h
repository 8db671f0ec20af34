// run_platform.h -- the system side of the installation and uninstallation runs: folders, files, registry, shell links, threads
#pragma once

#include <cstdint>

#include "tree/file_stream.h"

namespace platform {

// The path as the system's file calls take it. The runs build paths with
// backslashes; natively they become slashes.
VN::WString FileSystemPath(const VN::WString& path);

// SHCreateDirectoryExW: the folder with every missing parent. True only
// when this call created it (an existing folder answers false).
bool CreateFolderTree(const VN::WString& path);
// Clears read-only and the other attributes first, so a file the
// installation marked read-only goes too. Failures are passed over.
void DeleteFileForced(const VN::WString& path);
// Removes the folder only when it is empty.
void RemoveEmptyFolder(const VN::WString& path);

// What an in-place rewrite of an extracted file must give back: the
// extraction set its attributes (perhaps read-only) and its times.
struct KeptFileState {
    bool known = false;
    uint32_t attributes = 0;
    uint64_t creationTime = 0, accessTime = 0, writeTime = 0;  // as the system keeps them
};
// Opens an existing file for reading and writing, exclusively, making it
// writable first when it is read-only. `file` stays closed on failure (the
// attributes are then already given back).
KeptFileState OpenForRewrite(VN::FileStream& file, const VN::WString& path);
// Gives the file its times back, closes it and restores its attributes.
void CloseAfterRewrite(VN::FileStream& file, const VN::WString& path, const KeptFileState& kept);

// One registry key open for writing values; closed by CloseRegistryKey.
using RegistryKeyHandle = void*;
// RegCreateKeyExW with read, set-value and create-subkey rights: opened or
// created with its missing parents. Null on failure or a root outside 0-3.
RegistryKeyHandle CreateRegistryKey(uint32_t root, const VN::WString& key);
// False when the value could not be written.
bool SetRegistryDword(RegistryKeyHandle key, const VN::WString& name, uint32_t value);
bool SetRegistryString(RegistryKeyHandle key, const VN::WString& name, const VN::WString& text);
// A value that is not there is passed over.
void DeleteRegistryValue(RegistryKeyHandle key, const VN::WString& name);
void CloseRegistryKey(RegistryKeyHandle key);
// Deletes the key with all its subkeys and values; a key that does not
// exist or cannot be opened is passed over. The caller never passes an
// empty key: that would name the root itself.
void DeleteRegistryTree(uint32_t root, const VN::WString& key);

enum class ShortcutStatus {
    Saved,
    SaveFailed,  // the link was made but writing it failed: a partial file may be there
    NotMade,     // nothing was written (bad target path, no shell-link object, rejected path or description)
};
// A shell link at `linkPath` to the full path of `target`, with a
// description unless it is empty. Natively there are no shell links:
// NotMade.
ShortcutStatus SaveShellLink(const VN::WString& target, const VN::WString& description, const VN::WString& linkPath);

// Asks the whole desktop to repaint (removed shortcut icons disappear).
void RepaintDesktop();
void PauseMilliseconds(uint32_t milliseconds);

// Runs `routine` on a new detached thread; false when none could start.
bool StartDetachedThread(unsigned (*routine)(void*));

}  // namespace platform
