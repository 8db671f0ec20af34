// run_platform.h -- the system side of the installation and uninstallation runs: folders, files, registry, shell links, threads
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/file_stream.h"

namespace platform {

// The path as the system's file calls take it. The runs build paths with
// backslashes; natively they become slashes.
VN::WString FileSystemPath(const VN::WString& path);

// SHCreateDirectoryExW: the folder with every missing parent. True only
// when this call created it (an existing folder answers false).
bool CreateFolderTree(const VN::WString& path);

// True when both texts name the same path as the file system compares
// names: on Windows without regard to letter case (the system's own case
// table, not the user's locale), natively for the letters A-Z only.
bool SamePathText(std::u16string_view a, std::u16string_view b);

// A folder that removals are confined to, looked at once before the first.
class RemovalBase {
public:
    enum class State {
        Usable,
        Missing,  // not there, or not a folder: nothing below it can be removed
        Link,     // the folder is itself a link (junction, symbolic link) where it must not be one
    };
    // `mustNotBeLink`: the installation folder, which its user could replace
    // by a link to elsewhere; a system folder (the desktop) may be one.
    void Open(const VN::WString& folder, bool mustNotBeLink);
    State GetState() const { return state_; }
    const VN::WString& Path() const { return path_; }
    // The folder as the file system resolves it (links and short names
    // followed); the objects below it must resolve beneath it alike.
    const VN::WString& Resolved() const { return resolved_; }

private:
    State state_ = State::Missing;
    VN::WString path_, resolved_;
};

enum class RemovalCheck {
    Ready,    // opened: Remove() deletes exactly the object checked
    Missing,  // not there, or of the other kind (file or folder)
    Blocked,  // there, but not to be opened for deletion (in use, no right): the
              // system's error is the thread's last
    Refused,  // it lies elsewhere than its path says: a folder on the way is a link
};

enum class RemovalResult {
    Removed,
    NotEmpty,  // a folder that still holds something: it stays, as it should
    Failed,    // the system's error is the thread's last
};

// One file or folder below a removal base, opened for deletion so that the
// object checked is the object deleted, whatever happens to the path
// meanwhile. A link found where the object should be is refused, never
// followed. Closed, and left alone, unless Remove() is called.
class RemovalTarget {
public:
    RemovalTarget() = default;
    ~RemovalTarget();
    RemovalTarget(const RemovalTarget&) = delete;
    RemovalTarget& operator=(const RemovalTarget&) = delete;

    // `relative` is below the base (empty: the base folder itself).
    RemovalCheck Open(const RemovalBase& base, const VN::WString& relative, bool folder);
    // Deletes the file (read-only or not) or removes the folder if it is
    // empty, then closes.
    RemovalResult Remove();

private:
    void Close();

    intptr_t handle_ = -1;  // Windows: the object; natively: the descriptor of its folder
    VN::String name_;      // natively: its name in that folder
    bool folder_ = false;
    bool readOnly_ = false;
};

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
// `key` is normalised (NormalizeKey); `created` (may be null) receives the keys
// this call made, a parent before its subkeys.
RegistryKeyHandle CreateRegistryKey(uint32_t root, const VN::WString& key, std::vector<VN::WString>* created);
// False when the value could not be written.
bool SetRegistryDword(RegistryKeyHandle key, const VN::WString& name, uint32_t value);
bool SetRegistryString(RegistryKeyHandle key, const VN::WString& name, const VN::WString& text);
// A value that is not there is passed over.
void DeleteRegistryValue(RegistryKeyHandle key, const VN::WString& name);
void CloseRegistryKey(RegistryKeyHandle key);
// The three deletions below return 0 when what they delete is gone, or was
// never there, and otherwise the system error that kept it (access denied,
// most often), so that the run can count it.
//
// Deletes the key with all its subkeys and values. The caller never passes
// an empty key: that would name the root itself.
uint32_t DeleteRegistryTree(uint32_t root, const VN::WString& key);
// Deletes one value.
uint32_t DeleteRegistryValue(uint32_t root, const VN::WString& key, const VN::WString& name);
// Deletes the key only when it holds no value and no subkey (one that does
// is no error).
uint32_t DeleteRegistryKeyIfEmpty(uint32_t root, const VN::WString& key);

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
