// project.cpp -- a project folder read into the three trees and the list of application files
#include "tools/vnpack/project.h"

#include <algorithm>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

Project LoadProject(const fs::path& dir) { return LoadProject(DiskFolder(dir)); }

Project LoadProject(const ProjectFolder& folder) {
    Project p;
    const std::string file = "project.toml";
    p.projectFile = folder.Shown(file);
    FolderEntry facts = folder.Look(file);
    if (facts.kind != EntryKind::File)
        throw PackError(folder.Shown(""), 0, "no project.toml in this folder; see the README for the project format");
    TomlReader t(folder.Read(file), p.projectFile);
    p.newestInput = facts.mtime;
    ReadProjectFile(folder, t, p);
    LoadSkin(folder, p.skin, &p.newestInput);
    return p;
}

void SetMainFilesSize(Project& project, uint64_t uninstallerSize) {
    uint64_t total = project.filesFolderSize + uninstallerSize;
    if (total > 0xFFFFFFFFull)
        throw PackError(project.projectFile, 0,
                        "the application's files add up to 4 GiB or more, more than the setup can show as the "
                        "space required");
    project.settings.SetValue(DataValue::MakeWord("fsize", DataType::Dword, static_cast<uint32_t>(total)));
}

}  // namespace vnpack
