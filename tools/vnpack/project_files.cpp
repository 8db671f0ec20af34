// project_files.cpp -- the files folder walked into the list of payload members, the uninstaller placed among them
#include <algorithm>
#include <map>
#include <set>

#include "tools/vnpack/name_case.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

namespace {

const std::set<std::string> kTreeMembers = {"set.vndt", "lng.lngp", "res.vndt"};

// Collects the files and folders below `relative`, member names from `prefix`.
void Walk(const ProjectFolder& folder, const std::string& relative, const std::string& prefix, FilesFolder& out) {
    std::vector<FolderEntry> entries = folder.List(relative);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::map<std::string, std::string> folded;
    for (const FolderEntry& entry : entries) {
        std::string member = prefix + entry.name;
        std::string path = JoinRelative(relative, entry.name);
        std::string problem = CheckWindowsName(entry.name);
        if (!problem.empty()) throw PackError(folder.Shown(path), 0, problem);
        auto [at, fresh] = folded.emplace(FoldNameCase(entry.name), entry.name);
        if (!fresh)
            throw PackError(folder.Shown(path), 0,
                            "differs from '" + ShownText(at->second) +
                                "' only in letter case; Windows cannot hold both in one folder");
        switch (entry.kind) {
            case EntryKind::LinkedFolder:
                throw PackError(folder.Shown(path), 0, "is a symbolic link to a folder; links to folders are not followed");
            case EntryKind::Folder:
                out.folders.push_back(member);
                Walk(folder, path, member + "/", out);
                break;
            case EntryKind::File: {
                if (entry.size > 0xFFFFFFFFull)
                    throw PackError(folder.Shown(path), 0, "is 4 GiB or larger; the setup's archive format cannot hold it");
                AppFile f;
                f.memberName = member;
                f.source = entry.source;
                f.size = entry.size;
                f.mtime = entry.mtime;
                f.readOnly = entry.readOnly;
                out.bytes += entry.size;
                out.files.push_back(std::move(f));
                break;
            }
            default:
                throw PackError(folder.Shown(path), 0, "is not a regular file");
        }
    }
}

std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

void WalkFilesFolder(const ProjectFolder& folder, FilesFolder& out) { Walk(folder, out.path, "", out); }

std::string PlaceUninstaller(FilesFolder& files, const std::string& name) {
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string problem = CheckWindowsName(part);
        if (!problem.empty()) return "\"" + name + "\": " + problem;
        if (slash == std::string::npos) break;
        std::string folderPath = FoldNameCase(name.substr(0, slash));
        for (const AppFile& f : files.files)
            if (FoldNameCase(f.memberName) == folderPath)
                return "\"" + name + "\" lies below " + f.memberName + ", which is a file";
        start = slash + 1;
    }
    std::string folded = FoldNameCase(name);
    for (const AppFile& f : files.files)
        if (FoldNameCase(f.memberName) == folded)
            return "the files folder already holds " + f.memberName + ", the uninstaller's name; rename one of them";
    for (const std::string& d : files.folders)
        if (FoldNameCase(d) == folded) return "the uninstaller's name \"" + name + "\" is a folder";
    AppFile u;
    u.memberName = name;
    u.isUninstaller = true;
    files.files.push_back(u);
    return "";
}

void FinishFiles(const ProjectFolder& folder, FilesFolder& files, const std::vector<std::string>& scrambled) {
    for (AppFile& f : files.files) {
        std::string shown = folder.Shown(JoinRelative(files.path, f.memberName));
        // The setup looks members up by name: one that equals a tree's name would be found as the tree.
        if (kTreeMembers.count(Lower(f.memberName)))
            throw PackError(shown, 0, "an application file may not be named like the setup's own member " + f.memberName);
        if (f.memberName.size() >= 256) throw PackError(shown, 0, "the path is 256 bytes or longer");
        f.scrambled = HasListedExtension(f.memberName, scrambled);
    }
    std::sort(files.files.begin(), files.files.end(),
              [](const AppFile& a, const AppFile& b) { return a.memberName < b.memberName; });
    std::sort(files.folders.begin(), files.folders.end());
}

bool WriteFilesTree(const FilesFolder& files, DataNode& node) {
    // Empty folders are nodes without values; the setup makes them all the same.
    auto below = [&node](const std::string& path) {
        DataNode* at = &node;
        size_t start = 0, slash;
        while ((slash = path.find('/', start)) != std::string::npos) {
            at = at->FindChild(path.substr(start, slash - start), true);
            start = slash + 1;
        }
        return std::make_pair(at, path.substr(start));
    };
    bool beyondAscii = false;
    for (const std::string& d : files.folders) {
        below(d + "/");
        beyondAscii |= !IsAscii(d);
    }
    for (const AppFile& f : files.files) {
        auto [at, name] = below(f.memberName);
        at->SetWString(name, VN::Utf8ToUtf16(f.memberName));
        beyondAscii |= !IsAscii(f.memberName);
    }
    return beyondAscii;
}

bool IsInstalledPath(const FilesFolder& files, const std::string& path) {
    std::string wanted = FoldNameCase(Slashed(path));
    while (!wanted.empty() && wanted.back() == '/') wanted.pop_back();
    for (const AppFile& f : files.files)
        if (FoldNameCase(f.memberName) == wanted) return true;
    for (const std::string& d : files.folders)
        if (FoldNameCase(d) == wanted) return true;
    return false;
}

}  // namespace vnpack
