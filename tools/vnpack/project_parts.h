// project_parts.h -- the pieces of the project reader, one job per file: settings, languages, skin, files
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vnpack/project.h"
#include "tools/vnpack/toml_reader.h"

namespace vnpack {

// project.cpp: `newest` raised to the file's modification time.
void NoteNewest(int64_t* newest, const fs::path& path);

// project_settings.cpp: project.toml into the settings tree, with the
// languages and the files it names.
void ReadProjectFile(const TomlReader& project, Project& p);

// project_languages.cpp: lang/<code>.toml of every language into the pack,
// in the order 'languages' lists them (else every lang/*.toml, by name).
// Returns the codes.
std::vector<std::string> LoadLanguages(const fs::path& dir, const TomlReader& project, DataNode& pack,
                                       int64_t* newest);

// project_skin.cpp: skin/skin.toml and its pictures; an empty skin without it.
void LoadSkin(const fs::path& skinDir, const std::string& shownDir, DataNode& skin, int64_t* newest);

// project_files.cpp: the files folder walked, and the uninstaller placed among its files.
struct FilesFolder {
    fs::path dir;
    std::string shown;                 // how messages name the folder
    std::vector<AppFile> files;        // sorted by member name once finished
    std::vector<std::string> folders;  // member names of every folder, sorted once finished
    uint64_t bytes = 0;
};
// Throws PackError naming the file that cannot be installed.
void WalkFilesFolder(FilesFolder& out);
// "" when the uninstaller fits among the files under `name`, else why not.
std::string PlaceUninstaller(FilesFolder& files, const std::string& name);
// Marks the scrambled files, checks every member name and sorts the files.
void FinishFiles(FilesFolder& files, const std::vector<std::string>& scrambled);
// The settings' "files" tree: values name files, children are subfolders.
void WriteFilesTree(const FilesFolder& files, DataNode& node);

}  // namespace vnpack
