// project_parts.h -- the pieces of the project reader, one job per file: settings, languages, skin, files
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vnpack/project.h"
#include "tools/vnpack/toml_reader.h"

namespace vnpack {

// project_settings.cpp: project.toml into the settings tree, with the
// languages and the files it names.
void ReadProjectFile(const ProjectFolder& folder, const TomlReader& project, Project& p);

// project_languages.cpp: lang/<code>.toml of every language into the pack.
// `list` is [setup] languages (null: every lang/*.toml, by name). Returns the
// codes in the order listed.
std::vector<std::string> LoadLanguages(const ProjectFolder& folder, const TomlReader& project,
                                       const toml::node* list, DataNode& pack, int64_t* newest);

// project_skin.cpp: skin/skin.toml and its pictures; an empty skin without it.
void LoadSkin(const ProjectFolder& folder, DataNode& skin, int64_t* newest);

// project_files.cpp: the files folder walked, and the uninstaller placed among its files.
struct FilesFolder {
    std::string path;                  // inside the project folder
    std::vector<AppFile> files;        // sorted by member name once the uninstaller is placed
    std::vector<std::string> folders;  // member names of every folder, sorted
    uint64_t bytes = 0;
};
// Throws PackError naming the file that cannot be installed.
void WalkFilesFolder(const ProjectFolder& folder, FilesFolder& out);
// "" when the uninstaller fits among the files under `name`, else why not.
std::string PlaceUninstaller(FilesFolder& files, const std::string& name);
// Marks the scrambled files, checks every member name and sorts the files.
void FinishFiles(const ProjectFolder& folder, FilesFolder& files, const std::vector<std::string>& scrambled);
// The settings' "files" tree: values name files, children are subfolders,
// both keyed by the names' UTF-8. True when a name is not ASCII (the setup
// must then be told to read the names as UTF-8).
bool WriteFilesTree(const FilesFolder& files, DataNode& node);
// True when a path relative to the installation folder ('\\' or '/') names
// one of the files or folders the setup installs (letter case aside).
bool IsInstalledPath(const FilesFolder& files, const std::string& path);

}  // namespace vnpack
