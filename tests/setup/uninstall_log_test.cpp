// Recording files and folders in the uninstall log, saving and loading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/uninstall_log.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UninstallLog, RecordsEachPathOnceCaseSensitively) {
    UninstallLog log;
    log.StartNew();
    log.RecordFile(u"C:\\A\\x.txt");
    log.RecordFile(u"C:\\A\\x.txt");
    log.RecordFile(u"C:\\a\\x.txt");
    EXPECT_EQ(log.FileCount(), 2u);
    EXPECT_EQ(log.FileAt(0), u"C:\\A\\x.txt");
    EXPECT_EQ(log.FileAt(1), u"C:\\a\\x.txt");
    EXPECT_EQ(log.FileAt(2), u"");  // beyond the end reads as empty
}

TEST(UninstallLog, AnInstallationRecordsInItsOrder) {
    // Two files, no desktop shortcut, one Start-menu folder with two shortcuts.
    UninstallLog log;
    log.StartNew();
    log.RecordFolder(u"C:\\App");
    log.RecordFile(u"C:\\App\\a.exe");
    log.RecordFile(u"C:\\App\\b.dat");
    log.RecordFolder(u"C:\\Menu\\App");
    log.RecordFile(u"C:\\Menu\\App\\App.lnk");
    log.RecordFile(u"C:\\Menu\\App\\Uninstall.lnk");
    log.RecordKey(u"HKCU\\Software\\Kestrova");
    log.RecordKey(u"HKCU\\Software\\Kestrova\\App");
    log.RecordKey(u"HKCU\\Software\\Kestrova");
    log.RecordFile(u"C:\\App\\uninst.dat");

    // as saved: the tree of the format, children in the order f, d, r
    vnis_test::TempDir dir;
    ASSERT_TRUE(log.Save(dir.File("uninst.dat")));
    DataNode tree;
    ASSERT_TRUE(tree.LoadFile(dir.File("uninst.dat")));
    EXPECT_EQ(tree.Name(), "Kestrova Setup Uninstall Log");
    EXPECT_EQ(tree.ValueCount(), 0u);
    ASSERT_EQ(tree.ChildCount(), 3u);
    EXPECT_EQ(tree.Children()[0]->Name(), "f");
    EXPECT_EQ(tree.Children()[1]->Name(), "d");
    EXPECT_EQ(tree.Children()[2]->Name(), "r");
    const DataNode* keys = tree.FindChild("r");
    ASSERT_EQ(keys->ValueCount(), 2u);
    EXPECT_EQ(keys->GetWStringRef("0"), u"HKCU\\Software\\Kestrova");
    EXPECT_EQ(keys->GetWStringRef("1"), u"HKCU\\Software\\Kestrova\\App");
    const DataNode* folders = tree.FindChild("d");
    const DataNode* files = tree.FindChild("f");
    ASSERT_EQ(folders->ValueCount(), 2u);
    EXPECT_EQ(folders->GetWStringRef("0"), u"C:\\App");
    EXPECT_EQ(folders->GetWStringRef("1"), u"C:\\Menu\\App");
    const char16_t* expected[] = {u"C:\\App\\a.exe", u"C:\\App\\b.dat", u"C:\\Menu\\App\\App.lnk",
                                  u"C:\\Menu\\App\\Uninstall.lnk", u"C:\\App\\uninst.dat"};
    ASSERT_EQ(files->ValueCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(files->GetWStringRef(std::to_string(i)), expected[i]);
}

TEST(UninstallLog, AnUpdateContinuesTheNumberingAndKeepsTheRootName) {
    vnis_test::TempDir dir;
    VN::WString path = dir.File("uninst.dat");
    {
        DataNode old("Older Log");
        DataNode* files = old.FindChild("f", true);
        files->SetWString("0", u"C:\\App\\a.exe");
        files->SetWString("2", u"C:\\App\\c.exe");  // a gap: damaged, but nothing may be lost
        ASSERT_TRUE(old.SaveFile(path));
    }
    UninstallLog log;
    ASSERT_TRUE(log.Load(path));
    log.RecordFile(u"C:\\App\\a.exe");  // already there
    log.RecordFile(u"C:\\App\\new.exe");
    EXPECT_EQ(log.FileCount(), 3u);
    EXPECT_EQ(log.FileAt(0), u"C:\\App\\a.exe");
    EXPECT_EQ(log.FileAt(1), u"");
    EXPECT_EQ(log.FileAt(2), u"C:\\App\\c.exe");
    EXPECT_EQ(log.FileAt(3), u"C:\\App\\new.exe");
    ASSERT_TRUE(log.Save(path));

    UninstallLog again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.RootName(), "Older Log");
    EXPECT_EQ(again.FileAt(2), u"C:\\App\\c.exe");
    EXPECT_EQ(again.FileAt(3), u"C:\\App\\new.exe");
}

// A log edited or damaged by hand may hold its records in any order, and
// names that are no record numbers: the records load in the order of their
// numbers (not of their names' text: 10 after 9), which a save keeps.
TEST(UninstallLog, RecordsLoadInTheOrderOfTheirNumbers) {
    struct Case {
        std::vector<std::string> stored;  // the keys of "f", in the file's order
        std::vector<std::string> saved;   // the record keys after a load and a save
    };
    const Case cases[] = {
        {{"0", "1", "2", "3"}, {"0", "1", "2", "3"}},
        {{"3", "2", "1", "0"}, {"0", "1", "2", "3"}},
        {{"10", "9", "x", "2", "07", "11", "0", "-1", "1"}, {"0", "1", "2", "9", "10", "11"}},
        {{"40", "7", "23", "5", "31", "12", "3", "18", "1", "27", "9", "36", "2", "14"},
         {"1", "2", "3", "5", "7", "9", "12", "14", "18", "23", "27", "31", "36", "40"}},
    };
    vnis_test::TempDir dir;
    VN::WString path = dir.File("uninst.dat");
    for (const Case& c : cases) {
        DataNode stored("Log");
        DataNode* files = stored.FindChild("f", true);
        for (const std::string& key : c.stored) files->SetWString(key, u"C:\\App\\" + VN::Utf8ToUtf16(key));
        ASSERT_TRUE(stored.SaveFile(path));

        UninstallLog log;
        ASSERT_TRUE(log.Load(path));
        ASSERT_TRUE(log.Save(path));
        DataNode saved;
        ASSERT_TRUE(saved.LoadFile(path));
        std::vector<std::string> keys;
        for (const auto& value : saved.FindChild("f")->Values()) {
            keys.push_back(value->Key());
            EXPECT_EQ(value->WString(), u"C:\\App\\" + VN::Utf8ToUtf16(value->Key()));
        }
        EXPECT_EQ(keys, c.saved) << "stored as " << ::testing::PrintToString(c.stored);
    }
}

TEST(UninstallLog, ManyPathsStayKnownThroughSaveAndLoad) {
    // One reused buffer for every path: the log must keep its own copy.
    constexpr uint32_t kCount = 5000;  // a log far larger than one write block
    VN::WString path;
    auto pathOf = [&path](uint32_t i) -> const VN::WString& {
        path = u"C:\\Program Files\\Lumivox\\data\\file" + VN::Utf8ToUtf16(std::to_string(i)) + u".bin";
        return path;
    };
    UninstallLog log;
    log.StartNew();
    // the first half whole, the second inside a recorded folder (packed)
    for (uint32_t i = 0; i < kCount; ++i) {
        if (i == kCount / 2) log.RecordFolder(u"C:\\Program Files\\Lumivox\\data");
        log.RecordFile(pathOf(i));
    }
    for (uint32_t i = 0; i < kCount; ++i) log.RecordFile(pathOf(i));
    EXPECT_EQ(log.FileCount(), kCount);

    vnis_test::TempDir dir;
    ASSERT_TRUE(log.Save(dir.File("uninst.dat")));
    UninstallLog again;
    ASSERT_TRUE(again.Load(dir.File("uninst.dat")));
    for (uint32_t i = 0; i < kCount; ++i) again.RecordFile(pathOf(i));
    again.RecordFile(u"C:\\new.txt");
    EXPECT_EQ(again.FileCount(), kCount + 1);
    EXPECT_EQ(again.FileAt(kCount - 1), pathOf(kCount - 1));
    EXPECT_EQ(again.FileAt(kCount), u"C:\\new.txt");
}

TEST(UninstallLog, AMissingLogIsEmptyWithItsChildren) {
    vnis_test::TempDir dir;
    UninstallLog log;
    EXPECT_FALSE(log.Load(dir.File("missing.dat")));
    EXPECT_EQ(log.FileCount() + log.FolderCount(), 0u);
    EXPECT_EQ(log.RootName(), "");
    log.RecordFolder(u"C:\\X");
    EXPECT_EQ(log.FolderAt(0), u"C:\\X");
}

// Files inside a recorded folder are kept as the folder's number and a name;
// every other path whole. Either way a path must come back, be found again
// and be saved exactly as a log tree made of nodes would be.
TEST(UninstallLog, PackedPathsComeBackExactlyAndSaveAsTheTreeWould) {
    const char16_t* folders[] = {u"C:\\App", u"C:\\App\\data", u"D:\\Menu\\"};
    const char16_t* files[] = {
        u"C:\\Early.txt",           // its folder is never recorded
        u"C:\\App\\a.exe",          // inside a recorded folder
        u"C:\\App\\data\\b.bin",    // inside the recorded subfolder
        u"C:\\App\\data\\",         // ends in a backslash: an empty name
        u"C:\\APP\\a.exe",          // another folder by case: whole
        u"D:\\Menu\\\\x.lnk",       // the folder text ends in a backslash
        u"nofolder",
        u"\\lead",
    };
    UninstallLog log;
    log.StartNew();
    for (const char16_t* folder : folders) log.RecordFolder(folder);
    for (const char16_t* file : files) log.RecordFile(file);
    for (const char16_t* file : files) log.RecordFile(file);  // all known already
    for (const char16_t* folder : folders) log.RecordFolder(folder);
    log.RecordKey(u"HKLM\\SOFTWARE\\App");
    ASSERT_EQ(log.FileCount(), std::size(files));
    ASSERT_EQ(log.FolderCount(), std::size(folders));

    DataNode expected(UninstallLog::kRootName);
    DataNode* f = expected.FindChild("f", true);
    DataNode* d = expected.FindChild("d", true);
    expected.FindChild("r", true)->SetWString("0", u"HKLM\\SOFTWARE\\App");
    for (uint32_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(log.FileAt(i), files[i]) << i;
        f->SetWString(std::to_string(i), files[i]);
    }
    for (uint32_t i = 0; i < std::size(folders); ++i) d->SetWString(std::to_string(i), folders[i]);
    std::vector<VN::WString> walked;
    log.ForEachFile([&walked](const VN::WString& path) { walked.push_back(path); });
    EXPECT_EQ(walked, std::vector<VN::WString>(std::begin(files), std::end(files)));
    walked.clear();
    log.ForEachFolderFromLast([&walked](const VN::WString& path) { walked.push_back(path); });
    EXPECT_EQ(walked, (std::vector<VN::WString>{folders[2], folders[1], folders[0]}));

    vnis_test::TempDir dir;
    ASSERT_TRUE(log.Save(dir.File("log.dat")));
    ASSERT_TRUE(expected.SaveFile(dir.File("tree.dat")));
    EXPECT_EQ(ReadAll(dir.Path() / "log.dat"), ReadAll(dir.Path() / "tree.dat"));

    UninstallLog again;
    ASSERT_TRUE(again.Load(dir.File("log.dat")));
    for (const char16_t* file : files) again.RecordFile(file);
    EXPECT_EQ(again.FileCount(), std::size(files));
    for (uint32_t i = 0; i < std::size(files); ++i) EXPECT_EQ(again.FileAt(i), files[i]) << i;
    EXPECT_EQ(again.KeyCount(), 1u);
    walked.clear();
    again.ForEachKeyFromLast([&walked](const VN::WString& key) { walked.push_back(key); });
    EXPECT_EQ(walked, std::vector<VN::WString>{u"HKLM\\SOFTWARE\\App"});
}

}  // namespace
