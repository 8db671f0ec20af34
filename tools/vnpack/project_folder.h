// project_folder.h -- the project folder as the reader sees it: files named by paths inside it, never outside
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"

namespace vnpack {

enum class EntryKind {
    Missing,
    File,
    Folder,
    LinkedFolder,  // a symbolic link to a folder (the files walk does not follow those)
    Other,         // a device, a socket, a pipe
};

struct FolderEntry {
    std::string name;  // List: the entry's name; Look: the path asked for
    EntryKind kind = EntryKind::Missing;
    uint64_t size = 0;
    int64_t mtime = 0;  // Unix seconds
    bool readOnly = false;
    fs::path source;  // a file: where a build reads it (on disk: every link resolved)
};

// The files of one project. Paths are relative to the project folder, in
// UTF-8 with '/' (as NormalizeProjectPath gives them). Every operation throws
// PackError, naming the path, when the path or a symbolic link on its way
// leads out of the folder: a build must not pack the machine's other files.
class ProjectFolder {
public:
    virtual ~ProjectFolder() = default;
    // How messages name a path inside the folder.
    virtual std::string Shown(const std::string& relative) const = 0;
    // What the path is, links followed.
    virtual FolderEntry Look(const std::string& relative) const = 0;
    // The whole file; throws when it is not a readable regular file.
    virtual std::vector<uint8_t> Read(const std::string& relative) const = 0;
    // The entries of a folder, in no particular order.
    virtual std::vector<FolderEntry> List(const std::string& relative) const = 0;
    // A file of the machine's that the project names by a path relative to
    // its folder or an absolute one (a signing key); not confined.
    virtual fs::path MachinePath(const std::string& text) const = 0;
};

// A folder on disk, confined to where its symbolic links resolve.
class DiskFolder : public ProjectFolder {
public:
    // Throws PackError when the folder does not exist.
    explicit DiskFolder(const fs::path& dir);
    std::string Shown(const std::string& relative) const override;
    FolderEntry Look(const std::string& relative) const override;
    std::vector<uint8_t> Read(const std::string& relative) const override;
    std::vector<FolderEntry> List(const std::string& relative) const override;
    fs::path MachinePath(const std::string& text) const override;

private:
    fs::path Resolve(const std::string& relative) const;

    fs::path given_;  // as the user named it, for messages
    fs::path root_;   // every link resolved
};

// A folder held in memory (the fuzzer's, and tests'): file paths to bytes;
// the folders are the paths' parents.
class MemoryFolder : public ProjectFolder {
public:
    explicit MemoryFolder(std::map<std::string, std::vector<uint8_t>> files) : files_(std::move(files)) {}
    std::string Shown(const std::string& relative) const override;
    FolderEntry Look(const std::string& relative) const override;
    std::vector<uint8_t> Read(const std::string& relative) const override;
    std::vector<FolderEntry> List(const std::string& relative) const override;
    fs::path MachinePath(const std::string& text) const override;

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

// A path as a project names it ('/' or '\\', "." and ".." steps), made a path
// inside the project folder; false with the reason when it is absolute or
// climbs out of the folder.
bool NormalizeProjectPath(const std::string& text, std::string* relative, std::string* problem);

// "a/b" + "c" -> "a/b/c", "" + "c" -> "c".
std::string JoinRelative(const std::string& folder, const std::string& name);

}  // namespace vnpack
