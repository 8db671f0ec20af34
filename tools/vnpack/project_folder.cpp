// project_folder.cpp -- the project folder as the reader sees it: files named by paths inside it, never outside
#include "tools/vnpack/project_folder.h"

#include <set>

#include "tools/vnpack/pack_error.h"

namespace vnpack {

namespace {

// True when `path` is `root` or lies below it; both fully resolved.
bool Within(const fs::path& root, const fs::path& path) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

FolderEntry Facts(const fs::path& resolved, std::string name) {
    FolderEntry e;
    e.name = std::move(name);
    std::error_code ec;
    fs::file_status status = fs::status(resolved, ec);
    if (ec || !fs::exists(status)) return e;
    if (fs::is_directory(status)) {
        e.kind = EntryKind::Folder;
        return e;
    }
    FileFacts facts;
    if (!fs::is_regular_file(status) || !GetFileFacts(resolved, &facts)) {
        e.kind = EntryKind::Other;
        return e;
    }
    e.kind = EntryKind::File;
    e.size = facts.size;
    e.mtime = facts.mtime;
    e.readOnly = facts.readOnly;
    e.source = resolved;
    return e;
}

}  // namespace

bool NormalizeProjectPath(const std::string& text, std::string* relative, std::string* problem) {
    std::string t = text;
    for (char& c : t)
        if (c == '\\') c = '/';
    if (t.empty()) {
        *problem = "is empty";
        return false;
    }
    if (t[0] == '/' || (t.size() >= 2 && t[1] == ':')) {
        *problem = "is an absolute path; a project names its files by paths inside its folder";
        return false;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= t.size()) {
        size_t slash = t.find('/', start);
        std::string part = t.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (parts.empty()) {
                *problem = "climbs out of the project folder with '..'; a project may use only files inside its "
                           "folder";
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    relative->clear();
    for (const std::string& p : parts) *relative = JoinRelative(*relative, p);
    return true;
}

std::string JoinRelative(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

DiskFolder::DiskFolder(const fs::path& dir) : given_(dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw PackError(PathToUtf8(dir), 0, "the project folder does not exist");
    root_ = fs::canonical(dir, ec);
    if (ec) throw PackError(PathToUtf8(dir), 0, "cannot resolve the project folder: " + ec.message());
}

std::string DiskFolder::Shown(const std::string& relative) const {
    return PathToUtf8(relative.empty() ? given_ : given_ / PathFromUtf8(relative));
}

fs::path DiskFolder::Resolve(const std::string& relative) const {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(relative.empty() ? root_ : root_ / PathFromUtf8(relative), ec);
    if (ec) throw PackError(Shown(relative), 0, "cannot resolve the path: " + ec.message());
    if (!Within(root_, resolved))
        throw PackError(Shown(relative), 0,
                        "leads outside the project folder, to " + PathToUtf8(resolved) +
                            "; a project may use only files inside its folder (copy the file in instead of "
                            "linking to it)");
    return resolved;
}

FolderEntry DiskFolder::Look(const std::string& relative) const { return Facts(Resolve(relative), relative); }

std::vector<uint8_t> DiskFolder::Read(const std::string& relative) const {
    return ReadWholeFile(Resolve(relative), Shown(relative));
}

std::vector<FolderEntry> DiskFolder::List(const std::string& relative) const {
    fs::path dir = Resolve(relative);
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) throw PackError(Shown(relative), 0, "cannot list the folder: " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw PackError(Shown(relative), 0, "cannot list the folder: " + ec.message());
        std::string name = PathToUtf8(it->path().filename());
        if (!it->is_symlink(ec)) {
            entries.push_back(Facts(it->path(), name));
            continue;
        }
        FolderEntry e = Facts(Resolve(JoinRelative(relative, name)), name);
        if (e.kind == EntryKind::Folder) e.kind = EntryKind::LinkedFolder;
        entries.push_back(e);
    }
    return entries;
}

fs::path DiskFolder::MachinePath(const std::string& text) const { return given_ / PathFromUtf8(text); }

std::string MemoryFolder::Shown(const std::string& relative) const {
    return relative.empty() ? "project" : "project/" + relative;
}

FolderEntry MemoryFolder::Look(const std::string& relative) const {
    FolderEntry e;
    e.name = relative;
    auto file = files_.find(relative);
    if (file != files_.end()) {
        e.kind = EntryKind::File;
        e.size = file->second.size();
        e.source = PathFromUtf8(relative);
        return e;
    }
    std::string prefix = relative.empty() ? "" : relative + "/";
    auto below = files_.lower_bound(prefix);
    if (below != files_.end() && below->first.compare(0, prefix.size(), prefix) == 0) e.kind = EntryKind::Folder;
    return e;
}

std::vector<uint8_t> MemoryFolder::Read(const std::string& relative) const {
    auto file = files_.find(relative);
    if (file == files_.end()) throw PackError(Shown(relative), 0, "file not found or not a regular file");
    return file->second;
}

std::vector<FolderEntry> MemoryFolder::List(const std::string& relative) const {
    std::string prefix = relative.empty() ? "" : relative + "/";
    std::vector<FolderEntry> entries;
    std::set<std::string> folders;
    for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        std::string rest = it->first.substr(prefix.size());
        size_t slash = rest.find('/');
        FolderEntry e;
        e.name = rest.substr(0, slash);
        if (slash == std::string::npos) {
            e.kind = EntryKind::File;
            e.size = it->second.size();
            e.source = PathFromUtf8(it->first);
        } else if (folders.insert(e.name).second) {
            e.kind = EntryKind::Folder;
        } else {
            continue;
        }
        entries.push_back(e);
    }
    return entries;
}

fs::path MemoryFolder::MachinePath(const std::string& text) const { return PathFromUtf8(text); }

}  // namespace vnpack
