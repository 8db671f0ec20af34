// The uninstallation run: files by index, folders from the last down,
// read-only files, folders the user filled, a damaged log; records that name
// something outside the installation, or reach it through a link.
#include <algorithm>
#include <filesystem>

#include "engine/install_run.h"
#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "tests/runs/run_support.h"
#include "tree/path_text.h"

namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kCommonPrograms = 0x17;

std::string U8(const VN::WString& s) { return VN::Utf16ToUtf8(s); }

class UninstallationRun : public RunTest {
protected:
    // Installs F\app.exe, F\data\a.dat (read-only) and the log's own file,
    // and the Start-menu folder "Lumivox test" with its link that the
    // settings make, as an installation would have recorded them.
    void MakeInstallation() {
        SetupState& state = GetSetupState();
        state.uninstallMode = true;
        f_ = Folder("F");
        SetUninstallFolder(f_);
        menu_ = UseShellFolder(kCommonPrograms, Folder("Menu")) + u"\\Lumivox test";
        DataNode* product = state.settings.FindChild("cp", true)->FindChild("d0", true);
        product->SetWString("n", u"#title# test");
        DataNode* link = product->FindChild("s0", true);
        link->SetWString("n", u"#title#.lnk");
        link->SetWString("f", u"app.exe");
        for (const VN::WString& file : {f_ + u"\\app.exe", f_ + u"\\data\\a.dat", f_ + u"\\uninst.dat",
                                        menu_ + u"\\Lumivox.lnk"})
            WriteFile(file, "x");
        std::filesystem::permissions(SystemPath(f_ + u"\\data\\a.dat"),
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        state.log.RecordFolder(f_);
        state.log.RecordFolder(f_ + u"\\data");
        state.log.RecordFolder(menu_);
        for (const VN::WString& file : {f_ + u"\\app.exe", f_ + u"\\data\\a.dat", menu_ + u"\\Lumivox.lnk",
                                        f_ + u"\\uninst.dat"})
            state.log.RecordFile(file);
    }
    void TearDown() override {
        // the scratch folder's removal would follow them
        for (const VN::WString& link : links_) EXPECT_TRUE(RemoveSymbolicLink(link));
        // under Wine the Start-menu folder is the prefix's own
        std::error_code error;
        if (!menu_.empty()) std::filesystem::remove_all(SystemPath(menu_), error);
        RunTest::TearDown();
    }
    // The lines of a run over the log as it stands, where `skipped` lists
    // the records to be shown as skipped.
    Calls ExpectedCalls(const std::vector<VN::WString>& skipped) const {
        const UninstallLog& log = GetSetupState().log;
        Calls calls{"range " + std::to_string(log.FileCount() + log.FolderCount())};
        size_t count = 0;
        auto line = [&](const VN::WString& path, const char* label) {
            bool skip = std::find(skipped.begin(), skipped.end(), path) != skipped.end();
            count += skip;
            calls.push_back(std::string("step ") + (skip ? "Skipped:" : label) + " " + U8(path));
        };
        log.ForEachFile([&](const VN::WString& path) { line(path, "Delete file:"); });
        log.ForEachFolderFromLast([&](const VN::WString& path) { line(path, "Remove folder:"); });
        if (count) calls.push_back("line Skipped in all: " + std::to_string(count));
        calls.push_back("step Completed");
        calls.push_back("end");
        return calls;
    }
    bool Link(const VN::WString& target, const VN::WString& link) {
        if (!MakeSymbolicLink(target, link)) return false;
        links_.push_back(link);
        return true;
    }
    VN::WString f_, menu_;
    std::vector<VN::WString> links_;
};

TEST_F(UninstallationRun, FilesGoInLogOrderThenFoldersFromTheLastDown) {
    MakeInstallation();
    EXPECT_EQ(SetupWorker(), 0u);
    EXPECT_EQ(receiver_.calls,
              (Calls{"range 7", "step Delete file: " + U8(f_) + "\\app.exe",
                     "step Delete file: " + U8(f_) + "\\data\\a.dat", "step Delete file: " + U8(menu_) + "\\Lumivox.lnk",
                     "step Delete file: " + U8(f_) + "\\uninst.dat", "step Remove folder: " + U8(menu_),
                     "step Remove folder: " + U8(f_) + "\\data", "step Remove folder: " + U8(f_), "step Completed",
                     "end"}));
    EXPECT_FALSE(Exists(f_));  // the read-only file went too
    EXPECT_FALSE(Exists(menu_));
    EXPECT_TRUE(Exists(RemoveFileSpec(menu_)));  // the Start-menu folder itself was never recorded
    EXPECT_TRUE(GetSetupState().completed);
}

TEST_F(UninstallationRun, AFolderTheUserFilledStaysWithItsParentsOnly) {
    MakeInstallation();
    WriteFile(f_ + u"\\data\\notes.txt", "mine");
    SetupWorker();
    EXPECT_EQ(ReadFile(f_ + u"\\data\\notes.txt"), "mine");
    EXPECT_FALSE(Exists(f_ + u"\\app.exe"));
    EXPECT_FALSE(Exists(f_ + u"\\data\\a.dat"));
    EXPECT_FALSE(Exists(menu_));
    EXPECT_EQ(receiver_.calls.back(), "end");
}

// Each record names a file or an empty folder outside F, as someone who
// could write the log in F might plant it for an uninstaller that runs with
// more rights than theirs.
TEST_F(UninstallationRun, RecordsOutsideTheInstallationAreSkippedAndWhatTheyNameSurvives) {
    MakeInstallation();
    SetupState& state = GetSetupState();
    VN::WString victim = Folder("Outside\\victim.txt"), empty = Folder("Outside\\empty");
    WriteFile(victim, "keep me");
    std::filesystem::create_directories(SystemPath(empty));
    const std::vector<VN::WString> files = {
        victim,                                      // outside, as it is
        f_ + u"\\..\\Outside\\victim.txt",           // climbing out of F
        f_ + u"/data/../../Outside/victim.txt",      // the same with slashes
        u"..\\Outside\\victim.txt",                  // relative to wherever the uninstaller runs
        OnOtherDrive(victim),                        // another drive that reaches the same file
        u"\\\\?\\" + victim,                         // past the normalisation of paths
        u"\\\\.\\" + victim,                         // the device namespace
        u"\\\\?\\UNC\\localhost\\share\\victim.txt", // a share
        u"\\\\localhost\\C$\\Outside\\victim.txt",   // a share, plainly
        menu_ + u"\\..\\victim.txt",                 // beside a link the settings make
    };
    const std::vector<VN::WString> folders = {empty, f_ + u"\\..\\Outside\\empty", u"\\\\?\\" + empty};
    for (const VN::WString& file : files) state.log.RecordFile(file);
    for (const VN::WString& folder : folders) state.log.RecordFolder(folder);
    // a record of F in another letter case still counts as inside
    VN::WString upper = f_;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    WriteFile(f_ + u"\\readme.txt", "x");
    state.log.RecordFile(upper + u"\\readme.txt");

    std::vector<VN::WString> skipped = files;
    skipped.insert(skipped.end(), folders.begin(), folders.end());
    Calls expected = ExpectedCalls(skipped);
    SetupWorker();
    EXPECT_EQ(receiver_.calls, expected);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_TRUE(Exists(empty));
    EXPECT_FALSE(Exists(f_));
    EXPECT_FALSE(Exists(menu_));
}

TEST_F(UninstallationRun, NothingIsRemovedThroughALink) {
    MakeInstallation();
    SetupState& state = GetSetupState();
    // the folder F\data, and F\app.exe, replaced by links to things outside
    // that bear the recorded names
    VN::WString outside = Folder("Outside");
    WriteFile(outside + u"\\a.dat", "keep me");
    WriteFile(Folder("victim.exe"), "keep me too");
    std::filesystem::create_directories(SystemPath(outside + u"\\sub"));
    state.log.RecordFolder(f_ + u"\\data\\sub");
    std::filesystem::permissions(SystemPath(f_ + u"\\data\\a.dat"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(SystemPath(f_ + u"\\data"));
    std::filesystem::remove(SystemPath(f_ + u"\\app.exe"));
    ASSERT_TRUE(Link(outside, f_ + u"\\data"));
    ASSERT_TRUE(Link(Folder("victim.exe"), f_ + u"\\app.exe"));

    Calls expected = ExpectedCalls({f_ + u"\\app.exe", f_ + u"\\data\\a.dat", f_ + u"\\data\\sub", f_ + u"\\data"});
    SetupWorker();
    EXPECT_EQ(receiver_.calls, expected);
    EXPECT_EQ(ReadFile(outside + u"\\a.dat"), "keep me");
    EXPECT_TRUE(Exists(outside + u"\\sub"));
    EXPECT_EQ(ReadFile(Folder("victim.exe")), "keep me too");
    EXPECT_FALSE(Exists(f_ + u"\\uninst.dat"));
    EXPECT_FALSE(Exists(menu_));
}

TEST_F(UninstallationRun, AnInstallationFolderThatIsALinkIsLeftAlone) {
    SetupState& state = GetSetupState();
    state.uninstallMode = true;
    VN::WString outside = Folder("Outside"), f = Folder("F");
    WriteFile(outside + u"\\app.exe", "keep me");
    ASSERT_TRUE(Link(outside, f));
    SetUninstallFolder(f);
    state.log.RecordFolder(f);
    state.log.RecordFile(f + u"\\app.exe");
    Calls expected = ExpectedCalls({f, f + u"\\app.exe"});
    SetupWorker();
    EXPECT_EQ(receiver_.calls, expected);
    EXPECT_EQ(ReadFile(outside + u"\\app.exe"), "keep me");
}

TEST_F(UninstallationRun, TheApplicationSettingsFileGoesWithItsFolderButNothingBeside) {
    MakeInstallation();
    SetupState& state = GetSetupState();
    VN::WString folder = Folder("AppData\\Kestrova\\Lumivox"), file = folder + u"\\settings.vndt";
    VN::WString beside = Folder("AppData\\Kestrova\\other.txt");
    state.settings.FindChild("vndtset", true)->FindChild("path", true)->SetWString("path", file);
    WriteFile(file, "x");
    WriteFile(beside, "keep me");
    // the folder above the settings' own is where they are found, not theirs
    state.log.RecordFolder(Folder("AppData\\Kestrova"));
    state.log.RecordFolder(folder);
    state.log.RecordFile(file);
    state.log.RecordFile(beside);
    Calls expected = ExpectedCalls({beside, Folder("AppData\\Kestrova")});
    SetupWorker();
    EXPECT_EQ(receiver_.calls, expected);
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(ReadFile(beside), "keep me");
}

TEST_F(UninstallationRun, GapsAndForeignKeysInADamagedLog) {
    SetupState& state = GetSetupState();
    state.uninstallMode = true;
    SetUninstallFolder(Folder(""));
    VN::WString a = Folder("a.txt"), b = Folder("b.txt"), c = Folder("c.txt");
    for (const VN::WString& file : {a, b, c}) WriteFile(file, "x");
    DataNode damaged("Kestrova Setup Uninstall Log");
    DataNode* files = damaged.FindChild("f", true);
    files->SetWString("2", b);  // a gap at 1, and out of order
    files->SetWString("0", a);
    files->SetWString("10", c);
    files->SetWString("01", c);  // not an index
    files->SetWString("x", c);
    files->SetValue(DataValue::MakeWord("3", DataType::Dword, 7));  // not a path
    damaged.FindChild("d", true);
    ASSERT_TRUE(damaged.SaveFile(platform::FileSystemPath(Folder("uninst.dat"))));
    state.log.Load(platform::FileSystemPath(Folder("uninst.dat")));
    SetupWorker();
    EXPECT_EQ(receiver_.calls, (Calls{"range 3", "step Delete file: " + U8(a), "step Delete file: " + U8(b),
                                      "step Delete file: " + U8(c), "step Completed", "end"}));
    EXPECT_FALSE(Exists(a) || Exists(b) || Exists(c));
}

// A file that cannot be deleted stays with the folder that holds it, and
// the run counts the failure with the system's reason (an unattended run
// then ends with 1603), while everything else still goes; except for the
// file of a launcher that waits for this copy, which the copy's removal
// script deletes once the launcher has ended.
TEST_F(UninstallationRun, AFileThatCannotBeDeletedFailsTheRunUnlessItIsTheWaitingLauncher) {
    struct Case {
        const char* name;
        bool launcher;
        uint32_t errors;
    } cases[] = {{"a file in use", false, 1}, {"the waiting launcher's file", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSetupState();
        ResetRunLog();
        receiver_.calls.clear();
        VN::WString log = Folder("run.log");
        for (const char* left : {"F", "run.log"}) std::filesystem::remove_all(SystemPath(Folder(left)));
        MakeInstallation();
        VN::WString held = f_ + u"\\app.exe";
        if (c.launcher) GetSetupState().launcherPath = held;
        ASSERT_TRUE(OpenRunLog(platform::FileSystemPath(log)));
        {
            UndeletableFile undeletable(held);
            if (!undeletable.Holds()) GTEST_SKIP() << "no file here can be made undeletable";
            SetupWorker();
        }
        CloseRunLog();
        EXPECT_EQ(RunErrorCount(), c.errors);
        EXPECT_TRUE(Exists(held));
        EXPECT_TRUE(Exists(f_));
        EXPECT_FALSE(Exists(f_ + u"\\data"));
        EXPECT_FALSE(Exists(menu_));
        std::string text = ReadFile(log);
        bool reported = text.find("error: cannot delete " + U8(held) + ": system error ") != std::string::npos;
        EXPECT_EQ(reported, c.errors > 0) << text;
    }
}

TEST_F(UninstallationRun, WithoutALogOnlyTheCompletionLineIsShown) {
    GetSetupState().uninstallMode = true;
    GetSetupState().log.Load(Folder("missing.dat"));
    SetupWorker();
    EXPECT_EQ(receiver_.calls, (Calls{"range 0", "step Completed", "end"}));
}

}  // namespace
