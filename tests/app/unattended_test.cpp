// The switches of unattended runs, the paths they accept, the checks before
// a run, its exit code, the folder of an upgrade, the rights rule and the
// product's lock name.
#include <gtest/gtest.h>

#include <string>

#include "app/unattended.h"

namespace {

// Texts are compared as UTF-8 so that the tables can hold plain literals and a failed check prints
// them readably.
std::string Narrow(const VN::WString& text) { return VN::Utf16ToUtf8(text); }

// Each row goes through ParseRunOptions with the kind of start it belongs to, since the two kinds
// accept different switches. Accepted rows pin the cleaned-up values: "/dir=d:/apps/x" gives
// "d:\apps\x", a trailing backslash is dropped, and of two /dir= the last one counts, unlike
// FindSwitch, which returns the first match. Refused rows pin the status and the argument that is
// named back.
TEST(Unattended, SwitchesAreReadOrRefusedWithTheArgumentThatFailed) {
    struct Case {
        StartKind kind;
        VN::WString line;
        OptionsStatus status;
        // Held after quotes are taken away, so /lang="" is named back as "/lang=". With several
        // arguments it is the failing one alone: "/quiet /S" gives "/S".
        std::string refused;  // the argument named back
        // what an accepted line gives; a refused one leaves them out
        UiLevel ui = UiLevel::Full;
        // The defaults let a refused row end after its fourth value. They are not expectations
        // there, as the loop skips these fields when the status is not Ok.
        std::string folder = "", log = "", language = "";
        bool help = false;
    } cases[] = {
        {StartKind::Installer, u"", OptionsStatus::Ok, "", UiLevel::Full, "", "", "", false},
        {StartKind::Installer, u"/quiet", OptionsStatus::Ok, "", UiLevel::Quiet, "", "", "", false},
        {StartKind::Installer, u"-QUIET", OptionsStatus::Ok, "", UiLevel::Quiet, "", "", "", false},
        {StartKind::Installer, u"/Passive /norestart", OptionsStatus::Ok, "", UiLevel::Passive, "", "", "", false},
        // the quieter one wins, whatever the order
        {StartKind::Installer, u"/quiet /passive", OptionsStatus::Ok, "", UiLevel::Quiet, "", "", "", false},
        {StartKind::Installer, u"/passive /quiet", OptionsStatus::Ok, "", UiLevel::Quiet, "", "", "", false},
        {StartKind::Installer, u"/quiet /dir=\"C:\\Program Files\\Lumivox\\\" /log=C:\\logs\\a.log /lang=ru",
         OptionsStatus::Ok, "", UiLevel::Quiet, "C:\\Program Files\\Lumivox", "C:\\logs\\a.log", "ru", false},
        {StartKind::Installer, u"-dir=d:/apps/x -LOG=\\\\server\\share\\x.log", OptionsStatus::Ok, "",
         UiLevel::Full, "d:\\apps\\x", "\\\\server\\share\\x.log", "", false},
        {StartKind::Installer, u"/dir=C:\\a /dir=C:\\b", OptionsStatus::Ok, "", UiLevel::Full, "C:\\b", "", "", false},
        {StartKind::Installer, u"/?", OptionsStatus::Ok, "", UiLevel::Full, "", "", "", true},
        {StartKind::Installer, u"/quiet /? ", OptionsStatus::Ok, "", UiLevel::Quiet, "", "", "", true},
        {StartKind::Installer, u"/silent", OptionsStatus::UnknownSwitch, "/silent"},
        {StartKind::Installer, u"/quiet /S", OptionsStatus::UnknownSwitch, "/S"},
        {StartKind::Installer, u"/quiet C:\\x", OptionsStatus::UnknownSwitch, "C:\\x"},
        {StartKind::Installer, u"update /quiet", OptionsStatus::UnknownSwitch, "update"},
        {StartKind::Installer, u"/quietly", OptionsStatus::UnknownSwitch, "/quietly"},
        {StartKind::Installer, u"/uninstall-folder=C:\\x", OptionsStatus::UnknownSwitch, "/uninstall-folder=C:\\x"},
        {StartKind::Installer, u"/quiet=1", OptionsStatus::UnexpectedValue, "/quiet=1"},
        {StartKind::Installer, u"/dir", OptionsStatus::MissingValue, "/dir"},
        {StartKind::Installer, u"/log=", OptionsStatus::MissingValue, "/log="},
        {StartKind::Installer, u"/lang=\"\"", OptionsStatus::MissingValue, "/lang="},
        {StartKind::Installer, u"/dir=Lumivox", OptionsStatus::BadPath, "/dir=Lumivox"},
        {StartKind::Installer, u"/dir=\\\\server\\share\\x", OptionsStatus::BadPath, "/dir=\\\\server\\share\\x"},
        {StartKind::Installer, u"/log=x.log", OptionsStatus::BadPath, "/log=x.log"},
        // the uninstaller: the hand-over switch is its own, /dir= is not
        {StartKind::Uninstaller, u"/uninstall-folder=\"C:\\a b\" /quiet /log=C:\\u.log", OptionsStatus::Ok, "",
         UiLevel::Quiet, "", "C:\\u.log", "", false},
        {StartKind::Uninstaller, u"/quiet /dir=C:\\x", OptionsStatus::UnknownSwitch, "/dir=C:\\x"},
        {StartKind::Uninstaller, u"update", OptionsStatus::UnknownSwitch, "update"},
    };
    for (const auto& c : cases) {
        // Made anew for each row, because a level or folder left from the row before could make a
        // wrong result look right.
        RunOptions options;
        OptionsResult result = ParseRunOptions(CommandLine(c.line), c.kind, &options);
        std::string label = Narrow(c.line);
        EXPECT_EQ(result.status, c.status) << label;
        EXPECT_EQ(Narrow(result.argument), c.refused) << label;
        // After a refusal the options are not looked at; what counts is that the message shown to
        // the user contains the refused argument. Refused rows must therefore name a non-empty
        // argument, since an empty string is found in any text and would prove nothing.
        if (c.status != OptionsStatus::Ok) {
            EXPECT_NE(Narrow(DescribeRefusal(result)).find(c.refused), std::string::npos) << label;
            continue;
        }
        EXPECT_EQ(options.ui, c.ui) << label;
        EXPECT_EQ(Narrow(options.folder), c.folder) << label;
        EXPECT_EQ(Narrow(options.logPath), c.log) << label;
        EXPECT_EQ(Narrow(options.language), c.language) << label;
        EXPECT_EQ(options.help, c.help) << label;
    }
}

// The legacy starts keep their command lines: "update" and the folder of a
// mode-2 uninstaller are no switches.
TEST(Unattended, LegacyStartsTakeNoSwitches) {
    // Rows pass through DecideStart first, as the meaning of a line depends on the mode word:
    // "/quiet" makes a launcher (1) quiet but leaves a legacy uninstaller (2) at the full
    // interface, and "update" is accepted for mode 0 only when it is the whole line.
    struct Case {
        uint32_t mode;
        VN::WString line;
        OptionsStatus status;
        // Compared for accepted lines only; in the refused rows the value is a filler.
        UiLevel ui;
    } cases[] = {
        {0, u"update", OptionsStatus::Ok, UiLevel::Full},
        {0, u"update /quiet", OptionsStatus::UnknownSwitch, UiLevel::Full},
        {2, u"C:\\Program Files\\Lumivox", OptionsStatus::Ok, UiLevel::Full},
        {2, u"/quiet", OptionsStatus::Ok, UiLevel::Full},  // a folder named so, as it always was
        {2, u"", OptionsStatus::Ok, UiLevel::Full},        // refused before any switch is read
        {1, u"/quiet", OptionsStatus::Ok, UiLevel::Quiet},  // the launcher reads its copy's switches
        {1, u"/uninstall-folder=C:\\x /passive", OptionsStatus::Ok, UiLevel::Passive},
        {1, u"/dir=C:\\x", OptionsStatus::UnknownSwitch, UiLevel::Full},
    };
    for (const auto& c : cases) {
        CommandLine line(c.line);
        RunOptions options;
        // The same CommandLine goes to both calls: the decision selects which switches apply, and
        // the line supplies them. A mode 1 start without the folder switch is decided as Launch,
        // yet its options are still read, so a bad switch such as /dir= is already refused in the
        // launcher.
        OptionsResult result = ReadStartOptions(DecideStart(c.mode, line), line, &options);
        std::string label = std::to_string(c.mode) + " '" + Narrow(c.line) + "'";
        EXPECT_EQ(result.status, c.status) << label;
        // Asks for the actual status, not the expected one, so that a row whose line was wrongly
        // refused reports that once and not a meaningless level as well.
        if (result.status == OptionsStatus::Ok) {
            EXPECT_EQ(options.ui, c.ui) << label;
        }
    }
}

// CheckedAbsolutePath both judges a path and tidies it. "c:/apps/lumivox/" comes back as
// "c:\apps\lumivox": slashes are turned, the trailing one is dropped and the letters' case is
// kept. Dot segments and names that Windows would read differently are refused, not repaired.
TEST(Unattended, OnlyAbsolutePathsTheSetupCanWriteToAreTaken) {
    struct Case {
        VN::WString path;
        // True takes paths on a network share and also allows the longer limit: 3 + 256 = 259
        // characters pass with it, while without it 3 + 244 = 247 pass and 248 are refused. Device
        // paths such as \\.\pipe\x stay refused even when it is true. In the switch test above,
        // /log= takes a share path and /dir= does not.
        bool network;
        std::string checked;  // empty: refused
    } cases[] = {
        {u"C:\\Apps\\Lumivox", false, "C:\\Apps\\Lumivox"},
        {u"c:/apps/lumivox/", false, "c:\\apps\\lumivox"},
        {u"D:\\Ünï Жук\\100%x% & ^!", false, "D:\\Ünï Жук\\100%x% & ^!"},
        {u"C:\\a.b\\console.d", false, "C:\\a.b\\console.d"},  // the base name decides, not a part of it
        {u"C:\\a\\COM10", false, "C:\\a\\COM10"},
        {u"C:\\", false, ""},  // a bare drive
        {u"C:", false, ""},
        {u"C:Apps", false, ""},  // relative to the drive's current folder
        {u"\\Apps", false, ""},
        {u"Apps\\x", false, ""},
        {u"1:\\x", false, ""},
        {u"C:\\a\\..\\Windows", false, ""},
        {u"C:\\a\\.\\b", false, ""},
        {u"C:\\a\\\\b", false, "C:\\a\\b"},  // one backslash, as Windows reads it
        {u"C:\\a.\\b", false, ""},  // Windows drops the dot and writes to C:\a
        {u"C:\\a \\b", false, ""},
        {u"C:\\a:stream", false, ""},
        {u"C:\\a\\b?", false, ""},
        {u"C:\\a\\b*", false, ""},
        {u"C:\\a\\<b>", false, ""},
        {u"C:\\a\\b|c", false, ""},
        {u"C:\\a\\\"b", false, ""},
        {u"C:\\a\\b\tc", false, ""},
        {u"C:\\a\\NUL", false, ""},
        {u"C:\\a\\nul.txt", false, ""},
        {u"C:\\a\\Com1", false, ""},
        {u"C:\\a\\LPT9.log", false, ""},
        {u"C:\\aux \\b", false, ""},
        {u"C:\\x\\CONOUT$", false, ""},
        {u"\\\\?\\C:\\x", false, ""},
        {u"\\\\?\\C:\\x", true, ""},
        {u"\\\\.\\PhysicalDrive0", true, ""},
        {u"\\\\.\\pipe\\x", true, ""},
        {u"\\\\server\\share\\logs\\a.log", false, ""},
        {u"\\\\server\\share\\logs\\a.log", true, "\\\\server\\share\\logs\\a.log"},
        {u"\\\\server\\share", true, ""},  // a share's root
        {u"\\\\server\\share\\", true, ""},
        {u"\\\\server", true, ""},
        // a folder leaves room for its uninstall log (247 characters at most,
        // as CreateDirectoryW takes them); a log file takes MAX_PATH - 1
        {u"C:\\" + VN::WString(244, u'a'), false, "C:\\" + std::string(244, 'a')},
        {u"C:\\" + VN::WString(245, u'a'), false, ""},
        {u"C:\\" + VN::WString(256, u'a'), true, "C:\\" + std::string(256, 'a')},  // 259 characters
        {u"C:\\" + VN::WString(257, u'a'), true, ""},  // 260: MAX_PATH
    };
    // The flag is part of the label because some paths stand in the table twice and differ only in
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(CheckedAbsolutePath(c.path, c.network)), c.checked) << Narrow(c.path) << " " << c.network;
}

// Two functions are covered: CheckUnattendedStart, which turns the facts known before a run into a
// code, and UnattendedOutcome, which does so for the results after it. Rows with two reasons to
// refuse fix the order: the lock comes before the version, and the version before the rights.
TEST(Unattended, TheChecksBeforeARunDecideItsCodeInOrder) {
    // Builds a row from the default facts plus one change, so a row states only what differs from
    // a start that succeeds. The "all fine" row checks that base itself. The parameter is auto
    // because each lambda passed in has a type of its own.
    auto facts = [](auto change) {
        UnattendedFacts f;
        // Set before the change runs, so that the "locked" rows can take it back.
        f.lockTaken = true;
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        UnattendedFacts facts;
        ExitCode code;
    } cases[] = {
        {"all fine", facts([](UnattendedFacts&) {}), ExitCode::Success},
        {"locked", facts([](UnattendedFacts& f) { f.lockTaken = false; }), ExitCode::AnotherRunning},
        {"locked and equal version", facts([](UnattendedFacts& f) {
             // Either fact alone refuses the run, with different codes; the answer must be the
             // lock's.
             f.lockTaken = false;
             f.versionOrder = 0;
         }),
         ExitCode::AnotherRunning},
        {"damaged", facts([](UnattendedFacts& f) { f.settingsComplete = false; }), ExitCode::FatalError},
        {"equal version", facts([](UnattendedFacts& f) { f.versionOrder = 0; }), ExitCode::NewerInstalled},
        {"newer installed", facts([](UnattendedFacts& f) { f.versionOrder = -3; }), ExitCode::NewerInstalled},
        {"uninstall whatever the versions", facts([](UnattendedFacts& f) {
             // With an equal version an installation ends with NewerInstalled. An uninstallation
             // has to pass, or the installed version could not be removed by its own uninstaller.
             f.uninstall = true;
             f.versionOrder = 0;
         }),
         ExitCode::Success},
        {"machine product, not elevated", facts([](UnattendedFacts& f) { f.needsMachineRights = true; }),
         ExitCode::AccessDenied},
        {"machine product, elevated", facts([](UnattendedFacts& f) {
             // Needing machine rights is no refusal by itself; it becomes AccessDenied only while
             // elevated is false, as the row before shows.
             f.needsMachineRights = true;
             f.elevated = true;
         }),
         ExitCode::Success},
        {"equal version before rights", facts([](UnattendedFacts& f) {
             // Here the rights alone would give AccessDenied. NewerInstalled must win, since
             // raising the rights would not make this setup run.
             f.needsMachineRights = true;
             f.versionOrder = 0;
         }),
         ExitCode::NewerInstalled},
        {"application running", facts([](UnattendedFacts& f) { f.applicationRunning = true; }),
         ExitCode::FatalError},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckUnattendedStart(c.facts), c.code) << c.what;

    // No errors means success. With errors the code is FatalError, unless access was denied to a
    // process that was not elevated: only then could a start with more rights help, so only then
    // is it AccessDenied.
    struct Outcome {
        uint32_t errors;
        bool denied, elevated;
        ExitCode code;
    } outcomes[] = {
        {0, false, false, ExitCode::Success},
        {1, false, false, ExitCode::FatalError},
        {2, true, false, ExitCode::AccessDenied},
        {2, true, true, ExitCode::FatalError},  // an administrator refused is no question of rights
    };
    for (const auto& o : outcomes)
        EXPECT_EQ(UnattendedOutcome(o.errors, o.denied, o.elevated), o.code) << o.errors << o.denied << o.elevated;
}

// The switch chooses the folder of a first installation only. In an upgrade the returned folder is
// empty whatever the switch says, and ignored tells whether the switch asked for a different
// place.
TEST(Unattended, AnUpgradeStaysInTheInstalledFolder) {
    struct Case {
        bool upgrade;
        // The two are compared as Windows compares folders: "C:\Lumivox\" and "c:\LUMIVOX" are the
        // same one, so that switch is not reported as ignored.
        VN::WString stored, dirSwitch;
        // Empty means that the switch contributes no folder, which is also the result of a first
        // installation without /dir=.
        std::string folder;
        bool ignored;
    } cases[] = {
        {false, u"", u"", "", false},
        {false, u"", u"D:\\Apps\\Lumivox", "D:\\Apps\\Lumivox", false},
        {true, u"C:\\Lumivox", u"", "", false},
        {true, u"C:\\Lumivox\\", u"c:\\LUMIVOX", "", false},
        {true, u"C:\\Lumivox", u"D:\\Apps\\Lumivox", "", true},
    };
    for (const auto& c : cases) {
        FolderChoice choice = ChooseUnattendedFolder(c.upgrade, c.stored, c.dirSwitch);
        EXPECT_EQ(Narrow(choice.folder), c.folder) << Narrow(c.dirSwitch);
        EXPECT_EQ(choice.ignored, c.ignored) << Narrow(c.dirSwitch);
    }
}

// Settings as vnpack writes them, cut down to what the rule and the lock read.
DataNode Settings(uint32_t root, const VN::WString& key, uint32_t csid, bool userOnly, bool shortcuts) {
    DataNode settings;
    settings.SetWString("deffolder", u"Lumivox");
    settings.SetValue(DataValue::MakeWord("useronly", DataType::Bool, userOnly ? 1 : 0));
    // The settings node is new, so the children do not exist yet; the second argument has to
    // create them, as the result is used without a check. The product's own key lies two levels
    // down, in a "reg" inside "reg".
    DataNode* own = settings.FindChild("reg", true)->FindChild("reg", true);
    // The numbers follow the row names of the rights test: 0 is HKCR, 1 HKCU, 2 HKLM and 3 HKU.
    own->SetValue(DataValue::MakeWord("root", DataType::Dword, root));
    own->SetWString("key", key);
    settings.FindChild("location", true)->SetValue(DataValue::MakeWord("csid", DataType::Dword, csid));
    // The node is left out altogether when there are no shortcuts. That is how the last row of the
    // rights test can be neither per-user nor in need of machine rights.
    if (shortcuts) settings.FindChild("cds", true)->SetWString("n", u"Lumivox");
    return settings;
}

// The first row needs no rights at all, and each row that does need them has exactly one reason:
// its root, its folder or its shortcuts. A rule that is dropped therefore fails in its own row.
// The row with 0x8026 is 0x26 plus the flag 0x8000, so the folder must be recognised with the flag
// set.
TEST(Unattended, MachineRightsAreNeededForSharedFoldersKeysAndShortcuts) {
    const VN::WString key = u"SOFTWARE\\Kestrova\\Lumivox";
    struct Case {
        const char* what;
        DataNode settings;
        bool needed;
    } cases[] = {
        {"per-user: HKCU, application data, own shortcuts", Settings(1, key, 0x1a, true, true), false},
        {"HKLM", Settings(2, key, 0x1a, true, true), true},
        {"HKCR", Settings(0, key, 0x1a, true, false), true},
        {"HKU", Settings(3, key, 0x1a, true, false), true},
        {"Program Files", Settings(1, key, 0x26, true, false), true},
        {"Program Files with CSIDL_FLAG_CREATE", Settings(1, key, 0x8026, true, false), true},
        {"Program Files (x86)", Settings(1, key, 0x2a, true, false), true},
        {"common application data", Settings(1, key, 0x23, true, false), true},
        {"local application data", Settings(1, key, 0x1c, true, false), false},
        {"shortcuts for all users", Settings(1, key, 0x1a, false, true), true},
        {"no shortcuts, not per-user", Settings(1, key, 0x1a, false, false), false},
    };
    for (const auto& c : cases) EXPECT_EQ(NeedsMachineRights(c.settings), c.needed) << c.what;
}

// Two setups exclude each other only if they arrive at the same name, so these checks pin what
// goes into it (root and key) and what must not (the version and the key's letter case).
TEST(Unattended, TheLockNamesTheProductNotTheVersion) {
    DataNode a = Settings(1, u"SOFTWARE\\Kestrova\\Lumivox", 0x1a, true, true);
    // Registry keys ignore case, so this spelling is the same key and must give the same lock.
    DataNode newer = Settings(1, u"Software\\KESTROVA\\Lumivox", 0x1a, true, true);
    newer.SetWString("ver", u"3.0");
    DataNode other = Settings(1, u"SOFTWARE\\Kestrova\\Other", 0x1a, true, true);
    DataNode otherRoot = Settings(2, u"SOFTWARE\\Kestrova\\Lumivox", 0x1a, true, true);
    std::string name = Narrow(ProductLockName(a));
    // rfind with position 0 can only match at the start, so this is a test of the prefix.
    EXPECT_EQ(name.rfind("Local\\vnis-setup-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Local\\vnis-setup-").size() + 16);
    // 17 is the length of "Local\vnis-setup-" (6 + 11), so the search covers just the 16 digits
    // after it.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 17), std::string::npos) << name;
    EXPECT_EQ(Narrow(ProductLockName(newer)), name);
    EXPECT_NE(Narrow(ProductLockName(other)), name);
    // the machine-wide product is seen from every session
    std::string machine = Narrow(ProductLockName(otherRoot));
    EXPECT_EQ(machine.rfind("Global\\vnis-setup-", 0), 0u) << machine;
    // Cuts "Global\" (7 characters) and "Local\" (6) away, so what is compared starts at
    // "vnis-setup-" in both. The digits themselves must differ: the root goes into them and not
    // just into the prefix.
    EXPECT_NE(machine.substr(7), name.substr(6));
    // without its own key the product is known by its folder name
    DataNode bare;
    // No "reg" node is made here, so the folder name is all that can tell the two products apart.
    bare.SetWString("deffolder", u"Lumivox");
    DataNode bareOther;
    bareOther.SetWString("deffolder", u"Other");
    EXPECT_NE(ProductLockName(bare), ProductLockName(bareOther));
}

}  // namespace
