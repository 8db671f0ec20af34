// The runs against the real system under Wine: registry entries written and
// deleted, shell links and their log records, the running-program check.
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <filesystem>

#include "engine/components.h"
#include "engine/install_run.h"
#include "engine/platform.h"
#include "engine/programs_entry.h"
#include "engine/run_log.h"
#include "engine/running_check.h"
#include "engine/setup_state.h"
#include "engine/uninstall_run.h"
#include "texts/macros.h"
#include "tests/runs/run_support.h"

namespace {

// Scratch key below HKCU. RegistryEntries::TearDown deletes this whole tree, so nothing may be put
// here that has to outlive a test.
const wchar_t* kTestRoot = L"SOFTWARE\\VnisRuns";

// Only ERROR_SUCCESS counts as present: a key that exists but refuses KEY_READ gives false too.
// DeniedKey can take away KEY_SET_VALUE without disturbing this answer.
bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The type and bytes of a value; type REG_NONE when it is missing.
std::pair<DWORD, std::wstring> ReadValue(const std::wstring& key, const wchar_t* name) {
    wchar_t data[256] = {};
    DWORD type = REG_NONE, bytes = sizeof(data);
    // `bytes` goes in as the capacity, 512 bytes, and comes back as the size read. A longer value
    // fails the call and so reads like a missing one. An empty `key` reads from HKCU itself, which
    // the probe check in the first test relies on.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, data, &bytes) != ERROR_SUCCESS)
        return {REG_NONE, L""};
    // Numbers are turned into decimal text so that one pair type can be compared for both kinds of
    // value: a DWORD 1 comes back as {REG_DWORD, L"1"}.
    if (type == REG_DWORD) {
        DWORD number = 0;
        memcpy(&number, data, sizeof(number));
        return {type, std::to_wstring(number)};
    }
    return {type, data};
}

// Builds one entry of the registry settings and returns its "values" child, so that a SetWString
// chained to the call names a registry value. A negative `root` or a null `key` leaves that
// setting out, which is how the tests make incomplete entries. Root 1 is HKCU, as the expected log
// records show.
DataNode* AddEntry(DataNode& reg, const char* name, int root, const char16_t* key) {
    DataNode* entry = reg.FindChild(name, true);
    if (root >= 0) entry->SetValue(DataValue::MakeWord("root", DataType::Dword, uint32_t(root)));
    if (key) entry->SetWString("key", key);
    return entry->FindChild("values", true);
}

const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Missing parent keys are created as well, and an existing key is simply opened. A failed ASSERT
// leaves only this helper, not the test that called it.
void CreateKey(const std::wstring& key) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
}

// The size is in bytes and counts the terminating null: "C:\doc.lmv" has 10 characters, so 22
// bytes are written. A missing key is created on the way, which lets a test add a subkey and its
// value in one call.
void SetText(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text,
                              DWORD((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// These tests change the real HKCU of the account they run under, so TearDown has to name whatever
// a test may leave outside kTestRoot. A new test that writes elsewhere needs its own line there.
class RegistryEntries : public RunTest {
protected:
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRunsOther");
        // The probe would land directly in HKCU if an entry without a usable key were written
        // after all; this clears it even when the test fails.
        RegDeleteValueW(HKEY_CURRENT_USER, L"VnisRunsProbe");
        // The Run key is shared with other programs, so its values are taken out by name and the
        // key itself is left. Names that a test did not write just fail to delete, and the result
        // is ignored.
        for (const wchar_t* name : {L"VnisRunsApp", L"VnisRunsCount", L"Other"})
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name);
        RunTest::TearDown();
    }
    // Copies the key records in index order, so a comparison with a list also checks that a parent
    // was recorded before its subkeys.
    std::vector<VN::WString> KeyRecords() const {
        const UninstallLog& log = GetSetupState().log;
        std::vector<VN::WString> records;
        for (uint32_t i = 0; i < log.KeyCount(); ++i) records.push_back(log.KeyAt(i));
        return records;
    }
};

TEST_F(RegistryEntries, WrittenAndDeletedUnderTheExpandedKey) {
    // Since this key exists already, the run may record only the Lumivox key below it, and the
    // deletion further down must leave this one in place.
    CreateKey(kTestRoot);  // there before the installation
    SetMacro(u"#ver#", u"2.1.2");
    DataNode reg;
    DataNode* app = AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\#title#");
    // AddEntry returned the "values" child, but "delkey" belongs to the entry itself, so the entry
    // is looked up again by its name.
    reg.FindChild("reg", true)->SetValue(DataValue::MakeWord("delkey", DataType::Bool, 1));
    app->SetWString("Version", u"#title# #ver#");
    app->SetValue(DataValue::MakeWord("Count", DataType::Dword, 1));
    // A Bool has no registry counterpart here: the check below expects that no value named Flag
    // appears.
    app->SetValue(DataValue::MakeWord("Flag", DataType::Bool, 1));
    // entries that have no place: no root, a root outside 0-3, no key at all
    AddEntry(reg, "noroot", -1, u"SOFTWARE\\VnisRuns\\NoRoot")->SetWString("v", u"x");
    AddEntry(reg, "badroot", 7, u"SOFTWARE\\VnisRuns\\BadRoot")->SetWString("v", u"x");
    AddEntry(reg, "empty", 1, u"")->SetWString("VnisRunsProbe", u"x");
    AddEntry(reg, "nokey", 1, nullptr)->SetWString("VnisRunsProbe", u"x");
    // A lone backslash names no key below the root. Like the two entries before it, it must not
    // put its probe value into HKCU itself.
    AddEntry(reg, "root", 1, u"\\")->SetWString("VnisRunsProbe", u"x");

    WriteRegistryEntries(reg);
    const std::wstring appKey = L"SOFTWARE\\VnisRuns\\Lumivox";
    EXPECT_EQ(ReadValue(appKey, L"Version"), std::make_pair(DWORD(REG_SZ), std::wstring(L"Lumivox 2.1.2")));
    EXPECT_EQ(ReadValue(appKey, L"Count"), std::make_pair(DWORD(REG_DWORD), std::wstring(L"1")));
    EXPECT_EQ(ReadValue(appKey, L"Flag").first, DWORD(REG_NONE));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\NoRoot"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\BadRoot"));
    // The empty path reads HKCU itself, the place where the probes of the three entries without a
    // usable key would have ended up.
    EXPECT_EQ(ReadValue(L"", L"VnisRunsProbe").first, DWORD(REG_NONE));
    EXPECT_EQ(KeyRecords(), (std::vector<VN::WString>{u"HKCU\\SOFTWARE\\VnisRuns\\Lumivox"}));

    // what the application added below its key goes with it: the entry asks
    // for its whole key
    CreateKey(appKey + L"\\Sub\\Deep");
    CreateKey(appKey + L"\\Sub2");
    DeleteRegistryEntries(reg, GetSetupState().log);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, appKey));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestRoot));  // the parent stays
    // Checked one level up and then beside it, so that a deletion climbing too far, or taking the
    // root's other keys, would show.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Control Panel"));
}

// The Run key holds every program's autostart entry: an uninstallation that
// took the key would end them all. (vnpack refuses to let such an entry ask
// for its whole key.)
TEST_F(RegistryEntries, AnEntryUnderASharedKeyLosesOnlyItsOwnValues) {
    // Besides planting another program's value, this creates the Run key if the account has none.
    // The key therefore exists before the entries are written, and no key record may appear.
    SetText(kRunKey, L"Other", L"C:\\other.exe");
    DataNode reg;
    DataNode* values = AddEntry(reg, "autostart", 1, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    values->SetWString("VnisRunsApp", u"C:\\Lumivox\\Lumivox.exe");
    values->SetValue(DataValue::MakeWord("VnisRunsCount", DataType::Dword, 3));
    WriteRegistryEntries(reg);
    ASSERT_EQ(ReadValue(kRunKey, L"VnisRunsApp").first, DWORD(REG_SZ));
    EXPECT_TRUE(KeyRecords().empty());  // the key was there

    DeleteRegistryEntries(reg, GetSetupState().log);
    EXPECT_EQ(ReadValue(kRunKey, L"VnisRunsApp").first, DWORD(REG_NONE));
    EXPECT_EQ(ReadValue(kRunKey, L"VnisRunsCount").first, DWORD(REG_NONE));
    EXPECT_EQ(ReadValue(kRunKey, L"Other"), std::make_pair(DWORD(REG_SZ), std::wstring(L"C:\\other.exe")));
}

TEST_F(RegistryEntries, KeysTheInstallationCreatedGoWhenEmptyAndThoseThatWereThereStay) {
    // Left empty on purpose: later it shows that being empty is not enough for a key to go, it
    // must also have been recorded as created.
    CreateKey(kTestRoot);
    DataNode reg;
    AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox")->SetWString("Version", u"2.1.2");
    AddEntry(reg, "sub", 1, u"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox\\Plugins")->SetWString("Path", u"C:\\x");
    WriteRegistryEntries(reg);
    // Two entries give three records: the first creates Kestrova and Lumivox, the second finds
    // both and adds only Plugins.
    EXPECT_EQ(KeyRecords(), (std::vector<VN::WString>{u"HKCU\\SOFTWARE\\VnisRuns\\Kestrova",
                                                      u"HKCU\\SOFTWARE\\VnisRuns\\Kestrova\\Lumivox",
                                                      u"HKCU\\SOFTWARE\\VnisRuns\\Kestrova\\Lumivox\\Plugins"}));
    // the log keeps them for the uninstaller, a later process
    ASSERT_TRUE(GetSetupState().log.Save(Folder("uninst.dat")));
    // A separate log object, so that the deletion works from what the file preserved and not from
    // records still in memory.
    UninstallLog saved;
    ASSERT_TRUE(saved.Load(Folder("uninst.dat")));

    // the application wrote a value of its own into its key: that key and
    // the keys above it stay, only the installation's values go
    SetText(L"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox", L"LastFile", L"C:\\doc.lmv");
    // Plugins is empty once Path is gone, so it goes. Lumivox still holds LastFile, which keeps it
    // and, through it, Kestrova.
    DeleteRegistryEntries(reg, saved);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox\\Plugins"));
    EXPECT_EQ(ReadValue(L"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox", L"Version").first, DWORD(REG_NONE));
    EXPECT_EQ(ReadValue(L"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox", L"LastFile").first, DWORD(REG_SZ));

    // without it, every key the installation created goes; the one that was
    // there before stays, although empty
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\Kestrova\\Lumivox", L"LastFile");
    // The same records are used a second time. Plugins and the installed values are missing by
    // now, and that must not stop Lumivox and then Kestrova from going.
    DeleteRegistryEntries(reg, saved);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\Kestrova"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestRoot));
}

TEST_F(RegistryEntries, AProductKeyWithTheApplicationsValuesGoesOnlyWhenItsEntryAsksForIt) {
    const std::wstring product = L"SOFTWARE\\VnisRuns\\Lumivox";
    for (bool wholeKey : {false, true}) {
        SCOPED_TRACE(wholeKey ? "the entry asks for its whole key" : "values only");
        DataNode reg;
        AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\Lumivox")->SetWString("Version", u"2.1.2");
        reg.FindChild("reg", true)->SetValue(DataValue::MakeWord("delkey", DataType::Bool, wholeKey));
        // Each round needs records of its own; those of the first must not decide what the second
        // may delete.
        GetSetupState().log.StartNew();
        WriteRegistryEntries(reg);
        // Written after the entries, so neither LastFile nor the Recent subkey is known to the
        // settings or to the log. Only "delkey" can make them go.
        SetText(product, L"LastFile", L"C:\\doc.lmv");
        SetText(product + L"\\Recent", L"1", L"C:\\doc.lmv");

        DeleteRegistryEntries(reg, GetSetupState().log);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, product), !wholeKey);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kTestRoot), !wholeKey);  // created, and empty once the key went
        if (!wholeKey) {
            EXPECT_EQ(ReadValue(product, L"Version").first, DWORD(REG_NONE));
            EXPECT_EQ(ReadValue(product, L"LastFile").first, DWORD(REG_SZ));
        }
        // The second round has to find the root missing again. If it were left over from the
        // values-only round, it would not be recorded as created, and the check that it goes with
        // the product key would fail.
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    }
}

// The log lies in a folder its user may change: records of keys that no
// entry leads to, or that hold something, are not acted on.
TEST_F(RegistryEntries, KeyRecordsOffTheWayToTheEntriesAreIgnored) {
    CreateKey(L"SOFTWARE\\VnisRunsOther");
    // Creates VnisRuns and Lumivox on the way, without WriteRegistryEntries, so the log knows only
    // the records planted below.
    CreateKey(L"SOFTWARE\\VnisRuns\\Lumivox\\Empty");
    DataNode reg;
    AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\Lumivox")->SetWString("Version", u"2.1.2");
    UninstallLog& log = GetSetupState().log;
    // In order: a key no entry leads to, an empty key below the entry's own, the right path under
    // another root, a root alone without and with its backslash, an unknown root, and a true
    // parent of the entry's key that still holds other keys.
    for (const char16_t* record : {u"HKCU\\SOFTWARE\\VnisRunsOther", u"HKCU\\SOFTWARE\\VnisRuns\\Lumivox\\Empty",
                                   u"HKLM\\SOFTWARE\\VnisRuns", u"HKCU", u"HKCU\\", u"HKXX\\SOFTWARE\\VnisRuns",
                                   u"HKCU\\SOFTWARE"})
        log.RecordKey(record);
    DeleteRegistryEntries(reg, log);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRunsOther"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\VnisRuns\\Lumivox\\Empty"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"SOFTWARE"));
}

// A key of HKCU whose access list denies everyone `denied` and allows the
// rest (changing the list back included), until the guard goes.
class DeniedKey {
public:
    // Setting the list can fail, and a constructor cannot return that, so a test has to ask
    // Holds() before it relies on the refusal.
    DeniedKey(const std::wstring& key, DWORD denied) : key_(key) {
        // The denying entry stands first because the system goes through the list in order and
        // stops at the first entry that settles a requested right. For KEY_SET_VALUE, which is 2,
        // the text is "D:(D;;2;;;WD)(A;;KA;;;WD)"; WD is everyone and KA full key access.
        holds_ = Apply(L"D:(D;;" + std::to_wstring(denied) + L";;;WD)(A;;KA;;;WD)");
    }
    // Gives everyone full access instead of restoring the former list, so this class is only for
    // scratch keys. It works as long as `denied` leaves out WRITE_DAC.
    ~DeniedKey() { Apply(L"D:(A;;KA;;;WD)"); }
    bool Holds() const { return holds_; }

private:
    // Opens the key with WRITE_DAC alone: asking for more could be refused while the denying list
    // is in force, and the list could then not be changed back. The descriptor is allocated by the
    // conversion and freed here on success and failure alike.
    bool Apply(const std::wstring& sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            return false;
        HKEY key = nullptr;
        bool applied = RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS &&
                       RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
        // `key` is still null when the open failed.
        if (key) RegCloseKey(key);
        LocalFree(descriptor);
        return applied;
    }
    std::wstring key_;
    bool holds_ = false;
};

// An uninstallation that leaves a value or key of the product behind has
// failed: deployment tools take its exit code for the truth.
TEST_F(RegistryEntries, WhatTheSystemRefusesToDeleteIsLoggedAndFailsTheRun) {
    const std::wstring product = L"SOFTWARE\\VnisRuns\\Lumivox";
    struct Case {
        const char* name;
        bool wholeKey;
        std::wstring refusing;  // the key that refuses changes
        // Ends before the system's own message text, which depends on the system and its language.
        // Error 5 is ERROR_ACCESS_DENIED.
        const char* logged;
    } cases[] = {
        {"a value in a key that refuses changes", false, product,
         "error: cannot delete the registry value Version of HKCU\\SOFTWARE\\VnisRuns\\Lumivox: system error 5: "},
        {"a whole key with a subkey that refuses them", true, product + L"\\Recent",
         "error: cannot delete the registry key HKCU\\SOFTWARE\\VnisRuns\\Lumivox: system error 5: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunLog();
        VN::WString log = Folder("run.log");
        // A log left by the previous case could already contain matching text.
        std::filesystem::remove(SystemPath(log));
        DataNode reg;
        AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\Lumivox")->SetWString("Version", u"2.1.2");
        reg.FindChild("reg", true)->SetValue(DataValue::MakeWord("delkey", DataType::Bool, c.wholeKey));
        GetSetupState().log.StartNew();
        WriteRegistryEntries(reg);
        // Added after the entries were written, so it is not recorded. In the first case it keeps
        // the product key alive once Version is gone; in the second it is the subkey that refuses.
        CreateKey(product + L"\\Recent");
        {
            // The guard lives only in this block: the deletion inside must meet the refusal, the
            // repeated one after it must not.
            DeniedKey denied(c.refusing, KEY_SET_VALUE);
            ASSERT_TRUE(denied.Holds());
            ASSERT_TRUE(OpenRunLog(platform::FileSystemPath(log)));
            DeleteRegistryEntries(reg, GetSetupState().log);
            // Closed before the file is read back below, so that the text is complete.
            CloseRunLog();
        }
        // The counters are read before the next ResetRunLog. One refusal must count as one error,
        // and it must also be known as a denied access.
        EXPECT_EQ(RunErrorCount(), 1u);
        EXPECT_TRUE(RunWasDeniedAccess());
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, product));
        std::string text = ReadFile(log);
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        // with the access list back, the same deletion goes through
        ResetRunLog();
        // Runs over the same records again, so the failed attempt must not have used them up. The
        // error count starts from zero after the reset.
        DeleteRegistryEntries(reg, GetSetupState().log);
        EXPECT_EQ(RunErrorCount(), 0u);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, product), !c.wholeKey);  // values only: Recent keeps the key
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    }
}

TEST_F(RegistryEntries, AnUpdateKeepsTheFirstInstallationsRecordsAndAddsItsOwn) {
    DataNode reg;
    AddEntry(reg, "reg", 1, u"SOFTWARE\\VnisRuns\\Lumivox")->SetWString("Version", u"2.1.2");
    WriteRegistryEntries(reg);
    ASSERT_TRUE(GetSetupState().log.Save(Folder("uninst.dat")));

    UninstallLog& log = GetSetupState().log;
    // Puts the saved records back into the shared log, the state an update starts from.
    // WriteRegistryEntries then goes over both entries, but finds the first one's keys in place
    // and may add only Filters.
    ASSERT_TRUE(log.Load(Folder("uninst.dat")));
    AddEntry(reg, "more", 1, u"SOFTWARE\\VnisRuns\\Lumivox\\Filters")->SetWString("On", u"1");
    WriteRegistryEntries(reg);
    EXPECT_EQ(KeyRecords(), (std::vector<VN::WString>{u"HKCU\\SOFTWARE\\VnisRuns", u"HKCU\\SOFTWARE\\VnisRuns\\Lumivox",
                                                      u"HKCU\\SOFTWARE\\VnisRuns\\Lumivox\\Filters"}));
}

// Runs whole installations through SetupWorker and looks at the entry they leave in the system's
// list of installed programs. The settings and modes live in the shared setup state, so a test
// changes them there between runs.
class ProgramsEntryRun : public RunTest {
protected:
    // Lies under the real Uninstall key, so the last part must stay a name that no installed
    // program uses.
    static constexpr const wchar_t* kEntryKey =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VnisRunsEntry";
    void SetUp() override {
        RunTest::SetUp();
        OpenPayload();
        SetupState& state = GetSetupState();
        // The space in the name makes the quotes around the uninstall commands matter.
        folder_ = Folder("Lumi vox");
        state.installFolder = folder_;
        state.logPath = folder_ + u"\\uninst.dat";
        state.payloadVersion = u"2.1.2";
        DataNode* files = state.settings.FindChild("files", true);
        files->SetWString("app.exe", u"app.exe");
        files->FindChild("data", true)->SetWString("a.dat", u"a.dat");
        DataNode* arp = state.settings.FindChild("arp", true);
        arp->SetWString("key", u"VnisRunsEntry");
        arp->SetValue(DataValue::MakeWord("root", DataType::Dword, 1));
        arp->SetWString("uninstaller", u"Uninst.exe");
        arp->SetWString("DisplayName", u"#title#");
        arp->SetWString("Publisher", u"Kestrova");
        arp->SetWString("HelpLink", u"https://example.invalid/help");
        // A bare file name: the entry is expected to hold the full path below the installation
        // folder.
        arp->SetWString("DisplayIcon", u"app.exe");
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kEntryKey);
        RunTest::TearDown();
    }
    // The bytes of the installed files as the disk holds them, in KiB.
    std::wstring InstalledKib() {
        uint64_t bytes = 0;
        for (const auto& file : std::filesystem::recursive_directory_iterator(std::filesystem::path(Wide(folder_))))
            if (file.is_regular_file()) bytes += file.file_size();
        return std::to_wstring((bytes + 1023) / 1024);
    }
    static std::wstring Wide(const VN::WString& s) { return std::wstring(VN::WidePtr(s)); }
    VN::WString folder_;
};

TEST_F(ProgramsEntryRun, WrittenWithEveryTypeUpdatedByAnUpgradeAndDeletedByTheUninstallation) {
    SetupState& state = GetSetupState();
    const wchar_t* const uninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // Has to be noted before the first run, since the installation may create this key itself. The
    // last check of the test depends on the answer.
    const bool uninstallKeyBefore = KeyExists(HKEY_CURRENT_USER, uninstallKey);
    SetupWorker();
    EXPECT_FALSE(state.failed);
    const std::wstring folder = Wide(folder_);
    using Value = std::pair<DWORD, std::wstring>;
    // The size is computed while this table is built, after the installation. REG_NONE with empty
    // text is what ReadValue gives for a missing value: URLInfoAbout has no setting and must not
    // be written.
    const std::pair<const wchar_t*, Value> expected[] = {
        {L"DisplayName", {REG_SZ, L"Lumivox"}},
        {L"DisplayVersion", {REG_SZ, L"2.1.2"}},
        {L"Publisher", {REG_SZ, L"Kestrova"}},
        {L"InstallLocation", {REG_SZ, folder}},
        {L"DisplayIcon", {REG_SZ, folder + L"\\app.exe"}},
        {L"UninstallString", {REG_SZ, L"\"" + folder + L"\\Uninst.exe\""}},
        {L"QuietUninstallString", {REG_SZ, L"\"" + folder + L"\\Uninst.exe\" /quiet"}},
        {L"EstimatedSize", {REG_DWORD, InstalledKib()}},
        {L"NoModify", {REG_DWORD, L"1"}},
        {L"NoRepair", {REG_DWORD, L"1"}},
        {L"HelpLink", {REG_SZ, L"https://example.invalid/help"}},
        {L"URLInfoAbout", {REG_NONE, L""}},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(ReadValue(kEntryKey, name), value) << name;
    // Without this, an empty folder and an entry of size 0 would agree with each other.
    EXPECT_NE(InstalledKib(), L"0");

    // an upgrade: the same key, the new version, no help link any more
    state.updateMode = true;
    state.payloadVersion = u"2.2";
    // The first run wrote HelpLink, so leaving it out now is not enough: the upgrade has to delete
    // the old value.
    state.settings.FindChild("arp", true)->SetWString("HelpLink", u"");
    receiver_.calls.clear();
    SetupWorker();
    EXPECT_FALSE(state.failed);
    EXPECT_EQ(ReadValue(kEntryKey, L"DisplayVersion"), Value(REG_SZ, L"2.2"));
    EXPECT_EQ(ReadValue(kEntryKey, L"HelpLink").first, DWORD(REG_NONE));
    EXPECT_EQ(ReadValue(kEntryKey, L"Publisher"), Value(REG_SZ, L"Kestrova"));

    // the uninstallation takes the whole key, values the run never wrote too
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kEntryKey, 0, KEY_SET_VALUE, &entry), ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(entry, L"SystemComponent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(entry);
    // The state is shared by the three runs, so the update mode must be taken back before the
    // uninstallation is asked for.
    state.updateMode = false;
    state.uninstallMode = true;
    SetUninstallFolder(folder_);
    SetupWorker();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kEntryKey));
    EXPECT_FALSE(Exists(folder_ + u"\\app.exe"));
    // the Uninstall key stays if it was there; made by the installation, it goes once empty
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, uninstallKey), uninstallKeyBefore);
}

// The target a saved shell link points to, and its description.
std::pair<std::wstring, std::wstring> ReadLink(const VN::WString& path) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return {};
    IPersistFile* file = nullptr;
    std::pair<std::wstring, std::wstring> result;
    wchar_t text[MAX_PATH] = {};
    // Each step needs the one before it. If QueryInterface fails, `file` stays null, hence the
    // test before its release.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(VN::WidePtr(path), STGM_READ)) && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0))) {
        result.first = text;
        // The buffer still holds the target. Cleared, it leaves the description empty if
        // GetDescription writes nothing.
        text[0] = 0;
        link->GetDescription(text, MAX_PATH);
        result.second = text;
    }
    if (file) file->Release();
    link->Release();
    return result;
}

// Copies the text, so the result does not depend on how long `s` lives.
std::wstring Wide(const VN::WString& s) { return std::wstring(VN::WidePtr(s)); }

// Works in the real Start-menu and desktop folders, which lie outside the scratch folder; the
// links made there have to be removed by TearDown itself.
class ShortcutRun : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Needed before links are made or read, and paired with the CoUninitialize in TearDown.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        OpenPayload();
        SetupState& state = GetSetupState();
        folder_ = Folder("Lumivox");
        state.installFolder = folder_;
        state.logPath = folder_ + u"\\uninst.dat";
        DataNode* files = state.settings.FindChild("files", true);
        files->SetWString("app.exe", u"app.exe");
        files->SetWString("readme.txt", u"readme.txt");
        DataNode* cds = state.settings.FindChild("cds", true);
        cds->SetWString("n", u"#title# test.lnk");
        cds->SetWString("f", u"app.exe");
        cds->SetWString("d", u"Runs #title#");
        DataNode* cp = state.settings.FindChild("cp", true);
        // Has a name but no "f", so there is nothing to point to and no link may appear.
        cp->FindChild("s0", true)->SetWString("n", u"No target.lnk");
        DataNode* product = cp->FindChild("d0", true);
        product->SetWString("n", u"#title# test");
        DataNode* s0 = product->FindChild("s0", true);
        s0->SetWString("n", u"#title#.lnk");
        s0->SetWString("f", u"app.exe");
        DataNode* s1 = product->FindChild("s1", true);
        s1->SetWString("n", u"Read me.lnk");
        s1->SetWString("f", u"readme.txt");
        // Shortcuts are numbered without gaps: the search is expected to end at s2, so this one
        // must not be made although it is complete.
        DataNode* s3 = product->FindChild("s3", true);  // after the missing s2
        s3->SetWString("n", u"Never.lnk");
        s3->SetWString("f", u"app.exe");
        // 0x17 is the Programs folder common to all users, 0x10 the desktop folder of the current
        // user.
        programs_ = platform::GetShellFolder(0x17);
        desktop_ = platform::GetShellFolder(0x10);
    }
    void TearDown() override {
        std::filesystem::remove_all(std::filesystem::path(Wide(programs_ + u"\\Lumivox test")));
        std::filesystem::remove(std::filesystem::path(Wide(desktop_ + u"\\Lumivox test.lnk")));
        CoUninitialize();
        RunTest::TearDown();
    }
    VN::WString folder_, programs_, desktop_;
};

TEST_F(ShortcutRun, LinksAreMadeRecordedAndRemovedAgain) {
    SetupState& state = GetSetupState();
    CreateComponents(state);
    ASSERT_EQ(state.components.size(), 3u);
    state.components[1]->SetSelected(false);  // no desktop shortcut
    SetupWorker();

    VN::WString menu = programs_ + u"\\Lumivox test";
    // The Programs folder itself is not in the list, because it was there before; that is why it
    // survives the uninstallation below.
    EXPECT_EQ(Records(state.log, "d"), (std::vector<VN::WString>{folder_, menu}));
    // The order counts: installed files first, then the links as numbered, and the log's own file
    // last.
    EXPECT_EQ(Records(state.log, "f"),
              (std::vector<VN::WString>{folder_ + u"\\app.exe", folder_ + u"\\readme.txt", menu + u"\\Lumivox.lnk",
                                        menu + u"\\Read me.lnk", state.logPath}));
    EXPECT_EQ(ReadLink(menu + u"\\Lumivox.lnk").first, Wide(folder_ + u"\\app.exe"));
    // The description is empty because s1 has no "d" setting.
    EXPECT_EQ(ReadLink(menu + u"\\Read me.lnk"), std::make_pair(Wide(folder_ + u"\\readme.txt"), std::wstring()));
    EXPECT_FALSE(Exists(programs_ + u"\\No target.lnk"));
    EXPECT_FALSE(Exists(menu + u"\\Never.lnk"));
    EXPECT_FALSE(Exists(desktop_ + u"\\Lumivox test.lnk"));

    // the uninstaller, a later process, removes everything the log lists
    DataNode settings;
    settings.Assign(state.settings);
    ResetSetupState();
    state.settings.Assign(settings);
    state.uninstallMode = true;
    SetUninstallFolder(folder_);
    state.log.Load(folder_ + u"\\uninst.dat");
    SetupWorker();
    EXPECT_FALSE(Exists(folder_));
    EXPECT_FALSE(Exists(menu));
    EXPECT_TRUE(Exists(programs_));
}

TEST_F(ShortcutRun, TheDesktopLinkGoesToTheUsersOwnDesktopWhenUserOnly) {
    SetupState& state = GetSetupState();
    state.userOnly = true;
    CreateComponents(state);
    // Installs this one component without a whole run, so its link is the first file in the log.
    state.components[1]->Install();
    VN::WString link = desktop_ + u"\\Lumivox test.lnk";
    EXPECT_EQ(ReadLink(link), std::make_pair(Wide(folder_ + u"\\app.exe"), std::wstring(L"Runs Lumivox")));
    EXPECT_EQ(state.log.FileAt(0), link);

    // the uninstaller's settings make the same link: it may go
    state.uninstallMode = true;
    SetUninstallFolder(folder_);
    SetupWorker();
    EXPECT_FALSE(Exists(link));
}

// Starts copies of a small program that only sleeps, placed at chosen paths, and asks the check
// what it sees. Processes appear and vanish with some delay, so counts that change are awaited
// with WaitForCount.
class RunningCheck : public RunTest {
protected:
    // A copy of the sleeper at `path`, started; null on failure.
    HANDLE StartCopy(const VN::WString& path) {
        std::filesystem::path target(Wide(path));
        std::filesystem::create_directories(target.parent_path());
        if (!CopyFileW(TEXT(VNIS_SLEEPER), target.c_str(), FALSE)) return nullptr;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        // Quoted because the path may contain spaces. It is a string of its own because
        // CreateProcessW may write to the command line it is given.
        std::wstring command = L"\"" + target.wstring() + L"\"";
        if (!CreateProcessW(target.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info))
            return nullptr;
        CloseHandle(info.hThread);
        // The handle stays owned by this list: callers may stop the process but must not close the
        // handle.
        processes_.push_back(info.hProcess);
        return info.hProcess;
    }
    // Waits until the check sees `count` instances of `path`.
    int WaitForCount(const VN::WString& path, int count) {
        int seen = 0;
        // Looks first and sleeps only while the count is wrong, at most 100 times 50 ms, about 5
        // seconds. On a timeout the last count is returned, so the failing check shows it. A
        // `count` of 0 waits for the end of a process.
        for (int i = 0; i < 100 && (seen = CountRunningInstances(path)) != count; ++i) Sleep(50);
        return seen;
    }
    void Stop(HANDLE process) {
        TerminateProcess(process, 0);
        // TerminateProcess returns before the process is gone. For one already stopped, as when
        // TearDown repeats it, the wait ends at once.
        WaitForSingleObject(process, 5000);
    }
    void TearDown() override {
        // Done before the base class cleans up, since the file of a running program cannot be
        // deleted.
        for (HANDLE process : processes_) {
            Stop(process);
            CloseHandle(process);
        }
        RunTest::TearDown();
    }
    std::vector<HANDLE> processes_;
};

TEST_F(RunningCheck, FindsTheInstalledExecutableByItsPath) {
    SetupState& state = GetSetupState();
    state.installFolder = Folder("Lumivox");
    state.settings.SetWString("exe", u"Lumivox.exe");
    VN::WString exe = Folder("Lumivox\\Lumivox.exe");
    EXPECT_FALSE(IsApplicationRunning());  // nothing installed yet

    ASSERT_NE(StartCopy(Folder("Other\\Lumivox.exe")), nullptr);
    // Waiting until this copy is visible gives the zero below its meaning; otherwise it might only
    // show that the process had not appeared yet.
    ASSERT_EQ(WaitForCount(Folder("Other\\Lumivox.exe"), 1), 1);
    EXPECT_EQ(CountRunningInstances(exe), 0);  // the same name elsewhere does not count
    EXPECT_FALSE(IsApplicationRunning());

    HANDLE app = StartCopy(exe);
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(WaitForCount(exe, 1), 1);
    EXPECT_TRUE(IsApplicationRunning());
    VN::WString upper = exe;
    // Raises only the letters a to z: 'l' is 108 and becomes 76, 'L'. For these letters the
    // comparison must ignore case.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    EXPECT_EQ(CountRunningInstances(upper), 1);
    EXPECT_EQ(CountRunningInstances(u""), 0);

    Stop(app);
    EXPECT_EQ(WaitForCount(exe, 0), 0);
    EXPECT_FALSE(IsApplicationRunning());
}

TEST_F(RunningCheck, ACyrillicFolderMustMatchInCase) {
    VN::WString exe = Folder("Программы\\L.exe");
    ASSERT_NE(StartCopy(exe), nullptr);
    ASSERT_EQ(WaitForCount(exe, 1), 1);
    // Differs from the started path only in the case of its first letter. Ignoring case is thus
    // expected for Latin a to z only, and a Cyrillic path has to be given exactly as it is.
    EXPECT_EQ(CountRunningInstances(Folder("программы\\L.exe")), 0);
}

}  // namespace
