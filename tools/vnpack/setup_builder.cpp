// setup_builder.cpp -- puts stub, payload archive and trailer together into a setup executable
#include "tools/vnpack/setup_builder.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <zlib.h>

#include "engine/pe_format.h"
#include "engine/scramble.h"
#include "engine/zip_format.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/signing.h"
#include "tools/vnpack/zip_writer.h"
#include "tree/tree_writer.h"

namespace vnpack {

namespace {

// Member order of the trees; the setup looks them up by name.
const char* const kTreeNames[3] = {"set.vndt", "lng.lngp", "res.vndt"};

// Feeds the bytes [from, to) of the sink to `take`, a block at a time.
template <typename Take>
void ReadBack(ByteSink& sink, uint64_t from, uint64_t to, Take take) {
    std::vector<uint8_t> block(1 << 16);
    for (uint64_t at = from; at < to;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), to - at));
        sink.ReadAt(at, block.data(), n);
        take(block.data(), n, at);
        at += n;
    }
}

Pe::Headers StubHeaders(const std::vector<uint8_t>& stub) {
    Pe::Headers h;
    if (!Pe::ParseHeaders(stub.data(), stub.size(), &h) || h.certificateTable != 0)
        throw PackError("", 0, "internal error: the stub's headers were not checked");
    return h;
}

// Files and bytes done of the total, on one terminal line.
class ProgressLine {
public:
    ProgressLine(bool enabled, uint32_t files, uint64_t bytes) : on_(enabled), files_(files), bytes_(bytes) {}
    void FileDone() {
        ++doneFiles_;
        Show();
    }
    void AddBytes(uint64_t n) {
        doneBytes_ += n;
        if (doneBytes_ - shownBytes_ >= (1u << 22)) Show();
    }
    void End() {
        if (!on_) return;
        Show();
        fputc('\n', stderr);
    }

private:
    void Show() {
        if (!on_) return;
        shownBytes_ = doneBytes_;
        fprintf(stderr, "\rvnpack: %u/%u files, %.1f/%.1f MB", doneFiles_, files_, doneBytes_ / 1048576.0,
                bytes_ / 1048576.0);
        fflush(stderr);
    }
    bool on_;
    uint32_t files_;
    uint64_t bytes_;
    uint32_t doneFiles_ = 0;
    uint64_t doneBytes_ = 0;
    uint64_t shownBytes_ = 0;
};

}  // namespace

uint32_t PeChecksum(ByteSink& sink, uint64_t length, uint32_t checksumOffset) {
    uint64_t sum = 0;
    uint8_t pending = 0;
    bool odd = false;
    ReadBack(sink, 0, length, [&](const uint8_t* data, size_t n, uint64_t at) {
        for (size_t i = 0; i < n; ++i) {
            uint64_t position = at + i;
            uint8_t byte = position >= checksumOffset && position < checksumOffset + 4u ? 0 : data[i];
            if (odd) sum += uint32_t(pending) | uint32_t(byte) << 8;
            else pending = byte;
            odd = !odd;
        }
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    });
    if (odd) sum += pending;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + length);
}

void SealExecutable(ByteSink& sink, uint32_t archivePosition, uint32_t mode, const Pe::Headers& headers) {
    uint64_t archiveEnd = sink.Position();
    uLong crc = crc32(0, nullptr, 0);
    ReadBack(sink, archivePosition, archiveEnd, [&crc](const uint8_t* data, size_t n, uint64_t) {
        crc = crc32(crc, data, static_cast<uInt>(n));
    });
    Zip::Trailer t;
    t.archivePosition = archivePosition;
    t.archiveCrc = static_cast<uint32_t>(crc);
    t.mode = mode;
    uint8_t bytes[Zip::kTrailerSize];
    Zip::SerializeTrailer(t, bytes);
    sink.Write(bytes, sizeof bytes);

    uint64_t length = sink.Position();
    uint8_t checksum[4];
    Zip::ByteWriter(checksum).U32(PeChecksum(sink, length, headers.checksumOffset));
    sink.SeekTo(headers.checksumOffset);
    sink.Write(checksum, sizeof checksum);
    sink.SeekTo(length);
}

void FinishArchive(ZipWriter& zip) { zip.Finish(Zip::kTrailerSize, Pe::kCertificateAlignment); }

std::vector<fs::path> DefaultStubPaths(Arch arch) {
    std::string name = arch == Arch::X64 ? "vnsetup-x64.exe" : "vnsetup-x86.exe";
    fs::path dir = ProgramFolder();
    return {dir / name, dir / ".." / "share" / "vnis" / name};
}

void CheckStub(const std::vector<uint8_t>& stub, Arch arch, const std::string& shownName) {
    Pe::Headers h;
    if (!Pe::ParseHeaders(stub.data(), stub.size(), &h))
        throw PackError(shownName, 0,
                        "is not a Windows program (no MZ/PE header); --stub must name the setup program");
    uint16_t wanted = arch == Arch::X64 ? Pe::kMachineAmd64 : Pe::kMachineI386;
    if (h.machine != wanted)
        throw PackError(shownName, 0,
                        std::string("is a ") +
                            (h.machine == Pe::kMachineAmd64 ? "64-bit (x64)"
                             : h.machine == Pe::kMachineI386 ? "32-bit (x86)"
                                                             : "foreign") +
                            " program but --arch " + (arch == Arch::X64 ? "x64" : "x86") +
                            " was asked for; name the matching stub or architecture");
    // A payload behind a certificate table would lie outside what the
    // setup's signature covers; the setup is signed after it is built.
    if (h.certificateTable != 0 || h.certificateTableSize != 0)
        throw PackError(shownName, 0, "is signed; use the unsigned setup program as stub (the finished setup is signed)");
    if (stub.size() >= 0xFFFFFFFFull) throw PackError(shownName, 0, "is 4 GiB or larger");
}

std::optional<int64_t> ReadSourceDateEpoch() {
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < 0)
        throw PackError("SOURCE_DATE_EPOCH", 0,
                        std::string("is \"") + text + "\"; it must be a whole number of seconds since 1970");
    return static_cast<int64_t>(v);
}

std::vector<uint8_t> EncodeTree(const DataNode& node) { return TreeEncoding::ToBytes(node); }

// The uninstaller extracts nothing: its settings leave out the file tree,
// which for an application of many files is most of the settings.
DataNode SettingsForUninstaller(const DataNode& settings) {
    DataNode copy(settings.Name());
    for (const auto& value : settings.Values()) copy.SetValue(std::make_unique<DataValue>(*value));
    for (const auto& child : settings.Children())
        if (child->Name() != "files") copy.FindChild(child->Name(), true)->Assign(*child);
    return copy;
}

std::vector<uint8_t> BuildUninstaller(const std::vector<uint8_t>& stub, const std::vector<uint8_t> trees[3],
                                      int64_t time) {
    MemorySink sink;
    sink.Write(stub.data(), stub.size());
    ZipWriter zip(sink, "uninstaller");
    // Stored, not deflated: the uninstaller's size must not depend on the
    // value of "fsize" that it itself is counted in.
    MemberOptions options;
    options.time = time;
    options.tryDeflate = false;
    for (int i = 0; i < 3; ++i) {
        MemorySource source(trees[i].data(), trees[i].size());
        zip.AddMember(kTreeNames[i], source, trees[i].size(), options);
    }
    FinishArchive(zip);
    SealExecutable(sink, static_cast<uint32_t>(stub.size()), Zip::kModeLauncher, StubHeaders(stub));
    return std::move(sink.Bytes());
}

BuildResult CheckSetup(const BuildOptions& options) {
    Project project = LoadProject(options.projectDir);
    SetMainFilesSize(project, 0);  // the uninstaller, some 100 KiB, is not known without a stub
    SigningOptions signing = project.signing.OverriddenBy(options.signing);
    if (!options.noSign && signing.Any()) Signer check(signing);
    BuildResult result;
    result.warnings = project.warnings;
    result.memberCount = static_cast<uint32_t>(project.files.size());
    return result;
}

BuildResult BuildSetup(const BuildOptions& options) {
    Project project = LoadProject(options.projectDir);
    BuildResult result;
    result.warnings = project.warnings;

    fs::path stubPath = options.stub;
    if (stubPath.empty()) {
        std::string looked;
        for (const fs::path& candidate : DefaultStubPaths(options.arch)) {
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                stubPath = candidate;
                break;
            }
            looked += (looked.empty() ? "" : " and ") + PathToUtf8(candidate);
        }
        if (stubPath.empty())
            throw PackError("", 0, "no setup program to use as stub: looked for " + looked +
                                       "; name one with --stub FILE");
    }
    // Before anything is built: a missing key or osslsigncode stops here.
    std::optional<Signer> signer;
    SigningOptions signing = project.signing.OverriddenBy(options.signing);
    if (!options.noSign && signing.Any()) signer.emplace(signing);

    std::string stubName = PathToUtf8(stubPath);
    std::vector<uint8_t> stub = ReadWholeFile(stubPath, stubName);
    CheckStub(stub, options.arch, stubName);

    int64_t treeTime = options.sourceDateEpoch.value_or(project.newestInput);
    std::vector<uint8_t> trees[3];
    trees[1] = EncodeTree(project.languages);
    trees[2] = EncodeTree(project.skin);
    trees[0] = EncodeTree(project.settings);
    std::vector<uint8_t> uninstallerTrees[3] = {EncodeTree(SettingsForUninstaller(project.settings)), trees[1],
                                                trees[2]};
    std::vector<uint8_t> uninstaller = BuildUninstaller(stub, uninstallerTrees, treeTime);
    SetMainFilesSize(project, uninstaller.size());
    trees[0] = EncodeTree(project.settings);
    uninstallerTrees[0] = EncodeTree(SettingsForUninstaller(project.settings));
    size_t before = uninstaller.size();
    uninstaller = BuildUninstaller(stub, uninstallerTrees, treeTime);
    if (uninstaller.size() != before) throw PackError("", 0, "internal error: the uninstaller changed size");

    // Signed after "fsize" was counted, so a signed build differs from the
    // unsigned one only by its signatures (the space shown leaves them out).
    std::optional<WorkFolder> work;
    if (signer) {
        work.emplace(options.output);
        uninstaller = signer->SignBytes(uninstaller, *work, "uninstaller");
    }

    uint64_t totalBytes = 0;
    for (AppFile& f : project.files) {
        if (f.isUninstaller) f.size = uninstaller.size();
        totalBytes += f.size;
    }
    ProgressLine progress(options.showProgress, static_cast<uint32_t>(project.files.size()), totalBytes);

    std::string outName = PathToUtf8(options.output);
    fs::path unsignedOutput = work ? work->File("setup.exe") : options.output;
    TempOutput out(unsignedOutput);
    FileSink sink(out.File(), outName);
    sink.Write(stub.data(), stub.size());
    ZipWriter zip(sink, outName, [&](uint64_t n) { progress.AddBytes(n); });
    MemberOptions treeOptions;
    treeOptions.time = treeTime;
    for (int i = 0; i < 3; ++i) {
        MemorySource source(trees[i].data(), trees[i].size());
        zip.AddMember(kTreeNames[i], source, trees[i].size(), treeOptions);
    }
    for (const AppFile& f : project.files) {
        MemberOptions fileOptions;
        fileOptions.time = options.sourceDateEpoch.value_or(f.isUninstaller ? treeTime : f.mtime);
        fileOptions.readOnly = f.readOnly;
        std::string shown = f.isUninstaller ? "uninstaller" : PathToUtf8(f.source);
        if (f.isUninstaller || f.scrambled) {
            std::vector<uint8_t> bytes = f.isUninstaller ? uninstaller : ReadWholeFile(f.source, shown);
            if (f.scrambled) ScrambleBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
            MemorySource source(bytes.data(), bytes.size());
            zip.AddMember(f.memberName, source, f.size, fileOptions);
        } else {
            FileSource source(f.source, shown);
            zip.AddMember(f.memberName, source, f.size, fileOptions);
        }
        progress.FileDone();
    }
    FinishArchive(zip);
    SealExecutable(sink, static_cast<uint32_t>(stub.size()), Zip::kModeInstaller, StubHeaders(stub));
    progress.End();
    result.memberCount = static_cast<uint32_t>(zip.Members().size());
    result.outputSize = sink.Position();
    out.Commit();
    if (signer) {
        fs::path signedOutput = work->File("setup-signed.exe");
        signer->SignFile(unsignedOutput, signedOutput, outName);
        GiveDefaultPermissions(signedOutput);
        result.outputSize = fs::file_size(signedOutput);
        MoveIntoPlace(signedOutput, options.output);
    }
    return result;
}

}  // namespace vnpack
