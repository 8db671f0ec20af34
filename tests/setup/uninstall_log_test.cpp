// Recording files and folders in the uninstall log, saving and loading it.
#include <gtest/gtest.h>

#include "engine/uninstall_log.h"
#include "tests/support/temp_dir.h"

namespace {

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
    log.RecordFile(u"C:\\App\\uninst.dat");

    const DataNode& tree = log.Tree();
    EXPECT_EQ(tree.Name(), "Kestrova Setup Uninstall Log");
    EXPECT_EQ(tree.ValueCount(), 0u);
    ASSERT_NE(tree.FindChild("r"), nullptr);
    EXPECT_EQ(tree.FindChild("r")->ValueCount(), 0u);
    const DataNode* folders = tree.FindChild("d");
    const DataNode* files = tree.FindChild("f");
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
    EXPECT_EQ(again.Tree().Name(), "Older Log");
    EXPECT_EQ(again.FileAt(3), u"C:\\App\\new.exe");
    EXPECT_NE(again.Tree().FindChild("d"), nullptr);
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
    for (uint32_t i = 0; i < kCount; ++i) log.RecordFile(pathOf(i));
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
    EXPECT_EQ(log.Tree().Name(), "");
    log.RecordFolder(u"C:\\X");
    EXPECT_EQ(log.FolderAt(0), u"C:\\X");
}

}  // namespace
