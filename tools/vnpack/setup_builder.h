// setup_builder.h -- puts stub, payload archive and trailer together into a setup executable
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pe_format.h"
#include "tools/vnpack/host_files.h"
#include "tools/vnpack/project.h"

namespace vnpack {

class ByteSink;
class ZipWriter;

enum class Arch { X64, X86 };

struct BuildOptions {
    fs::path projectDir;
    fs::path output;
    Arch arch = Arch::X64;
    fs::path stub;                           // empty: the setup program installed beside vnpack
    std::optional<int64_t> sourceDateEpoch;  // every member gets this time when set
    bool showProgress = false;
    // Given on the command line; each replaces the project's [signing] (the
    // key source as a whole). With any of them, the uninstaller is signed
    // before it becomes a member, then the finished setup.
    SigningOptions signing;
    bool noSign = false;  // build unsigned whatever [signing] says
};

struct BuildResult {
    std::vector<std::string> warnings;
    uint32_t memberCount = 0;
    uint64_t outputSize = 0;
};

// Builds the setup into a temporary file beside the output and renames it
// at the end, so a failed build leaves no output. Throws PackError.
BuildResult BuildSetup(const BuildOptions& options);

// Everything BuildSetup checks before it writes, without a stub and without
// writing anything: the project, the size the setup can show, the signing
// key and osslsigncode when the build would sign. Returns the warnings and
// the number of files the setup would install. Throws PackError.
BuildResult CheckSetup(const BuildOptions& options);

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

// The PE checksum of the sink's first `length` bytes: 16-bit words summed
// with end-around carry, the checksum field itself counted as zero, plus the
// length.
uint32_t PeChecksum(ByteSink& sink, uint64_t length, uint32_t checksumOffset);

// Finishes the archive so that the trailer after it ends 8-byte aligned,
// where a signature's certificate table may begin.
void FinishArchive(ZipWriter& zip);

// Ends an executable whose archive was just finished: the trailer with the
// archive's CRC-32, then the PE checksum, so that signing it changes no byte
// before its certificate table and a signature can be removed again to give
// back exactly these bytes.
void SealExecutable(ByteSink& sink, uint32_t archivePosition, uint32_t mode, const Pe::Headers& headers);

}  // namespace vnpack
