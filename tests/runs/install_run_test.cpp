// The installation run: order of lines, records and log; extraction with
// unscrambling; an update over an earlier log; the settings file step.
#include <filesystem>

#include "engine/install_run.h"
#include "engine/removal_scope.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "tests/runs/run_support.h"

namespace {

using Calls = std::vector<std::string>;

class InstallationRun : public RunTest {
protected:
    // files: app.exe, gone.txt (not in the payload), data\A.DAT (scrambled),
    // data\ro.dat (scrambled, read-only), data\nodot
    void SetUpInstallation() {
        OpenPayload();
        SetupState& state = GetSetupState();
        folder_ = Folder("Lumivox");
        state.installFolder = folder_;
        state.logPath = folder_ + u"\\uninst.dat";
        state.scrambledExtensions = {u".txt2", u".dat"};
        state.settings.SetValue(DataValue::MakeWord("fcount", DataType::Dword, 5));
        DataNode* files = state.settings.FindChild("files", true);
        files->SetWString("app.exe", u"app.exe");
        files->SetWString("gone.txt", u"gone.txt");
        DataNode* data = files->FindChild("data", true);
        data->SetWString("A.DAT", u"a.dat");
        data->SetWString("ro.dat", u"RO.DAT");  // members are found without regard to case
        data->SetWString("nodot", u"a.dat");
    }
    VN::WString folder_;
};

TEST_F(InstallationRun, LinesRecordsAndLogComeInTheirOrder) {
    SetUpInstallation();
    SetupState& state = GetSetupState();
    EXPECT_EQ(SetupWorker(), 0u);

    std::string f = VN::Utf16ToUtf8(folder_);
    EXPECT_EQ(receiver_.calls, (Calls{"range 5", "line Output folder: " + f, "step Extract: app.exe",
                                      "step Extract: gone.txt", "line Output folder: " + f + "\\data",
                                      "step Extract: A.DAT", "step Extract: ro.dat", "step Extract: nodot",
                                      "step Completed", "end"}));
    EXPECT_TRUE(state.completed);
    EXPECT_FALSE(state.running);

    DataNode saved;
    ASSERT_TRUE(saved.LoadFile(platform::FileSystemPath(state.logPath)));
    EXPECT_EQ(saved.Name(), "Kestrova Setup Uninstall Log");
    EXPECT_EQ(Records(saved, "d"), (std::vector<VN::WString>{folder_, folder_ + u"\\data"}));
    EXPECT_EQ(Records(saved, "f"),
              (std::vector<VN::WString>{folder_ + u"\\app.exe", folder_ + u"\\gone.txt", folder_ + u"\\data\\A.DAT",
                                        folder_ + u"\\data\\ro.dat", folder_ + u"\\data\\nodot", state.logPath}));
    ASSERT_NE(saved.FindChild("r"), nullptr);

    // the missing member was recorded but not written; the listed extension
    // matched whatever its case; a name without a dot never matches
    EXPECT_EQ(ReadFile(folder_ + u"\\app.exe"), "MZ the application\n");
    EXPECT_FALSE(Exists(folder_ + u"\\gone.txt"));
    EXPECT_EQ(ReadFile(folder_ + u"\\data\\A.DAT"), kPlainData);
    EXPECT_EQ(ReadFile(folder_ + u"\\data\\ro.dat"), kPlainData);
    EXPECT_NE(ReadFile(folder_ + u"\\data\\nodot"), kPlainData);
}

// Names beyond ASCII: the file tree's names are UTF-8 when the settings say
// so (whatever the system's ANSI code page), so the files arrive under
// their names, the lines and the log carry them whole, and the
// uninstallation removes exactly what was installed.
TEST_F(InstallationRun, NamesInAnyScriptInstallAndUninstallUnderTheirNames) {
    OpenPayload();
    SetupState& state = GetSetupState();
    folder_ = Folder("Lumivox");
    state.installFolder = folder_;
    state.logPath = folder_ + u"\\uninst.dat";
    state.utf8FileNames = true;
    DataNode* files = state.settings.FindChild("files", true);
    files->SetWString("Отчёт.txt", u"Отчёт.txt");
    files->FindChild("日本語", true)->SetWString("説明書.txt", u"日本語/説明書.txt");
    files->FindChild("Пустая папка", true);
    EXPECT_EQ(SetupWorker(), 0u);

    std::string f = VN::Utf16ToUtf8(folder_);
    EXPECT_EQ(receiver_.calls, (Calls{"range 0", "line Output folder: " + f, "step Extract: Отчёт.txt",
                                      "line Output folder: " + f + "\\日本語", "step Extract: 説明書.txt",
                                      "line Output folder: " + f + "\\Пустая папка", "step Completed", "end"}));
    EXPECT_EQ(ReadFile(folder_ + u"\\Отчёт.txt"), "Отчёт\n");
    EXPECT_EQ(ReadFile(folder_ + u"\\日本語\\説明書.txt"), "説明書\n");
    EXPECT_TRUE(Exists(folder_ + u"\\Пустая папка"));
    DataNode saved;
    ASSERT_TRUE(saved.LoadFile(platform::FileSystemPath(state.logPath)));
    EXPECT_EQ(Records(saved, "f"), (std::vector<VN::WString>{folder_ + u"\\Отчёт.txt",
                                                             folder_ + u"\\日本語\\説明書.txt", state.logPath}));

    // the uninstaller, a later process, reads the log from the folder
    state.uninstallMode = true;
    state.completed = false;
    SetUninstallFolder(folder_);
    ASSERT_TRUE(state.log.Load(platform::FileSystemPath(state.logPath)));
    receiver_.calls.clear();
    EXPECT_EQ(SetupWorker(), 0u);
    EXPECT_FALSE(Exists(folder_)) << "everything the installation made is gone";
}

TEST_F(InstallationRun, AnUnscrambledFileKeepsItsAttributesAndTimes) {
    SetUpInstallation();
    SetupWorker();
    std::filesystem::path ro = SystemPath(folder_ + u"\\data\\ro.dat");
    std::filesystem::path plain = SystemPath(folder_ + u"\\data\\A.DAT");
    auto writable = std::filesystem::perms::owner_write;
    EXPECT_EQ(std::filesystem::status(ro).permissions() & writable, std::filesystem::perms::none);
    EXPECT_NE(std::filesystem::status(plain).permissions() & writable, std::filesystem::perms::none);
    // the payload's time (2023-11-14 22:13:20, local), not the time of the rewrite
    EXPECT_EQ(std::filesystem::last_write_time(ro), std::filesystem::last_write_time(plain));
    auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(ro);
    EXPECT_GT(age, std::chrono::hours(24 * 300));
}

// A hand-made or damaged setup whose file tree names places outside the
// installation folder, by parent steps or outright.
TEST_F(InstallationRun, FileTreeNamesCannotLeaveTheInstallationFolder) {
    SetUpInstallation();
    SetupState& state = GetSetupState();
    DataNode* files = state.settings.FindChild("files", true);
    const std::string absolute = VN::Utf16ToUtf8(Folder("absolute.txt"));
    for (const std::string& name : {std::string("..\\up.txt"), std::string("../up.txt"),
                                    std::string("data\\..\\..\\up.txt"), std::string("\\rooted.txt"), absolute,
                                    std::string(".."), std::string("nul"), std::string("x.txt:stream")})
        files->SetWString(name, u"readme.txt");
    files->FindChild("..", true)->SetWString("up.txt", u"readme.txt");
    files->FindChild("data\\..\\..", true)->SetWString("up.txt", u"readme.txt");
    files->FindChild(VN::Utf16ToUtf8(Folder("absolute")), true)->SetWString("in.txt", u"readme.txt");
    SetupWorker();

    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        if (entry.path().filename() != "Lumivox") beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>());
    DataNode saved;
    ASSERT_TRUE(saved.LoadFile(platform::FileSystemPath(state.logPath)));
    auto inside = NormalizePath(folder_);
    ASSERT_TRUE(inside);
    for (const char* node : {"f", "d"}) {
        for (const VN::WString& path : Records(saved, node)) {
            auto normal = NormalizePath(path);
            EXPECT_TRUE(normal && PathBelow(*inside, *normal)) << VN::Utf16ToUtf8(path);
        }
    }
    EXPECT_EQ(ReadFile(folder_ + u"\\app.exe"), "MZ the application\n");
    EXPECT_EQ(ReadFile(folder_ + u"\\up.txt"), "read me\n");  // cleaned, it names a file inside
}

TEST_F(InstallationRun, FilesThatWereNotWrittenAreNotUnscrambled) {
    SetUpInstallation();
    // an earlier installation's plain copy of a member this payload lacks
    SetupState& state = GetSetupState();
    state.settings.FindChild("files", true)->SetWString("old.dat", u"missing.dat");
    WriteFile(folder_ + u"\\old.dat", kPlainData);
    SetupWorker();
    EXPECT_EQ(ReadFile(folder_ + u"\\old.dat"), kPlainData);
}

TEST_F(InstallationRun, UnscramblingChoosesFilesByTheirExtension) {
    GetSetupState().scrambledExtensions = {u".dat", u""};
    const std::string text = "abcdefgh";
    struct Case {
        const char* name;
        bool unscrambled;
    } cases[] = {{"x.dat", true}, {"X.DaT", true}, {"x.dat.txt", false}, {"nodot", false},
                 {"x.d at", false}, {"x.", false}};
    for (const Case& c : cases) {
        VN::WString path = Folder(c.name);
        WriteFile(path, text);
        UnscrambleFile(Folder(""), VN::Utf8ToUtf16(c.name));
        std::string after = ReadFile(path);
        EXPECT_EQ(after != text, c.unscrambled) << c.name;
        if (c.unscrambled) {
            UnscrambleFile(Folder(""), VN::Utf8ToUtf16(c.name));  // its own inverse
            EXPECT_EQ(ReadFile(path), text) << c.name;
        }
    }
}

TEST_F(InstallationRun, AnUpdateContinuesTheEarlierLog) {
    SetUpInstallation();
    SetupState& state = GetSetupState();
    state.updateMode = true;
    // an earlier installation recorded app.exe and a file this version no longer has
    state.log.RecordFolder(folder_);
    state.log.RecordFile(folder_ + u"\\old.txt");
    state.log.RecordFile(folder_ + u"\\app.exe");
    SetupWorker();

    DataNode saved;
    ASSERT_TRUE(saved.LoadFile(platform::FileSystemPath(state.logPath)));
    std::vector<VN::WString> files = Records(saved, "f");
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(files[0], folder_ + u"\\old.txt");
    EXPECT_EQ(files[1], folder_ + u"\\app.exe");
    EXPECT_EQ(files[2], folder_ + u"\\gone.txt");
    EXPECT_EQ(files[6], state.logPath);
    EXPECT_EQ(Records(saved, "d"), (std::vector<VN::WString>{folder_, folder_ + u"\\data"}));
}

TEST_F(InstallationRun, WithoutAFileTreeOnlyTheFolderAndTheLogAreMade) {
    SetUpInstallation();
    SetupState& state = GetSetupState();
    DataNode settings;
    state.settings.Assign(settings);
    SetupWorker();
    EXPECT_EQ(receiver_.calls,
              (Calls{"range 0", "line Output folder: " + VN::Utf16ToUtf8(folder_), "step Completed", "end"}));
    EXPECT_TRUE(Exists(state.logPath));

    // without an archive nothing is extracted, recorded or shown
    ResetSetupState();
    receiver_.calls.clear();
    state.installFolder = folder_;
    state.settings.FindChild("files", true)->SetWString("app.exe", u"app.exe");
    EXPECT_FALSE(ExtractFiles(folder_, *state.settings.FindChild("files")));
    EXPECT_TRUE(receiver_.calls.empty());
    EXPECT_EQ(state.log.FileCount() + state.log.FolderCount(), 0u);
}

TEST_F(InstallationRun, TheApplicationSettingsFileIsWrittenAndRecorded) {
    SetupState& state = GetSetupState();
    VN::WString file = Folder("Kestrova\\Lumivox\\settings.vndt");
    DataNode earlier;
    earlier.SetWString("kept", u"from before");
    earlier.SetWString("theme", u"old");
    WriteFile(file, "");
    ASSERT_TRUE(earlier.SaveFile(platform::FileSystemPath(file)));

    DataNode vndtset;
    vndtset.FindChild("path", true)->SetWString("path", file);
    vndtset.SetWString("theme", u"#title# dark");
    vndtset.SetWString("empty", u"");
    WriteApplicationSettings(vndtset);

    DataNode written;
    ASSERT_TRUE(written.LoadFile(platform::FileSystemPath(file)));
    EXPECT_EQ(written.GetWStringRef("kept"), u"from before");
    EXPECT_EQ(written.GetWStringRef("theme"), u"Lumivox dark");
    EXPECT_EQ(written.FindValue("empty"), nullptr);
    EXPECT_EQ(state.log.FolderAt(0), Folder("Kestrova\\Lumivox"));
    EXPECT_EQ(state.log.FileAt(0), file);
}

// The entry is the last write of the run; one that cannot be made (here a
// damaged key name that would address the Uninstall key itself) marks the
// run failed, and the run still ends as every run does.
TEST_F(InstallationRun, AnEntryThatCannotBeWrittenFailsTheRunWhichStillEnds) {
    SetUpInstallation();
    SetupState& state = GetSetupState();
    SetupWorker();
    EXPECT_FALSE(state.failed) << "no entry asked for";

    ResetSetupState();
    SetUpInstallation();
    receiver_.calls.clear();
    DataNode* arp = state.settings.FindChild("arp", true);
    arp->SetWString("key", u"Other\\Lumivox");
    arp->SetValue(DataValue::MakeWord("root", DataType::Dword, 1));
    arp->SetWString("uninstaller", u"Uninst.exe");
    SetupWorker();
    EXPECT_TRUE(state.failed);
    EXPECT_TRUE(state.completed);
    ASSERT_FALSE(receiver_.calls.empty());
    EXPECT_EQ(receiver_.calls.back(), "end");
    EXPECT_TRUE(Exists(state.logPath));
}

TEST_F(InstallationRun, TheWorkerThreadRunsOnceAtATime) {
    SetUpInstallation();
    ASSERT_TRUE(StartSetupWorker());
    EXPECT_FALSE(StartSetupWorker());  // running already
    // End is the worker's last act; the flags are set before it.
    for (int i = 0; i < 500 && !receiver_.ended; ++i) platform::PauseMilliseconds(20);
    ASSERT_TRUE(receiver_.ended);
    EXPECT_FALSE(GetSetupState().running);
    EXPECT_TRUE(GetSetupState().completed);
    ASSERT_FALSE(receiver_.calls.empty());
    EXPECT_EQ(receiver_.calls.back(), "end");
}

}  // namespace
