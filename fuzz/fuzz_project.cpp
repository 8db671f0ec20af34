// fuzz_project.cpp -- the project reader on any project folder held in memory
//
// The input is the folder as text: project.toml's bytes, then for each
// further file a line "@@ PATH" and the file's bytes up to the next one.
// Whatever the folder holds, the reader either gives trees that encode, or throws PackError with a message free of raw control
// characters; any other exception, crash or leak is a finding.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project.h"
#include "tools/vnpack/project_folder.h"
#include "tree/tree_writer.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A path a folder on disk could hold: normalized, and not both a file and
// a folder.
bool Acceptable(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& path) {
    std::string relative, problem;
    if (!vnpack::NormalizeProjectPath(path, &relative, &problem) || relative != path || path.empty()) return false;
    for (const auto& [other, bytes] : files) {
        if (other.compare(0, path.size() + 1, path + "/") == 0) return false;
        if (path.compare(0, other.size() + 1, other + "/") == 0) return false;
    }
    return true;
}

std::map<std::string, std::vector<uint8_t>> FolderFromText(std::string_view input) {
    std::map<std::string, std::vector<uint8_t>> files;
    const std::string_view marker = "\n@@ ";
    std::string path = "project.toml";
    for (;;) {
        size_t next = input.find(marker);
        std::string_view bytes = input.substr(0, next);
        if (Acceptable(files, path) && !files.count(path)) files[path].assign(bytes.begin(), bytes.end());
        if (next == std::string_view::npos) break;
        input.remove_prefix(next + marker.size());
        size_t eol = input.find('\n');
        path = std::string(input.substr(0, eol));
        input.remove_prefix(eol == std::string_view::npos ? input.size() : eol + 1);
    }
    return files;
}

// The trees encode as a build stores them; decoding is fuzz_tree's job.
bool Encodes(const DataNode& tree) { return !TreeEncoding::ToBytes(tree).empty(); }

bool Printable(const std::string& line) {
    for (unsigned char c : line)
        if (c < 0x20 || c == 0x7F) return false;
    return !line.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    vnpack::MemoryFolder folder(FolderFromText(std::string_view(reinterpret_cast<const char*>(data), size)));
    try {
        vnpack::Project p = vnpack::LoadProject(folder);
        vnpack::SetMainFilesSize(p, 1000);
        Check(Encodes(p.settings) && Encodes(p.languages) && Encodes(p.skin));
        for (size_t i = 1; i < p.files.size(); ++i) Check(p.files[i - 1].memberName < p.files[i].memberName);
    } catch (const vnpack::PackError& e) {
        for (const std::string& line : e.Lines()) Check(Printable(line));
    }
    return 0;
}
