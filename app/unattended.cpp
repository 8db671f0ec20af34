// unattended.cpp -- the setup's switches, path checks, the rights rule and the product's lock name, portable
#include "app/unattended.h"

#include "engine/install_folder.h"
#include "engine/registry_keys.h"
#include "tree/path_text.h"
#include "tree/text_convert.h"

namespace {

// switch names are compared without regard to ASCII case
bool SameName(std::u16string_view a, std::u16string_view b) { return VN::EqualIgnoringAsciiCase(a, b); }

enum class SwitchValue { None, Required };

enum class SwitchId { Quiet, Passive, Dir, Log, Lang, NoRestart, Help };

// A row with `installerOnly` set is invisible to an uninstaller's parse, so /dir= there is refused
// as an unknown switch, not as a bad value.
struct KnownSwitch {
    std::u16string_view name;
    SwitchId id;
    SwitchValue value;
    bool installerOnly;
};

// A new switch needs a row here, a SwitchId, a case in ParseRunOptions and a line in
// SwitchesHelpText; nothing ties the help text to this table.
constexpr KnownSwitch kSwitches[] = {
    {u"quiet", SwitchId::Quiet, SwitchValue::None, false},
    {u"passive", SwitchId::Passive, SwitchValue::None, false},
    {u"dir", SwitchId::Dir, SwitchValue::Required, true},
    {u"log", SwitchId::Log, SwitchValue::Required, false},
    {u"lang", SwitchId::Lang, SwitchValue::Required, false},
    {u"norestart", SwitchId::NoRestart, SwitchValue::None, false},
    {u"?", SwitchId::Help, SwitchValue::None, false},
};

// The result points into the constant table, so it stays valid for the whole run; nullptr covers
// both a name not in the table and one this kind of start does not take.
const KnownSwitch* FindKnownSwitch(std::u16string_view name, StartKind kind) {
    for (const KnownSwitch& known : kSwitches)
        if (SameName(name, known.name) && (!known.installerOnly || kind == StartKind::Installer)) return &known;
    return nullptr;
}

// FNV-1a, 64 bits, over the UTF-16 units' low and high bytes.
uint64_t HashText(const VN::WString& text) {
    // These constants and the byte order below are part of the lock's name: if they changed, an
    // older and a newer setup of one product would take different locks and could run side by
    // side.
    uint64_t hash = 14695981039346656037ull;
    for (char16_t c : text) {
        // Folded before hashing, so keys that differ only in ASCII case give one lock.
        c = VN::FoldAscii(c);
        // Low byte first: 'A' is folded to 0x61 and goes in as 0x61, then 0x00.
        for (int shift = 0; shift < 16; shift += 8) {
            hash ^= uint8_t(c >> shift);
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

constexpr uint32_t kMachineFolders[] = {
    0x16,  // CSIDL_COMMON_STARTMENU
    0x17,  // CSIDL_COMMON_PROGRAMS
    0x19,  // CSIDL_COMMON_DESKTOPDIRECTORY
    0x23,  // CSIDL_COMMON_APPDATA
    0x24,  // CSIDL_WINDOWS
    0x25,  // CSIDL_SYSTEM
    0x26,  // CSIDL_PROGRAM_FILES
    0x29,  // CSIDL_SYSTEMX86
    0x2a,  // CSIDL_PROGRAM_FILESX86
    0x2b,  // CSIDL_PROGRAM_FILES_COMMON
    0x2c,  // CSIDL_PROGRAM_FILES_COMMONX86
    0x2e,  // CSIDL_COMMON_DOCUMENTS
};

}  // namespace

// Each argument passes the same gates in order: known name, value present or absent as the table
// says, then the path check for /dir= and /log=. The first failure returns at once, leaving the
// options half filled.
OptionsResult ParseRunOptions(const CommandLine& commandLine, StartKind kind, RunOptions* options) {
    *options = RunOptions();
    bool quiet = false, passive = false;
    VN::WString argument;
    for (size_t position = 0; commandLine.Next(position, argument);) {
        bool isSwitch = IsSwitch(argument);
        std::u16string_view name = SwitchName(argument);
        // Skipped before the lookup, because the table does not hold this switch and would refuse
        // it.
        if (kind == StartKind::Uninstaller && isSwitch && SameName(name, kUninstallFolderSwitch)) continue;
        const KnownSwitch* known = isSwitch ? FindKnownSwitch(name, kind) : nullptr;
        // A plain word never reaches the lookup, so it gets the same status as a misspelt switch.
        if (!known) return {OptionsStatus::UnknownSwitch, argument};
        bool hasValue = HasSwitchValue(argument);
        // Split at the first '=' only: "/log=C:\a=b.txt" gives "C:\a=b.txt".
        VN::WString value = hasValue ? argument.substr(argument.find(u'=') + 1) : VN::WString();
        if (known->value == SwitchValue::None && hasValue) return {OptionsStatus::UnexpectedValue, argument};
        // "/dir" and "/dir=" both leave the value empty, so one test refuses both.
        if (known->value == SwitchValue::Required && value.empty()) return {OptionsStatus::MissingValue, argument};
        switch (known->id) {
            case SwitchId::Quiet: quiet = true; break;
            case SwitchId::Passive: passive = true; break;
            case SwitchId::NoRestart: break;  // accepted: the setup never restarts the machine
            case SwitchId::Help: options->help = true; break;
            case SwitchId::Lang: options->language = value; break;
            case SwitchId::Dir:
            case SwitchId::Log: {
                bool isLog = known->id == SwitchId::Log;
                // Only the log may lie on a network share; the installation folder needs a drive
                // letter.
                VN::WString checked = CheckedAbsolutePath(value, isLog);
                if (checked.empty()) return {OptionsStatus::BadPath, argument};
                (isLog ? options->logPath : options->folder) = checked;
                break;
            }
        }
    }
    // Settled after the loop, so "/passive /quiet" and "/quiet /passive" both end as Quiet.
    options->ui = quiet ? UiLevel::Quiet : passive ? UiLevel::Passive : UiLevel::Full;
    return {};
}

OptionsResult ReadStartOptions(const StartDecision& start, const CommandLine& commandLine, RunOptions* options) {
    *options = RunOptions();
    if (start.action == StartAction::RefuseNoFolder || start.updateMode || (start.uninstallMode && !start.handedOver))
        return {};
    // Uninstall mode gets past the return above only when handed over, so this is either the
    // launcher or its copy; both must accept the same switches.
    bool uninstaller = start.action == StartAction::Launch || start.uninstallMode;
    return ParseRunOptions(commandLine, uninstaller ? StartKind::Uninstaller : StartKind::Installer, options);
}

VN::WString DescribeRefusal(const OptionsResult& result) {
    // 8-bit, as the switches' list: widened when shown
    const char* why = "";
    switch (result.status) {
        case OptionsStatus::Ok: return VN::WString();
        case OptionsStatus::UnknownSwitch: why = "Unknown switch: "; break;
        case OptionsStatus::MissingValue: why = "This switch needs a value (/name=value): "; break;
        case OptionsStatus::UnexpectedValue: why = "This switch takes no value: "; break;
        case OptionsStatus::BadPath: why = "Not an absolute path with a drive letter that setup can write to: "; break;
    }
    return VN::AsciiToWide(why) + result.argument + u"\n\n" + SwitchesHelpText();
}

VN::WString SwitchesHelpText() {
    // kept as 8-bit text: in UTF-16 the list would be twice its size in the file
    return VN::Utf8ToUtf16("Switches (/ or -, any letter case, values quoted when they hold blanks):\n"
                             "/quiet\tno window and no question at all\n"
                             "/passive\tonly a progress window, no question\n"
                             "/dir=PATH\tthe installation folder, such as \"C:\\Apps\\Product\"\n"
                             "/log=PATH\tappend a log of the run to this file\n"
                             "/lang=CODE\tthe language, such as en or ru\n"
                             "/norestart\taccepted; setup never restarts Windows\n"
                             "/?\tthis list\n\n"
                             "Exit codes of /quiet and /passive runs: 0 done, 5 administrator rights needed,\n"
                             "1603 failed, 1618 another setup of the product is running,\n"
                             "1638 this or a newer version is installed, 1639 invalid command line.");
}

VN::WString CheckedAbsolutePath(const VN::WString& given, bool allowNetwork) {
    // the folder page's rules: one set for every path the setup takes
    VN::WString path;
    // A folder is checked with PathRoom() as well, a log file is not.
    FolderProblem problem = allowNetwork ? CheckFilePath(given, true, &path) : CheckFolderPath(given, PathRoom(), &path);
    return problem == FolderProblem::None ? path : VN::WString();
}

// Registry, folder and shortcuts are tested in turn, and the first hit decides. ProductLockName
// uses the answer too, so a change here can move a product's lock to the other namespace.
bool NeedsMachineRights(const DataNode& settings) {
    if (const DataNode* reg = settings.FindChild("reg"))
        for (const auto& entry : reg->Children()) {
            uint32_t root = entry->GetDword("root", kNoRegistryRoot);
            if (IsRegistryRoot(root) && root != uint32_t(RegistryRoot::CurrentUser)) return true;
        }
    if (const DataNode* location = settings.FindChild("location")) {
        // 0x8026 becomes 0x26 and matches the table; a missing "csidl" reads as 0, which is not in
        // it.
        uint32_t csidl = location->GetDword("csid", 0) & 0xFF;  // without CSIDL_FLAG_CREATE and the like
        for (uint32_t machine : kMachineFolders)
            if (csidl == machine) return true;
    }
    bool shortcuts = settings.FindChild("cds") || settings.FindChild("cp");
    // Without a "useronly" entry, shortcuts count as made for all users.
    return shortcuts && !settings.GetBool("useronly", false);
}

VN::WString ProductLockName(const DataNode& settings) {
    VN::WString identity;
    const DataNode* reg = settings.FindChild("reg");
    const DataNode* own = reg ? reg->FindChild("reg") : nullptr;
    if (own && !own->GetWStringRef("key").empty())
        identity = VN::DecimalText(own->GetDword("root", kNoRegistryRoot)) + u"\\" + own->GetWStringRef("key");
    else
        identity = settings.GetWStringRef("deffolder");
    uint64_t hash = HashText(identity);
    VN::WString name = VN::AsciiToWide(NeedsMachineRights(settings) ? "Global\\vnis-setup-" : "Local\\vnis-setup-");
    // From the top four bits down, so leading zeros are kept and the name has a fixed length.
    for (int shift = 60; shift >= 0; shift -= 4) name += char16_t("0123456789abcdef"[(hash >> shift) & 0xF]);
    return name;
}

// The order decides which code is reported when several checks fail. RunUnattended fills in the
// later facts only once the lock is taken and the settings are complete; until then they hold
// defaults, so those two tests must stay first.
ExitCode CheckUnattendedStart(const UnattendedFacts& facts) {
    if (!facts.lockTaken) return ExitCode::AnotherRunning;
    if (!facts.settingsComplete) return ExitCode::FatalError;
    // Equal versions compare as 0 and are refused too; an uninstallation skips the comparison.
    if (!facts.uninstall && facts.versionOrder <= 0) return ExitCode::NewerInstalled;
    if (facts.needsMachineRights && !facts.elevated) return ExitCode::AccessDenied;
    if (facts.applicationRunning) return ExitCode::FatalError;
    return ExitCode::Success;
}

ExitCode UnattendedOutcome(uint32_t errors, bool accessDenied, bool elevated) {
    if (errors == 0) return ExitCode::Success;
    // A denied access in an elevated process gives FatalError, since starting again with
    // administrator rights would change nothing.
    return accessDenied && !elevated ? ExitCode::AccessDenied : ExitCode::FatalError;
}

FolderChoice ChooseUnattendedFolder(bool upgrade, const VN::WString& storedFolder, const VN::WString& folderSwitch) {
    FolderChoice choice;
    if (!upgrade) {
        choice.folder = folderSwitch;
        return choice;
    }
    if (folderSwitch.empty()) return choice;
    // The switch's folder comes without a trailing backslash, so a stored "C:\Apps\X\" must lose
    // its own to equal "c:\apps\x".
    VN::WString stored = storedFolder;
    while (!stored.empty() && (stored.back() == u'\\' || stored.back() == u'/')) stored.pop_back();
    // `folder` stays empty either way, so a mismatch only adds a line to the log.
    choice.ignored = !SameName(stored, folderSwitch);
    return choice;
}
