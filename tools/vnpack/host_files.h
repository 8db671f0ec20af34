// host_files.h -- the few file-system calls the packager needs, with UTF-8 paths on every host
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vnpack {

namespace fs = std::filesystem;

// Paths travel as UTF-8 text inside the packager; these convert at the edges
// (on Windows a narrow fs::path would use the ANSI code page).
fs::path PathFromUtf8(const std::string& text);
std::string PathToUtf8(const fs::path& path);

struct FileFacts {
    uint64_t size = 0;
    int64_t mtime = 0;  // Unix seconds
    bool readOnly = false;
};

// False when the path does not name a readable regular file.
bool GetFileFacts(const fs::path& path, FileFacts* facts);

// fopen with a UTF-8-safe path; null on failure.
FILE* OpenFile(const fs::path& path, const char* mode);

// Whole file into memory; throws PackError naming `shownName` on failure.
std::vector<uint8_t> ReadWholeFile(const fs::path& path, const std::string& shownName);

// Writes a new file (replacing one of that name); throws PackError naming `shownName`.
void WriteWholeFile(const fs::path& path, const std::vector<uint8_t>& bytes, const std::string& shownName);

// 64-bit positioning of a stdio stream.
bool SeekFile(FILE* file, uint64_t position);

// The folder that holds the running program (empty when unknown).
fs::path ProgramFolder();

// True when standard error is a terminal (progress is shown only then).
bool StderrIsTerminal();

// The permission bits a new executable gets under the current umask; the
// temporary output starts private and gets these just before it is renamed.
void GiveDefaultPermissions(const fs::path& path);

// Renames `from` over `to` (replacing it); throws PackError naming `to`.
void MoveIntoPlace(const fs::path& from, const fs::path& to);

// An output under construction: a temporary twin beside the target, removed
// unless Commit renames it into place, so a failed run leaves no output.
class TempOutput {
public:
    explicit TempOutput(const fs::path& target);
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    FILE* File() { return file_; }
    void Commit();

private:
    fs::path target_;
    fs::path temp_;
    FILE* file_ = nullptr;
    bool committed_ = false;
};

// A folder only the current user can enter, made in the folder of `beside` (on the same
// file system, so its files can be renamed over it), removed with its
// contents at the end.
class WorkFolder {
public:
    explicit WorkFolder(const fs::path& beside);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    fs::path File(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

}  // namespace vnpack
