// project.cpp -- a project folder read into the three trees and the list of application files
#include "tools/vnpack/project.h"

#include <algorithm>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

void NoteNewest(int64_t* newest, const fs::path& path) {
    FileFacts facts;
    if (GetFileFacts(path, &facts)) *newest = std::max(*newest, facts.mtime);
}

Project LoadProject(const fs::path& dir) {
    Project p;
    p.dir = dir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw PackError(PathToUtf8(dir), 0, "the project folder does not exist");
    fs::path file = dir / "project.toml";
    if (!fs::exists(file, ec))
        throw PackError(PathToUtf8(dir), 0, "no project.toml in this folder; see the README for the project format");
    TomlReader t(file, PathToUtf8(file));
    FileFacts facts;
    if (GetFileFacts(file, &facts)) p.newestInput = facts.mtime;
    ReadProjectFile(t, p);
    LoadSkin(dir / "skin", PathToUtf8(dir / "skin"), p.skin, &p.newestInput);
    return p;
}

void SetMainFilesSize(Project& project, uint64_t uninstallerSize) {
    if (project.fsizeGiven) return;
    uint64_t total = project.filesFolderSize + uninstallerSize;
    if (total > 0xFFFFFFFFull)
        throw PackError(PathToUtf8(project.dir / "project.toml"), 0,
                        "the application's files add up to 4 GiB or more, which 'fsize' cannot hold");
    project.settings.SetValue(DataValue::MakeWord("fsize", DataType::Dword, static_cast<uint32_t>(total)));
}

}  // namespace vnpack
