// install_folder.cpp -- whether a folder typed or picked by the user can take the installation
#include "engine/install_folder.h"

#include <algorithm>
#include <string_view>

#include "engine/uninstall_log.h"
#include "tree/path_text.h"

namespace {

// CreateDirectoryW refuses a path that leaves no room for an 8.3 name
// (MAX_PATH - 12) and every other call one of MAX_PATH with its zero.
constexpr size_t kMaxFolderPath = kMaxPath - 12 - 1;
constexpr size_t kMaxFilePath = kMaxPath - 1;

// the log lies in every installation folder
size_t LogTail() { return 1 + std::u16string_view(UninstallLog::kFileName).size(); }

// Windows opens the device for these names in any folder, in any case,
// whatever extension follows and with blanks before it ("nul .txt"); the
// superscript digits count as digits for COM and LPT.
bool IsDeviceName(std::u16string_view name) {
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
    if (stem.size() != 3 && stem.size() != 4) return false;
    VN::WString letters(stem.substr(0, 3));
    if (stem.size() == 3) {
        for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"})
            if (SameFilePath(letters, device)) return true;
        return false;
    }
    if (!SameFilePath(letters, u"COM") && !SameFilePath(letters, u"LPT")) return false;
    char16_t digit = stem[3];
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

FolderProblem CheckName(std::u16string_view name) {
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos)
            return FolderProblem::BadCharacter;
    // "." and ".." end with a dot too: the recorded path must not climb.
    if (name.back() == u'.' || name.back() == u' ') return FolderProblem::BadNameEnd;
    if (IsDeviceName(name)) return FolderProblem::DeviceName;
    return FolderProblem::None;
}

void Measure(const DataNode& node, size_t prefix, PathRoom& room) {
    for (const auto& value : node.Values()) {
        size_t tail = prefix + 1 + VN::AnsiToWide(value->Key()).size();
        if (tail > room.fileTail) room.fileTail = tail;
    }
    for (const auto& child : node.Children()) {
        size_t tail = prefix + 1 + VN::AnsiToWide(child->Name()).size();
        if (tail > room.folderTail) room.folderTail = tail;
        Measure(*child, tail, room);
    }
}

}  // namespace

const char* FolderProblemEntry(FolderProblem problem) {
    switch (problem) {
        case FolderProblem::None: return "";
        case FolderProblem::Empty: return "empty";
        case FolderProblem::NotAbsolute: return "relative";
        case FolderProblem::Network: return "network";
        case FolderProblem::BadCharacter: return "chars";
        case FolderProblem::BadNameEnd: return "end";
        case FolderProblem::DeviceName: return "device";
        case FolderProblem::DriveRoot: return "root";
        case FolderProblem::TooLong: return "long";
        case FolderProblem::NoDrive: return "drive";
        case FolderProblem::FileInTheWay: return "file";
        case FolderProblem::NoSpace: return "space";
    }
    return "";
}

PathRoom RoomForFiles(const DataNode* files) {
    PathRoom room;
    room.fileTail = LogTail();
    if (files) Measure(*files, 0, room);
    return room;
}

FolderProblem CheckFolderPath(const VN::WString& typed, const PathRoom& room, VN::WString* folder) {
    folder->clear();
    if (typed.empty()) return FolderProblem::Empty;
    if (typed.size() >= 2 && IsPathSeparator(typed[0]) && IsPathSeparator(typed[1])) return FolderProblem::Network;
    if (typed.size() < 3 || !IsDriveLetter(typed[0]) || typed[1] != u':' || !IsPathSeparator(typed[2]))
        return FolderProblem::NotAbsolute;

    *folder = typed.substr(0, 2);
    FolderProblem problem = FolderProblem::None;
    size_t start = 3;
    while (start <= typed.size()) {
        size_t end = start;
        while (end < typed.size() && !IsPathSeparator(typed[end])) ++end;
        if (end > start) {
            std::u16string_view name(typed.data() + start, end - start);
            if (problem == FolderProblem::None) problem = CheckName(name);
            *folder += u'\\';
            folder->append(name);
        }
        start = end + 1;
    }
    if (problem != FolderProblem::None) return problem;
    if (folder->size() == 2) return FolderProblem::DriveRoot;
    size_t fileTail = std::max(room.fileTail, LogTail());
    if (folder->size() + room.folderTail > kMaxFolderPath || folder->size() + fileTail > kMaxFilePath)
        return FolderProblem::TooLong;
    return FolderProblem::None;
}

FolderProblem CheckFolderSpace(const FolderSpace& space, uint64_t requiredBytes) {
    if (!space.found) return FolderProblem::NoDrive;
    if (space.isFile) return FolderProblem::FileInTheWay;
    if (space.freeBytes < requiredBytes) return FolderProblem::NoSpace;
    return FolderProblem::None;
}

VN::WString FolderForPick(const VN::WString& picked, const VN::WString& defaultName) {
    VN::WString folder = picked;
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    if (defaultName.empty()) return folder;
    size_t last = folder.rfind(u'\\');
    if (last != VN::WString::npos && SameFilePath(folder.substr(last + 1), defaultName)) return folder;
    return folder + u'\\' + defaultName;
}

VN::WString ParentFolder(const VN::WString& folder) {
    if (folder.size() <= 3) return VN::WString();
    size_t last = folder.rfind(u'\\');
    if (last == VN::WString::npos || last < 2) return VN::WString();
    // the drive's root keeps its backslash
    return folder.substr(0, last == 2 ? 3 : last);
}
