// setup_builder.h -- puts stub, payload archive and trailer together into a setup executable
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"
#include "tools/vnpack/project.h"

namespace vnpack {

enum class Arch { X64, X86 };

struct BuildOptions {
    fs::path projectDir;
    fs::path output;
    Arch arch = Arch::X64;
    fs::path stub;                           // empty: the setup program installed beside vnpack
    std::optional<int64_t> sourceDateEpoch;  // every member gets this time when set
    bool showProgress = false;
};

struct BuildResult {
    std::vector<std::string> warnings;
    uint32_t memberCount = 0;
    uint64_t outputSize = 0;
};

// Builds the setup into a temporary file beside the output and renames it
// at the end, so a failed build leaves no output. Throws PackError.
BuildResult BuildSetup(const BuildOptions& options);

// Where the stub is looked for when --stub is not given, in order.
std::vector<fs::path> DefaultStubPaths(Arch arch);

// Checks that the bytes are a Windows program of the architecture.
void CheckStub(const std::vector<uint8_t>& stub, Arch arch, const std::string& shownName);

// SOURCE_DATE_EPOCH, or nothing when unset; a value that is not a whole
// number of seconds is an error.
std::optional<int64_t> ReadSourceDateEpoch();

// The encoded form of a tree, as a payload member holds it.
std::vector<uint8_t> EncodeTree(const DataNode& node);

// The uninstaller: the stub, an archive of the three trees, mode word 1.
std::vector<uint8_t> BuildUninstaller(const std::vector<uint8_t>& stub, const std::vector<uint8_t> trees[3],
                                      int64_t time);

}  // namespace vnpack
