// install_folder.cpp -- whether a folder typed or picked by the user can take the installation
#include "engine/install_folder.h"

#include <algorithm>
#include <string_view>

#include "engine/uninstall_log.h"
#include "tree/path_text.h"
#include "tree/text_convert.h"

namespace {

// CreateDirectoryW refuses a path that leaves no room for an 8.3 name
// (MAX_PATH - 12) and every other call one of MAX_PATH with its zero.
constexpr size_t kMaxFolderPath = 260 - 12 - 1;
constexpr size_t kMaxFilePath = 260 - 1;

// the log lies in every installation folder
size_t LogTail() { return 1 + std::u16string_view(UninstallLog::kFileName).size(); }

// `name` must not be empty, because back() is read without a test; AppendNames passes only names
// of at least one character.
FolderProblem CheckName(std::u16string_view name) {
    for (char16_t c : name)
        if (IsForbiddenNameCharacter(c)) return FolderProblem::BadCharacter;
    // "." and ".." end with a dot too: the recorded path must not climb.
    if (name.back() == u'.' || name.back() == u' ') return FolderProblem::BadNameEnd;
    if (IsDeviceName(name)) return FolderProblem::DeviceName;
    return FolderProblem::None;
}

// Walks the tree depth first, values as files and children as folders, and only ever raises the
// two maxima in `room`. `prefix` is the length of the path down to `node`, and each level adds one
// for its backslash: a folder "data" holding "a.txt" gives a folderTail of 5 and a fileTail of 5 +
// 1 + 5 = 11. Names are measured after conversion, since the path limits count wide characters,
// not the tree's bytes.
void Measure(const DataNode& node, bool utf8, size_t prefix, PathRoom& room) {
    for (const auto& value : node.Values()) {
        size_t tail = prefix + 1 + FileTreeName(value->Key(), utf8).size();
        if (tail > room.fileTail) room.fileTail = tail;
    }
    for (const auto& child : node.Children()) {
        size_t tail = prefix + 1 + FileTreeName(child->Name(), utf8).size();
        if (tail > room.folderTail) room.folderTail = tail;
        Measure(*child, utf8, tail, room);
    }
}

// Appends the names of `typed` from `start` on to `path`, each behind one
// backslash (repeated and trailing separators go), and counts them; the
// first name that breaks the rules decides.
FolderProblem AppendNames(const VN::WString& typed, size_t start, VN::WString* path, size_t* count) {
    FolderProblem problem = FolderProblem::None;
    *count = 0;
    while (start <= typed.size()) {
        size_t end = start;
        while (end < typed.size() && !IsPathSeparator(typed[end])) ++end;
        if (end > start) {
            std::u16string_view name(typed.data() + start, end - start);
            // Only the first problem is kept, but the loop goes on, so `path` and `count` still
            // cover every name.
            if (problem == FolderProblem::None) problem = CheckName(name);
            *path += u'\\';
            path->append(name);
            ++*count;
        }
        // Steps over the separator. At the end of the text `end` equals the size, so `start`
        // passes it and the loop stops.
        start = end + 1;
    }
    return problem;
}

bool StartsWithShare(const VN::WString& typed) {
    return typed.size() >= 2 && IsPathSeparator(typed[0]) && IsPathSeparator(typed[1]);
}

bool StartsWithDriveRoot(const VN::WString& typed) {
    return typed.size() >= 3 && IsDriveLetter(typed[0]) && typed[1] == u':' && IsPathSeparator(typed[2]);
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

VN::WString FileTreeName(const VN::String& name, bool utf8) {
    return utf8 ? VN::Utf8ToUtf16(name) : VN::AnsiToWide(name);
}

// Starting from the log's tail makes it the lower bound, with or without files in the tree.
PathRoom RoomForFiles(const DataNode* files, bool utf8Names) {
    PathRoom room;
    room.fileTail = LogTail();
    if (files) Measure(*files, utf8Names, 0, room);
    return room;
}

// The problems found before the drive is copied leave `folder` empty; later ones leave the
// normalized path in it. Shares are tested first, as they would otherwise be reported as
// NotAbsolute.
FolderProblem CheckFolderPath(const VN::WString& typed, const PathRoom& room, VN::WString* folder) {
    folder->clear();
    if (typed.empty()) return FolderProblem::Empty;
    if (StartsWithShare(typed)) return FolderProblem::Network;
    if (!StartsWithDriveRoot(typed)) return FolderProblem::NotAbsolute;
    *folder = typed.substr(0, 2);
    size_t names = 0;
    // Index 3 lies behind "C:\", whose backslash AppendNames puts back with the first name:
    // "C:/Apps//X/" becomes "C:", then "C:\Apps", then "C:\Apps\X".
    FolderProblem problem = AppendNames(typed, 3, folder, &names);
    if (problem != FolderProblem::None) return problem;
    if (names == 0) return FolderProblem::DriveRoot;
    // A default PathRoom has a fileTail of 0, so the log's tail is applied here again.
    size_t fileTail = std::max(room.fileTail, LogTail());
    // Both limits are inclusive: below a folder of 240 characters a folderTail of 7 reaches 247
    // and fits, 8 does not.
    if (folder->size() + room.folderTail > kMaxFolderPath || folder->size() + fileTail > kMaxFilePath)
        return FolderProblem::TooLong;
    return FolderProblem::None;
}

FolderProblem CheckFilePath(const VN::WString& typed, bool allowShare, VN::WString* path) {
    path->clear();
    if (typed.empty()) return FolderProblem::Empty;
    size_t names = 0, least = 1;
    FolderProblem problem = FolderProblem::None;
    if (StartsWithDriveRoot(typed)) {
        *path = typed.substr(0, 2);
        problem = AppendNames(typed, 3, path, &names);
    } else if (StartsWithShare(typed)) {
        if (!allowShare) return FolderProblem::Network;
        // server and share, then the file at least; "\\?\" and "\\.\"
        // fail as names ('?' and '.')
        *path = u"\\";
        // The single backslash above and the one AppendNames puts before the server's name form
        // the leading pair. "\\server\share\x.log" counts three names.
        problem = AppendNames(typed, 2, path, &names);
        least = 3;
    } else {
        return FolderProblem::NotAbsolute;
    }
    if (problem != FolderProblem::None) return problem;
    // `least` also tells which form was typed: "C:\" has no name and is a DriveRoot,
    // "\\server\share" has two of three and is reported as Network.
    if (names < least) return least == 1 ? FolderProblem::DriveRoot : FolderProblem::Network;
    return path->size() > kMaxFilePath ? FolderProblem::TooLong : FolderProblem::None;
}

// `found` is tested first because the other fields describe the element that was found. Free space
// exactly equal to the requirement is enough.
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
    // Only the last element is compared, and a match keeps the picked spelling. For a drive's root
    // the loop above leaves "D:", which has no backslash to find, so the name is appended.
    if (last != VN::WString::npos && VN::EqualIgnoringAsciiCase(folder.substr(last + 1), defaultName)) return folder;
    return folder + u'\\' + defaultName;
}

VN::WString ParentFolder(const VN::WString& folder) {
    // The empty result for "C:\" or anything shorter is what lets a climb through the parents end.
    if (folder.size() <= 3) return VN::WString();
    size_t last = folder.rfind(u'\\');
    if (last == VN::WString::npos || last < 2) return VN::WString();
    // the drive's root keeps its backslash
    return folder.substr(0, last == 2 ? 3 : last);
}
