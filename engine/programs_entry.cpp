// programs_entry.cpp -- the installed-programs entry: its values composed portably, written and deleted through the run platform
#include "engine/programs_entry.h"

#include <vector>

#include "engine/registry_keys.h"
#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "engine/uninstall_run.h"
#include "tree/path_text.h"

namespace {

constexpr size_t kMaxKeyName = 255;

bool IsPlainKeyName(const VN::WString& name) {
    if (name.empty() || name.size() > kMaxKeyName) return false;
    bool onlyDotsOrBlanks = true;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u'\\') return false;
        if (c != u'.' && c != u' ') onlyDotsOrBlanks = false;
    }
    return !onlyDotsOrBlanks;
}

VN::WString WithBackslashes(VN::WString path) {
    for (char16_t& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

void AddText(ProgramsEntry& entry, const char16_t* name, const VN::WString& text) {
    entry.values.push_back({name, ProgramsEntryValue::Kind::Text, text});
}

// A value the settings may leave out: written when its text is not empty,
// otherwise removed, so that an upgrade does not keep an older one.
void AddOptional(ProgramsEntry& entry, const char16_t* name, const DataNode& arp, const char* key) {
    auto text = GetSettingText(arp, key);
    if (text && !text->empty())
        AddText(entry, name, *text);
    else
        entry.values.push_back({name, ProgramsEntryValue::Kind::Absent, VN::WString()});
}

void AddNumber(ProgramsEntry& entry, const char16_t* name, uint32_t number) {
    entry.values.push_back({name, ProgramsEntryValue::Kind::Number, VN::WString(), number});
}

}  // namespace

std::optional<VN::WString> ProgramsEntryKey(const DataNode& arp, uint32_t* root) {
    *root = arp.GetDword("root", 0);
    bool perUser = *root == uint32_t(RegistryRoot::CurrentUser);
    if (!perUser && *root != uint32_t(RegistryRoot::LocalMachine)) return std::nullopt;
    // taken as stored: a macro would let the name change between versions
    VN::WString name = arp.GetWString("key", VN::WString());
    if (!IsPlainKeyName(name)) return std::nullopt;
    return VN::WString(kUninstallKey) + u'\\' + name;
}

std::optional<ProgramsEntry> ComposeProgramsEntry(const DataNode& arp, const VN::WString& installFolder,
                                                  const VN::WString& version, uint64_t installedBytes) {
    ProgramsEntry entry;
    auto key = ProgramsEntryKey(arp, &entry.root);
    if (!key) return std::nullopt;
    entry.key = *key;
    auto uninstaller = GetSettingText(arp, "uninstaller");
    if (!uninstaller) return std::nullopt;
    VN::WString uninstallerPath = JoinPath(installFolder, WithBackslashes(*uninstaller));
    // quoted: the folder may hold blanks, and the list of installed programs
    // runs the text as a command line
    VN::WString command = u"\"" + uninstallerPath + u"\"";

    auto displayName = GetSettingText(arp, "DisplayName");
    AddText(entry, u"DisplayName", displayName ? *displayName : arp.GetWString("key", VN::WString()));
    AddText(entry, u"DisplayVersion", version);
    AddOptional(entry, u"Publisher", arp, "Publisher");
    AddText(entry, u"InstallLocation", installFolder);
    auto icon = GetSettingText(arp, "DisplayIcon");
    if (icon)
        AddText(entry, u"DisplayIcon", JoinPath(installFolder, WithBackslashes(*icon)));
    else
        entry.values.push_back({u"DisplayIcon", ProgramsEntryValue::Kind::Absent, VN::WString()});
    AddText(entry, u"UninstallString", command);
    AddText(entry, u"QuietUninstallString", command + u" /quiet");
    AddNumber(entry, u"EstimatedSize", SizeInKiB(installedBytes));
    // the setup has no change or repair mode: the list must not offer them
    AddNumber(entry, u"NoModify", 1);
    AddNumber(entry, u"NoRepair", 1);
    AddOptional(entry, u"URLInfoAbout", arp, "URLInfoAbout");
    AddOptional(entry, u"HelpLink", arp, "HelpLink");
    return entry;
}

uint32_t SizeInKiB(uint64_t bytes) {
    uint64_t kib = bytes / 1024 + (bytes % 1024 != 0);
    return kib > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}

uint64_t InstalledBytes(const UninstallLog& log) {
    uint64_t total = 0;
    log.ForEachFile([&total](const VN::WString& path) {
        VN::FileStream file;
        if (file.Open(platform::FileSystemPath(path), true)) total += file.GetSize();
    });
    return total;
}

bool CreateProgramsEntryKey(const DataNode& arp) {
    uint32_t root = 0;
    auto path = ProgramsEntryKey(arp, &root);
    if (!path) return false;
    std::vector<VN::WString> created;
    platform::RegistryKeyHandle key = platform::CreateRegistryKey(root, *path, &created);
    if (!key) return false;
    platform::CloseRegistryKey(key);
    UninstallLog& log = GetSetupState().log;
    for (const VN::WString& made : created) log.RecordKey(FormatKeyRecord(root, made));
    return true;
}

bool WriteProgramsEntry(const DataNode& arp) {
    SetupState& state = GetSetupState();
    auto entry = ComposeProgramsEntry(arp, state.installFolder, state.payloadVersion, InstalledBytes(state.log));
    if (!entry) return false;
    platform::RegistryKeyHandle key = platform::CreateRegistryKey(entry->root, entry->key, nullptr);
    if (!key) return false;
    bool written = true;
    for (const ProgramsEntryValue& value : entry->values) {
        switch (value.kind) {
            case ProgramsEntryValue::Kind::Text:
                written = platform::SetRegistryString(key, value.name, value.text) && written;
                break;
            case ProgramsEntryValue::Kind::Number:
                written = platform::SetRegistryDword(key, value.name, value.number) && written;
                break;
            case ProgramsEntryValue::Kind::Absent:
                platform::DeleteRegistryValue(key, value.name);
                break;
        }
    }
    platform::CloseRegistryKey(key);
    return written;
}

void DeleteProgramsEntry(const DataNode& arp, const UninstallLog& log) {
    uint32_t root = 0;
    auto key = ProgramsEntryKey(arp, &root);
    if (!key) return;
    LogRegistryDeletion(platform::DeleteRegistryTree(root, *key), root, *key, {});
    KeyRecord entry{root, *key};
    DeleteEmptyRecordedKeys(
        log,
        [](const KeyRecord& record, const void* context) {
            const KeyRecord& own = *static_cast<const KeyRecord*>(context);
            return record.root == own.root && IsKeyOrParent(record.key, own.key);
        },
        &entry);
}
