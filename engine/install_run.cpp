// install_run.cpp -- the run's worker: extraction, components, registry and log, or their removal
#include "engine/install_run.h"

#include <utility>
#include <vector>

#include "app/paths.h"
#include "engine/components.h"
#include "engine/run_platform.h"
#include "engine/scramble.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/macros.h"
#include "texts/text_lookup.h"

namespace {

CProgressReceiver* g_receiver = nullptr;

// The file tree of settings that have none.
const DataNode kNoFiles;

// The full bar and the completion line stay this long before the wizard
// moves on (or the update dialog closes): a short run would otherwise flash
// past, and the user could not see that it ended well.
constexpr uint32_t kFinalPauseMs = 400;

VN::WString Line(const VN::WString& label, const VN::WString& detail) { return label + u' ' + detail; }

// The labels of one extraction, looked up once rather than per file.
struct ExtractLabels {
    VN::WString output;
    VN::WString extract;
};

void ExtractFolder(ZipArchive& archive, const VN::WString& folder, const DataNode& node, const ExtractLabels& labels) {
    UninstallLog& log = GetSetupState().log;
    MakeRecordedFolder(folder);
    archive.SetBaseFolder(folder);
    ReportProgress(Line(labels.output, folder), false);
    for (const auto& value : node.Values()) {
        VN::WString target = VN::AnsiToWide(value->Key());
        ZipEntry entry;
        bool found = archive.FindEntry(value->WString(), &entry);
        ReportProgress(Line(labels.extract, target), true);
        log.RecordFile(JoinPath(folder, target));
        // A file that was not written now may be an earlier installation's
        // plain copy: unscrambling it would garble it.
        if (found && archive.ExtractEntryToFile(entry.index, target) == ExtractStatus::Ok)
            UnscrambleFile(folder, target);
    }
    for (const auto& child : node.Children())
        ExtractFolder(archive, CombinePath(folder, VN::AnsiToWide(child->Name())), *child, labels);
}

// PathFindExtensionW: from the last dot of the last element; a blank after
// that dot means there is no extension.
VN::WString ExtensionOf(const VN::WString& name) {
    size_t dot = VN::WString::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == u'.')
            dot = i;
        else if (name[i] == u'\\' || name[i] == u'/' || name[i] == u' ')
            dot = VN::WString::npos;
    }
    return dot == VN::WString::npos ? VN::WString() : name.substr(dot);
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool EqualIgnoringAsciiCase(const VN::WString& a, const VN::WString& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

bool IsScrambledName(const VN::WString& name) {
    VN::WString extension = ExtensionOf(name);
    if (extension.empty()) return false;
    for (const VN::WString& listed : GetSetupState().scrambledExtensions)
        if (EqualIgnoringAsciiCase(extension, listed)) return true;
    return false;
}

// The key an entry is written and deleted under, or none: an entry without
// a root 0-3 has no place, and one whose key names no subkey would address
// the root itself, which deletion would empty.
std::optional<VN::WString> EntryKey(const DataNode& entry, uint32_t* root) {
    *root = entry.GetDword("root", 0xFFFFFFFFu);
    if (*root > 3) return std::nullopt;
    auto key = GetSettingText(entry, "key");
    if (!key || key->find_first_not_of(u'\\') == VN::WString::npos) return std::nullopt;
    return key;
}

void SetRange(uint32_t total) {
    if (g_receiver) g_receiver->SetRange(total);
}

void RunInstallation(SetupState& state, const DataNode* reg) {
    SetRange(state.settings.GetDword("fcount", 0));
    // Settings without a file tree install no files, but the installation
    // folder is still made: the log and the links live there.
    const DataNode* files = state.settings.FindChild("files");
    ExtractFiles(state.installFolder, files ? *files : kNoFiles);
    for (const auto& component : state.components)
        if (component->IsSelected()) component->Install();
    if (const DataNode* vndtset = state.settings.FindChild("vndtset")) WriteApplicationSettings(*vndtset);
    if (reg) WriteRegistryEntries(*reg);
    state.log.RecordFile(state.logPath);
    state.log.Save(platform::FileSystemPath(state.logPath));
}

void RunUninstallation(SetupState& state, const DataNode* reg) {
    VN::WString removeLabel = GetText("tDelDir");
    VN::WString deleteLabel = GetText("tDelFile");
    // A damaged log's gaps and stray values were left out when it was loaded.
    SetRange(state.log.FileCount() + state.log.FolderCount());
    state.log.ForEachFile([&deleteLabel](const VN::WString& path) {
        ReportProgress(Line(deleteLabel, path), true);
        platform::DeleteFileForced(path);
    });
    // Subfolders were recorded after their parents, so they go first; a
    // folder that still holds something stays, and so do its parents.
    state.log.ForEachFolderFromLast([&removeLabel](const VN::WString& path) {
        ReportProgress(Line(removeLabel, path), true);
        platform::RemoveEmptyFolder(path);
    });
    if (reg) DeleteRegistryEntries(*reg);
    platform::RepaintDesktop();
}

unsigned WorkerRoutine(void*) { return SetupWorker(); }

}  // namespace

void SetProgressReceiver(CProgressReceiver* receiver) { g_receiver = receiver; }

void ReportProgress(const VN::WString& text, bool step) {
    if (g_receiver) g_receiver->AddLine(text, step);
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
    platform::PauseMilliseconds(kFinalPauseMs);
    state.running = false;
    state.completed = true;
    if (g_receiver) g_receiver->End();
    return 0;
}

bool ExtractFiles(const VN::WString& folder, const DataNode& files) {
    ZipArchive& archive = GetSetupState().archive;
    if (!archive.IsOpen()) return false;
    ExtractLabels labels{GetText("tOutput"), GetText("tExtract")};
    ExtractFolder(archive, folder, files, labels);
    return true;
}

void UnscrambleFile(const VN::WString& folder, const VN::WString& name) {
    if (!IsScrambledName(name)) return;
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

void WriteRegistryEntries(const DataNode& reg) {
    for (const auto& entry : reg.Children()) {
        uint32_t root = 0;
        auto key = EntryKey(*entry, &root);
        if (!key) continue;
        for (const auto& values : entry->Children()) {
            platform::RegistryKeyHandle handle = platform::CreateRegistryKey(root, *key);
            if (!handle) continue;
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

void DeleteRegistryEntries(const DataNode& reg) {
    for (const auto& entry : reg.Children()) {
        uint32_t root = 0;
        if (auto key = EntryKey(*entry, &root)) platform::DeleteRegistryTree(root, *key);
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
