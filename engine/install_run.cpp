// install_run.cpp -- the run's worker: extraction, components, registry and log, or their removal
#include "engine/install_run.h"

#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/install_folder.h"
#include "engine/programs_entry.h"
#include "engine/registry_keys.h"
#include "engine/removal_scope.h"
#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/scramble.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "engine/uninstall_run.h"
#include "texts/macros.h"
#include "texts/text_lookup.h"
#include "tree/path_text.h"

namespace {

CProgressReceiver* g_receiver = nullptr;

// The file tree of settings that have none.
const DataNode kNoFiles;

// The full bar and the completion line stay this long before the wizard
// moves on (or the update dialog closes): a short run would otherwise flash
// past, and the user could not see that it ended well.
constexpr uint32_t kFinalPauseMs = 400;

// The labels of one extraction, looked up once rather than per file.
struct ExtractLabels {
    VN::WString output;
    VN::WString extract;
};

// A name of the file tree as a path inside `folder`, or none. The tree's
// keys come from the settings, which a hand-made or damaged setup may fill
// with "..\x" or "C:\x": cleaned like member names, and checked as the
// uninstallation checks its records, they cannot leave the folder.
std::optional<VN::WString> TargetName(const VN::WString& folder, const VN::String& key) {
    VN::WString name = CleanEntryName(FileTreeName(key, GetSetupState().utf8FileNames));
    if (name.empty()) return std::nullopt;
    auto normalFolder = NormalizePath(folder);
    auto normalPath = NormalizePath(JoinPath(folder, name));
    if (!normalFolder || !normalPath) return std::nullopt;
    auto below = PathBelow(*normalFolder, *normalPath);
    if (!below || below->empty()) return std::nullopt;
    return name;
}

void ExtractFolder(ZipArchive& archive, const VN::WString& folder, const DataNode& node, const ExtractLabels& labels) {
    UninstallLog& log = GetSetupState().log;
    MakeRecordedFolder(folder);
    archive.SetBaseFolder(folder);
    ReportProgress(labels.output, folder, false);
    for (const auto& value : node.Values()) {
        auto target = TargetName(folder, value->Key());
        if (!target) continue;
        ZipEntry entry;
        bool found = archive.FindEntry(value->WString(), &entry);
        ReportProgress(labels.extract, *target, true);
        log.RecordFile(JoinPath(folder, *target));
        // A file that was not written now may be an earlier installation's
        // plain copy: unscrambling it would garble it.
        if (!found) {
            LogError("not in the payload: ", value->WString(), 0);
        } else if (archive.ExtractEntryToFile(entry.index, *target) == ExtractStatus::Ok) {
            UnscrambleFile(folder, *target);
        } else {
            LogError("cannot extract ", JoinPath(folder, *target), platform::LastSystemError());
        }
    }
    for (const auto& child : node.Children()) {
        if (auto name = TargetName(folder, child->Name()))
            ExtractFolder(archive, CombinePath(folder, *name), *child, labels);
    }
}

void RunInstallation(SetupState& state, const DataNode* reg) {
    ReportRange(state.settings.GetDword("fcount", 0));
    // Settings without a file tree install no files, but the installation
    // folder is still made: the log and the links live there.
    const DataNode* files = state.settings.FindChild("files");
    ExtractFiles(state.installFolder, files ? *files : kNoFiles);
    for (const auto& component : state.components)
        if (component->IsSelected()) component->Install();
    if (const DataNode* vndtset = state.settings.FindChild("vndtset")) WriteApplicationSettings(*vndtset);
    if (reg) WriteRegistryEntries(*reg);
    const DataNode* arp = state.settings.FindChild("arp");
    if (arp && !CreateProgramsEntryKey(*arp)) state.failed = true;
    state.log.RecordFile(state.logPath);
    if (!state.log.Save(platform::FileSystemPath(state.logPath)))
        LogError("cannot save the uninstall log ", state.logPath, platform::LastSystemError());
    // last: its size counts the saved log
    if (arp && !WriteProgramsEntry(*arp)) state.failed = true;
}

unsigned WorkerRoutine(void*) { return SetupWorker(); }

}  // namespace

void SetProgressReceiver(CProgressReceiver* receiver) { g_receiver = receiver; }

void ReportRange(uint32_t total) {
    if (g_receiver) g_receiver->SetRange(total);
}


void ReportProgress(const VN::WString& text, bool step) {
    LogLine(text);
    if (g_receiver) g_receiver->AddLine(text, step);
}

void ReportProgress(const VN::WString& label, const VN::WString& detail, bool step) {
    ReportProgress(label + u' ' + detail, step);
}

bool StartSetupWorker() {
    SetupState& state = GetSetupState();
    if (state.running) return false;
    // Set here, not only by the worker, so that Cancel is ignored from the
    // moment the run is asked for.
    state.running = true;
    if (platform::StartDetachedThread(&WorkerRoutine)) return true;
    state.running = false;
    return false;
}

unsigned SetupWorker() {
    SetupState& state = GetSetupState();
    state.running = true;
    const DataNode* reg = state.settings.FindChild("reg");
    if (state.uninstallMode)
        RunUninstallation(state, reg);
    else
        RunInstallation(state, reg);
    ReportProgress(GetText("tCompleted"), true);
    // the pause lets a user read the last line; nobody reads an unattended run
    if (!state.unattended) platform::PauseMilliseconds(kFinalPauseMs);
    state.running = false;
    state.completed = true;
    if (g_receiver) g_receiver->End();
    return 0;
}

void StartRun(CProgressReceiver* receiver) {
    // one run per process, however often a page is shown
    const SetupState& state = GetSetupState();
    if (state.running || state.completed) return;
    SetProgressReceiver(receiver);
    if (!StartSetupWorker()) SetupWorker();
}

bool ExtractFiles(const VN::WString& folder, const DataNode& files) {
    ZipArchive& archive = GetSetupState().archive;
    if (!archive.IsOpen()) return false;
    ExtractLabels labels{GetText("tOutput"), GetText("tExtract")};
    ExtractFolder(archive, folder, files, labels);
    return true;
}

void UnscrambleFile(const VN::WString& folder, const VN::WString& name) {
    if (!HasScrambledExtension(name, GetSetupState().scrambledExtensions)) return;
    VN::WString path = platform::FileSystemPath(CombinePath(folder, name));
    VN::FileStream file;
    platform::KeptFileState kept = platform::OpenForRewrite(file, path);
    if (!file.IsOpen()) return;
    uint32_t size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    if (file.Read(bytes.data(), size) == size && file.Seek(0, VN::SeekBegin) == 0) {
        ScrambleBytes(bytes.data(), size);
        file.Write(bytes.data(), size);
    }
    platform::CloseAfterRewrite(file, path, kept);
}

std::optional<VN::WString> RegistryEntryKey(const DataNode& entry, uint32_t* root) {
    *root = entry.GetDword("root", kNoRegistryRoot);
    if (!IsRegistryRoot(*root)) return std::nullopt;
    auto key = GetSettingText(entry, "key");
    if (!key) return std::nullopt;
    VN::WString normal = NormalizeKey(*key);
    if (normal.empty()) return std::nullopt;
    return normal;
}

platform::RegistryKeyHandle CreateRecordedKey(uint32_t root, const VN::WString& key) {
    std::vector<VN::WString> created;
    platform::RegistryKeyHandle handle = platform::CreateRegistryKey(root, key, &created);
    UninstallLog& log = GetSetupState().log;
    for (const VN::WString& made : created) log.RecordKey(FormatKeyRecord(root, made));
    return handle;
}

void WriteRegistryEntries(const DataNode& reg) {
    for (const auto& entry : reg.Children()) {
        uint32_t root = 0;
        auto key = RegistryEntryKey(*entry, &root);
        if (!key) continue;
        for (const auto& values : entry->Children()) {
            platform::RegistryKeyHandle handle = CreateRecordedKey(root, *key);
            if (!handle) {
                LogError("cannot create the registry key ", *key, platform::LastSystemError());
                continue;
            }
            for (const auto& value : values->Values()) {
                VN::WString name = VN::AnsiToWide(value->Key());
                if (value->Is(DataType::Dword))
                    platform::SetRegistryDword(handle, name, value->Word());
                else if (value->Is(DataType::WString))
                    platform::SetRegistryString(handle, name, ExpandMacros(value->WString()));
            }
            platform::CloseRegistryKey(handle);
        }
    }
}

void WriteApplicationSettings(const DataNode& vndtset) {
    const DataNode* location = vndtset.FindChild("path");
    if (!location) return;
    VN::WString path = LocationToPath(*location);
    if (path.empty()) return;
    VN::WString folder = RemoveFileSpec(path);
    if (!folder.empty()) MakeRecordedFolder(folder);
    DataNode tree;
    tree.LoadFile(platform::FileSystemPath(path));
    for (const auto& value : vndtset.Values())
        if (!value->WString().empty()) tree.SetWString(value->Key(), ExpandMacros(value->WString()));
    GetSetupState().log.RecordFile(path);
    tree.SaveFile(platform::FileSystemPath(path));
}
