// The uninstallation run: files by index, folders from the last down,
// read-only files, folders the user filled, a damaged log.
#include <filesystem>

#include "engine/install_run.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "tests/runs/run_support.h"

namespace {

using Calls = std::vector<std::string>;

class UninstallationRun : public RunTest {
protected:
    // Installs F\app.exe, F\data\a.dat (read-only) and the log's own file,
    // and a shortcut folder beside F, as an installation would have recorded them.
    void MakeInstallation() {
        SetupState& state = GetSetupState();
        state.uninstallMode = true;
        f_ = Folder("F");
        menu_ = Folder("Menu\\Lumivox");
        for (const VN::WString& file : {f_ + u"\\app.exe", f_ + u"\\data\\a.dat", f_ + u"\\uninst.dat",
                                        menu_ + u"\\Lumivox.lnk"})
            WriteFile(file, "x");
        std::filesystem::permissions(platform::FileSystemPath(f_ + u"\\data\\a.dat"),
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
    VN::WString f_, menu_;
};

TEST_F(UninstallationRun, FilesGoInLogOrderThenFoldersFromTheLastDown) {
    MakeInstallation();
    EXPECT_EQ(SetupWorker(), 0u);
    auto u = [](const VN::WString& s) { return VN::Utf16ToUtf8(s); };
    EXPECT_EQ(receiver_.calls,
              (Calls{"range 7", "step Delete file: " + u(f_) + "\\app.exe", "step Delete file: " + u(f_) + "\\data\\a.dat",
                     "step Delete file: " + u(menu_) + "\\Lumivox.lnk", "step Delete file: " + u(f_) + "\\uninst.dat",
                     "step Remove folder: " + u(menu_), "step Remove folder: " + u(f_) + "\\data",
                     "step Remove folder: " + u(f_), "step Completed", "end"}));
    EXPECT_FALSE(Exists(f_));  // the read-only file went too
    EXPECT_FALSE(Exists(menu_));
    EXPECT_TRUE(Exists(Folder("Menu")));  // never recorded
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

TEST_F(UninstallationRun, GapsAndForeignKeysInADamagedLog) {
    SetupState& state = GetSetupState();
    state.uninstallMode = true;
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
    auto u = [](const VN::WString& s) { return VN::Utf16ToUtf8(s); };
    EXPECT_EQ(receiver_.calls, (Calls{"range 3", "step Delete file: " + u(a), "step Delete file: " + u(b),
                                      "step Delete file: " + u(c), "step Completed", "end"}));
    EXPECT_FALSE(Exists(a) || Exists(b) || Exists(c));
}

TEST_F(UninstallationRun, WithoutALogOnlyTheCompletionLineIsShown) {
    GetSetupState().uninstallMode = true;
    GetSetupState().log.Load(Folder("missing.dat"));
    SetupWorker();
    EXPECT_EQ(receiver_.calls, (Calls{"range 0", "step Completed", "end"}));
}

}  // namespace
