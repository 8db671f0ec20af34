// removal_scope.h -- which paths a run may write or remove: inside the installation folder, or made by its own settings
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tree/text_convert.h"

// A full path in the one form the checks compare: backslashes, no "." or
// ".." elements, no doubled separators, no trailing backslash except a
// root's own ("C:\", "\\server\share\"). None for a path that no run writes
// or removes: a relative or drive-relative path, a "\\?\" or "\\.\" path
// (which bypass this very normalisation), an alternate data stream, a device
// name (nul.txt, COM1), wildcards and control characters, a name ending in a
// dot or a blank (Windows would strip it and mean another), and a ".." that
// climbs above the root. Natively a path may start at "/" alone.
std::optional<VN::WString> NormalizePath(std::u16string_view path);

// The part of `path` below `folder` (both normalised), empty for the folder
// itself; none when the path lies elsewhere. Letter case is compared as the
// file system compares it.
std::optional<VN::WString> PathBelow(std::u16string_view folder, std::u16string_view path);

// Where an uninstallation may remove what its log records: everything inside
// the installation folder, and the few paths its settings make elsewhere
// (shortcuts, their Start-menu folders, the application's settings file),
// each below the system folder it lies in. A record elsewhere, or in a form
// that NormalizePath refuses, has no place and is left alone.
class RemovalScope {
public:
    struct Place {
        size_t folder;         // index of the folder the path lies below
        VN::WString relative;  // the path below it; empty for the folder itself
    };

    // Everything inside `folder`, and the folder itself.
    void AddFolder(const VN::WString& folder);
    // The one path `path`, which must lie below the system folder `base`.
    void AddPath(const VN::WString& base, const VN::WString& path);

    std::optional<Place> Locate(std::u16string_view recorded) const;

    // The folders places are found below, by index, normalised; each is
    // opened once to remove below it.
    size_t FolderCount() const { return places_.size() / 2; }
    const VN::WString& Folder(size_t index) const { return places_[2 * index]; }
    // True for the installation folder, which holds any of the paths; false
    // for a system folder, which holds only the one path of its place.
    bool IsWholeFolder(size_t index) const { return PathOf(index).empty(); }

private:
    const VN::WString& PathOf(size_t index) const { return places_[2 * index + 1]; }

    // Two texts per place: the folder, then the one path (empty: anything
    // inside the folder). A vector of texts grows by code the program has
    // anyway, where a vector of pairs compiled its own.
    std::vector<VN::WString> places_;
};
