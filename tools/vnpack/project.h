// project.h -- a project folder read into the three trees and the list of application files
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"
#include "tools/vnpack/project_folder.h"
#include "tools/vnpack/signing.h"
#include "tree/data_tree.h"

namespace vnpack {

// One member of the payload beside the three trees.
struct AppFile {
    std::string memberName;  // relative path with '/': the stored name and the "files" tree's text
    fs::path source;         // empty for the uninstaller, which is made in memory
    uint64_t size = 0;
    int64_t mtime = 0;
    bool readOnly = false;
    bool scrambled = false;
    bool isUninstaller = false;
};

struct Project {
    DataNode settings;                        // "set.vndt" (root name empty)
    DataNode languages{"lang_doc_1.0"};       // "lng.lngp"
    DataNode skin{"Root"};                    // "res.vndt"
    std::vector<AppFile> files;               // sorted by member name, the uninstaller among them
    int64_t newestInput = 0;                  // newest mtime of the files the trees were made from
    uint64_t filesFolderSize = 0;             // bytes of the files folder (the uninstaller not counted)
    std::string projectFile;                  // project.toml as messages name it
    SigningOptions signing;                   // the [signing] table: nothing secret
    std::vector<std::string> warnings;
};

// Reads project.toml and everything it names, every path confined to the
// project folder. Throws PackError.
Project LoadProject(const fs::path& dir);
Project LoadProject(const ProjectFolder& folder);

// "fsize" is only known once the uninstaller is built. Throws when the sum
// does not fit the 32-bit value.
void SetMainFilesSize(Project& project, uint64_t uninstallerSize);

}  // namespace vnpack
