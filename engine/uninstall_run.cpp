// uninstall_run.cpp -- removing what the log records inside its scope, and undoing the registry entries
#include "engine/uninstall_run.h"

#include <memory>
#include <string>

#include "engine/components.h"
#include "engine/install_run.h"
#include "engine/platform.h"
#include "engine/programs_entry.h"
#include "engine/registry_keys.h"
#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/text_lookup.h"
#include "tree/path_text.h"

namespace {

struct RemovalLabels {
    VN::WString file, folder, skipped;
};

// Removes one record where the scope allows it; false when it was skipped.
// What is there and stays (in use, no right) is a failure of the run, but
// for a folder that still holds something (the user's files) and for the
// file of a launcher that waits for this copy, which the copy's removal
// script deletes once the launcher has ended.
bool RemoveRecord(const RemovalScope& scope, const platform::RemovalBase* bases, const RemovalLabels& labels,
                  const VN::WString& launcher, const VN::WString& path, bool folder) {
    auto place = scope.Locate(path);
    platform::RemovalTarget target;
    platform::RemovalCheck check =
        place ? target.Open(bases[place->folder], place->relative, folder) : platform::RemovalCheck::Refused;
    if (check == platform::RemovalCheck::Refused) {
        ReportProgress(labels.skipped, path, true);
        return false;
    }
    platform::RemovalResult result = platform::RemovalResult::Removed;
    if (check == platform::RemovalCheck::Ready) result = target.Remove();
    if (check == platform::RemovalCheck::Blocked) result = platform::RemovalResult::Failed;
    uint32_t error = platform::LastSystemError();
    ReportProgress(folder ? labels.folder : labels.file, path, true);
    bool launcherFile = !folder && !launcher.empty() && platform::SamePathText(path, launcher);
    if (result == platform::RemovalResult::Failed && !launcherFile)
        LogError(folder ? "cannot remove the folder " : "cannot delete ", path, error);
    return true;
}

// True when the record names a key on the way to a key of these entries:
// the log may have been changed, and a record counts only there.
bool LeadsToAnEntry(const DataNode& reg, const KeyRecord& record) {
    for (const auto& entry : reg.Children()) {
        uint32_t root = 0;
        auto key = RegistryEntryKey(*entry, &root);
        if (key && root == record.root && IsKeyOrParent(record.key, *key)) return true;
    }
    return false;
}

}  // namespace

RemovalScope OwnRemovalScope(const SetupState& state) {
    RemovalScope scope;
    scope.AddFolder(state.uninstallFolder);
    AddShortcutPaths(state.settings, state.userOnly, scope);
    // The application's settings file and its folder, each below the shell
    // folder its location names, or for a full path below the folder above
    // its own (never a root or a shell folder itself).
    const DataNode* vndtset = state.settings.FindChild("vndtset");
    const DataNode* location = vndtset ? vndtset->FindChild("path") : nullptr;
    auto file = location ? NormalizePath(LocationToPath(*location)) : std::nullopt;
    if (file) {
        VN::WString folder = RemoveFileSpec(*file);
        uint32_t csid = location->GetDword("csid", 0);
        VN::WString base = csid ? platform::GetShellFolder(csid) : RemoveFileSpec(folder);
        scope.AddPath(base, *file);
        scope.AddPath(base, folder);
    }
    return scope;
}

void RunUninstallation(SetupState& state, const DataNode* reg) {
    RemovalLabels labels{GetText("tDelFile"), GetText("tDelDir"), GetText("tSkip")};
    RemovalScope scope = OwnRemovalScope(state);
    std::unique_ptr<platform::RemovalBase[]> bases(new platform::RemovalBase[scope.FolderCount()]);
    for (size_t i = 0; i < scope.FolderCount(); ++i) bases[i].Open(scope.Folder(i), scope.IsWholeFolder(i));

    // A damaged log's gaps and stray values were left out when it was loaded.
    ReportRange(state.log.FileCount() + state.log.FolderCount());
    uint32_t skipped = 0;
    state.log.ForEachFile([&](const VN::WString& path) {
        if (!RemoveRecord(scope, bases.get(), labels, state.launcherPath, path, false)) ++skipped;
    });
    // Subfolders were recorded after their parents, so they go first; a
    // folder that still holds something stays, and so do its parents.
    state.log.ForEachFolderFromLast([&](const VN::WString& path) {
        if (!RemoveRecord(scope, bases.get(), labels, state.launcherPath, path, true)) ++skipped;
    });
    if (skipped > 0) ReportProgress(GetText("tSkipped"), VN::DecimalText(skipped), false);
    if (reg) DeleteRegistryEntries(*reg, state.log);
    if (const DataNode* arp = state.settings.FindChild("arp")) DeleteProgramsEntry(*arp, state.log);
    platform::RepaintDesktop();
}

void DeleteRegistryEntries(const DataNode& reg, const UninstallLog& log) {
    for (const auto& entry : reg.Children()) {
        uint32_t root = 0;
        auto key = RegistryEntryKey(*entry, &root);
        if (!key) continue;
        // vnpack lets an entry ask for this only for a product's own key
        if (entry->GetBool("delkey", false)) {
            LogRegistryDeletion(platform::DeleteRegistryTree(root, *key), root, *key, {});
            continue;
        }
        for (const auto& values : entry->Children()) {
            for (const auto& value : values->Values()) {
                // what the installation writes, and nothing else of that name
                if (!value->Is(DataType::Dword) && !value->Is(DataType::WString)) continue;
                VN::WString name = VN::AnsiToWide(value->Key());
                LogRegistryDeletion(platform::DeleteRegistryValue(root, *key, name), root, *key, name);
            }
        }
    }
    DeleteEmptyRecordedKeys(
        log,
        [](const KeyRecord& record, const void* entries) {
            return LeadsToAnEntry(*static_cast<const DataNode*>(entries), record);
        },
        &reg);
}

void DeleteEmptyRecordedKeys(const UninstallLog& log, bool (*wanted)(const KeyRecord& record, const void* context),
                             const void* context) {
    log.ForEachKeyFromLast([wanted, context](const VN::WString& text) {
        auto record = ParseKeyRecord(text);
        if (record && wanted(*record, context))
            LogRegistryDeletion(platform::DeleteRegistryKeyIfEmpty(record->root, record->key), record->root,
                                record->key, {});
    });
}
