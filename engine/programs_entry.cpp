// programs_entry.cpp -- the installed-programs entry: its values composed portably, written and deleted through the run platform
#include "engine/programs_entry.h"

#include "engine/install_run.h"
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

// Where each value of the entry comes from.
enum class Source : uint8_t {
    Title,     // the setting of its name, else the entry's key name
    Setting,   // the setting of its name; removed when that is empty
    Icon,      // the setting of its name, a path in the folder; removed without one
    Version,   // the version installed
    Folder,    // the installation folder
    Command,   // the uninstaller's command line
    Quiet,     // the same with /quiet
    Size,      // the installed KiB
    One,       // the number 1
};

struct ValueRule {
    const char* name;
    Source source;
};

// in the order the entry lists them
constexpr ValueRule kValueRules[kProgramsEntryValueCount] = {
    {"DisplayName", Source::Title},
    {"DisplayVersion", Source::Version},
    {"Publisher", Source::Setting},
    {"InstallLocation", Source::Folder},
    {"DisplayIcon", Source::Icon},
    {"UninstallString", Source::Command},
    {"QuietUninstallString", Source::Quiet},
    {"EstimatedSize", Source::Size},
    // the setup has no change or repair mode: the list must not offer them
    {"NoModify", Source::One},
    {"NoRepair", Source::One},
    {"URLInfoAbout", Source::Setting},
    {"HelpLink", Source::Setting},
};

}  // namespace

std::optional<VN::WString> ProgramsEntryKey(const DataNode& arp, uint32_t* root) {
    *root = arp.GetDword("root", 0);
    bool perUser = *root == uint32_t(RegistryRoot::CurrentUser);
    if (!perUser && *root != uint32_t(RegistryRoot::LocalMachine)) return std::nullopt;
    // taken as stored: a macro would let the name change between versions
    VN::WString name = arp.GetWString("key", VN::WString());
    if (!IsPlainKeyName(name)) return std::nullopt;
    return VN::AsciiToWide(kUninstallKey) + u'\\' + name;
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

    for (size_t i = 0; i < kProgramsEntryValueCount; ++i) {
        const ValueRule& rule = kValueRules[i];
        ProgramsEntryValue& value = entry.values[i];
        value.name = rule.name;
        value.kind = ProgramsEntryValue::Kind::Text;
        auto setting = GetSettingText(arp, rule.name);
        switch (rule.source) {
            case Source::Title: value.text = setting ? *setting : arp.GetWString("key", VN::WString()); break;
            case Source::Setting:
                // an empty text counts as left out, so that an upgrade keeps no older one
                if (setting && !setting->empty())
                    value.text = *setting;
                else
                    value.kind = ProgramsEntryValue::Kind::Absent;
                break;
            case Source::Icon:
                if (setting)
                    value.text = JoinPath(installFolder, WithBackslashes(*setting));
                else
                    value.kind = ProgramsEntryValue::Kind::Absent;
                break;
            case Source::Version: value.text = version; break;
            case Source::Folder: value.text = installFolder; break;
            case Source::Command: value.text = command; break;
            case Source::Quiet: value.text = command + u" /quiet"; break;
            case Source::Size:
                value.kind = ProgramsEntryValue::Kind::Number;
                value.number = SizeInKiB(installedBytes);
                break;
            case Source::One:
                value.kind = ProgramsEntryValue::Kind::Number;
                value.number = 1;
                break;
        }
    }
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
    platform::RegistryKeyHandle key = CreateRecordedKey(root, *path);
    if (!key) return false;
    platform::CloseRegistryKey(key);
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
        VN::WString name = VN::AsciiToWide(value.name);
        switch (value.kind) {
            case ProgramsEntryValue::Kind::Text:
                written = platform::SetRegistryString(key, name, value.text) && written;
                break;
            case ProgramsEntryValue::Kind::Number:
                written = platform::SetRegistryDword(key, name, value.number) && written;
                break;
            case ProgramsEntryValue::Kind::Absent:
                platform::DeleteRegistryValue(key, name);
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
