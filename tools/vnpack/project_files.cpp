// project_files.cpp -- the files folder walked into the list of payload members, the uninstaller placed among them
#include <algorithm>
#include <map>
#include <set>

#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

namespace {

const std::set<std::string> kTreeMembers = {"set.vndt", "lng.lngp", "res.vndt"};

// Collects the files and folders below `dir`, member names relative to the files folder.
void Walk(const fs::path& dir, const std::string& prefix, FilesFolder& out) {
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) throw PackError(out.shown + "/" + prefix, 0, "cannot list the folder: " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw PackError(out.shown + "/" + prefix, 0, "cannot list the folder: " + ec.message());
        entries.emplace_back(PathToUtf8(it->path().filename()), *it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::string> folded;
    for (const auto& [name, entry] : entries) {
        std::string member = prefix + name;
        std::string shown = out.shown + "/" + member;
        std::string problem = CheckWindowsName(name);
        if (!problem.empty()) throw PackError(shown, 0, problem);
        auto [at, fresh] = folded.emplace(Lower(name), name);
        if (!fresh)
            throw PackError(shown, 0, "differs from '" + at->second +
                                          "' only in letter case; Windows cannot hold both in one folder");
        if (entry.is_symlink(ec) && entry.is_directory(ec))
            throw PackError(shown, 0, "is a symbolic link to a folder; links to folders are not followed");
        if (entry.is_directory(ec)) {
            out.folders.push_back(member);
            Walk(entry.path(), member + "/", out);
            continue;
        }
        AppFile f;
        FileFacts facts;
        if (!GetFileFacts(entry.path(), &facts)) throw PackError(shown, 0, "is not a regular file");
        if (facts.size > 0xFFFFFFFFull)
            throw PackError(shown, 0, "is 4 GiB or larger; the setup's archive format cannot hold it");
        f.memberName = member;
        f.source = entry.path();
        f.size = facts.size;
        f.mtime = facts.mtime;
        f.readOnly = facts.readOnly;
        out.bytes += facts.size;
        out.files.push_back(std::move(f));
    }
}

}  // namespace

void WalkFilesFolder(FilesFolder& out) { Walk(out.dir, "", out); }

std::string PlaceUninstaller(FilesFolder& files, const std::string& name) {
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string problem = CheckWindowsName(part);
        if (!problem.empty()) return "'uninstaller' \"" + name + "\": " + problem;
        if (slash == std::string::npos) break;
        std::string folderPath = Lower(name.substr(0, slash));
        for (const AppFile& f : files.files)
            if (Lower(f.memberName) == folderPath)
                return "'uninstaller' \"" + name + "\" lies below " + f.memberName + ", which is a file";
        start = slash + 1;
    }
    for (const AppFile& f : files.files)
        if (Lower(f.memberName) == Lower(name))
            return "the files folder already holds " + f.memberName +
                   ", the uninstaller's name; rename one of them ('uninstaller' names the uninstaller)";
    for (const std::string& d : files.folders)
        if (Lower(d) == Lower(name)) return "the uninstaller's name \"" + name + "\" is a folder";
    AppFile u;
    u.memberName = name;
    u.isUninstaller = true;
    files.files.push_back(u);
    return "";
}

void FinishFiles(FilesFolder& files, const std::vector<std::string>& scrambled) {
    for (AppFile& f : files.files) {
        // The setup looks members up by name: one that equals a tree's name would be found as the tree.
        if (kTreeMembers.count(Lower(f.memberName)))
            throw PackError(files.shown + "/" + f.memberName, 0,
                            "an application file may not be named like the setup's own member " + f.memberName);
        if (f.memberName.size() >= 256)
            throw PackError(files.shown + "/" + f.memberName, 0, "the path is 256 bytes or longer");
        f.scrambled = HasListedExtension(f.memberName, scrambled);
    }
    std::sort(files.files.begin(), files.files.end(),
              [](const AppFile& a, const AppFile& b) { return a.memberName < b.memberName; });
    std::sort(files.folders.begin(), files.folders.end());
}

void WriteFilesTree(const FilesFolder& files, DataNode& node) {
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
    for (const std::string& d : files.folders) below(d + "/");
    for (const AppFile& f : files.files) {
        auto [at, name] = below(f.memberName);
        at->SetWString(name, VN::Utf8ToUtf16(f.memberName));
    }
}

}  // namespace vnpack
