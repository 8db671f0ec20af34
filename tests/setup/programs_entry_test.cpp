// The installed-programs entry: its key, every value and its type, the size, composed from the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/programs_entry.h"
#include "texts/macros.h"
#include "tests/support/temp_dir.h"

namespace {

using Kind = ProgramsEntryValue::Kind;

const VN::WString kFolder = u"C:\\Users\\Ann Lee\\AppData\\Roaming\\Kestrova\\Lumivox";

DataNode ArpWithoutKey() {
    DataNode arp("arp");
    arp.SetWString("uninstaller", u"bin/Uninst.exe");
    arp.SetWString("DisplayName", u"#title#");
    arp.SetWString("Publisher", u"Kestrova");
    arp.SetWString("URLInfoAbout", u"https://example.invalid/#lang#");
    arp.SetWString("HelpLink", u"https://example.invalid/help");
    arp.SetWString("DisplayIcon", u"#exe#,0");
    return arp;
}

DataNode FullArp() {
    DataNode arp = ArpWithoutKey();
    arp.SetWString("key", u"{0F3C2A5E-1B7D-4C9A-8E21-6D5B4A3C2B10}");
    arp.SetValue(DataValue::MakeWord("root", DataType::Dword, 1));
    return arp;
}

// One line per value: "name=text", "name#number" or "name-" (removed).
std::vector<std::string> Lines(const ProgramsEntry& entry) {
    std::vector<std::string> lines;
    for (const ProgramsEntryValue& v : entry.values) {
        std::string name = v.name;
        switch (v.kind) {
            case Kind::Text: lines.push_back(name + "=" + VN::Utf16ToUtf8(v.text)); break;
            case Kind::Number: lines.push_back(name + "#" + std::to_string(v.number)); break;
            case Kind::Absent: lines.push_back(name + "-"); break;
        }
    }
    return lines;
}

class ProgramsEntryTest : public testing::Test {
protected:
    void SetUp() override {
        ResetMacros();
        SetMacro(u"#title#", u"Lumivox");
        SetMacro(u"#exe#", u"Lumivox.exe");
        SetMacro(u"#lang#", u"ru");
    }
    void TearDown() override { ResetMacros(); }
};

TEST_F(ProgramsEntryTest, EveryValueWithItsTypeMacrosExpandedAndPathsFromTheFolder) {
    auto entry = ComposeProgramsEntry(FullArp(), kFolder, u"2.1.2", 1536);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->root, 1u);
    EXPECT_EQ(entry->key, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                          u"{0F3C2A5E-1B7D-4C9A-8E21-6D5B4A3C2B10}");
    std::string f = VN::Utf16ToUtf8(kFolder);
    EXPECT_EQ(Lines(*entry), (std::vector<std::string>{
                                 "DisplayName=Lumivox",
                                 "DisplayVersion=2.1.2",
                                 "Publisher=Kestrova",
                                 "InstallLocation=" + f,
                                 "DisplayIcon=" + f + "\\Lumivox.exe,0",
                                 "UninstallString=\"" + f + "\\bin\\Uninst.exe\"",
                                 "QuietUninstallString=\"" + f + "\\bin\\Uninst.exe\" /quiet",
                                 "EstimatedSize#2",
                                 "NoModify#1",
                                 "NoRepair#1",
                                 "URLInfoAbout=https://example.invalid/ru",
                                 "HelpLink=https://example.invalid/help",
                             }));
}

TEST_F(ProgramsEntryTest, OptionalValuesLeftOutAreRemovedSoThatAnUpgradeKeepsNoOlderOne) {
    DataNode arp("arp");
    arp.SetWString("key", u"Lumivox");
    arp.SetValue(DataValue::MakeWord("root", DataType::Dword, 2));
    arp.SetWString("uninstaller", u"Uninst.exe");
    arp.SetWString("Publisher", u"");  // empty counts as left out
    auto entry = ComposeProgramsEntry(arp, u"C:\\Program Files\\Lumivox", u"3.0", 0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->root, 2u);
    EXPECT_EQ(Lines(*entry), (std::vector<std::string>{
                                 "DisplayName=Lumivox",  // the key's name when the settings give none
                                 "DisplayVersion=3.0",
                                 "Publisher-",
                                 "InstallLocation=C:\\Program Files\\Lumivox",
                                 "DisplayIcon-",
                                 "UninstallString=\"C:\\Program Files\\Lumivox\\Uninst.exe\"",
                                 "QuietUninstallString=\"C:\\Program Files\\Lumivox\\Uninst.exe\" /quiet",
                                 "EstimatedSize#0",
                                 "NoModify#1",
                                 "NoRepair#1",
                                 "URLInfoAbout-",
                                 "HelpLink-",
                             }));
}

// Each of these would address the Uninstall key itself, a key below
// another entry, or no key the entry can own: no entry is written and, more
// to the point, nothing is deleted.
TEST_F(ProgramsEntryTest, AKeyThatIsNotOnePlainNameOrAnotherRootGivesNoEntry) {
    struct Case {
        const char* what;
        int root;  // -1: missing
        const char16_t* key;  // null: missing
    } cases[] = {
        {"missing key", 1, nullptr},
        {"empty key", 1, u""},
        {"backslash alone", 1, u"\\"},
        {"a path", 1, u"Other\\Lumivox"},
        {"parent step", 1, u"..\\..\\Run"},
        {"only dots", 2, u".."},
        {"only blanks", 2, u"  "},
        {"control character", 1, u"Lumi\nvox"},
        {"256 characters", 1, nullptr},
        {"missing root", -1, u"Lumivox"},
        {"classes root", 0, u"Lumivox"},
        {"users", 3, u"Lumivox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataNode arp = ArpWithoutKey();
        if (c.root >= 0) arp.SetValue(DataValue::MakeWord("root", DataType::Dword, uint32_t(c.root)));
        if (c.key) arp.SetWString("key", c.key);
        if (std::string(c.what) == "256 characters") arp.SetWString("key", VN::WString(256, u'a'));
        uint32_t root = 9;
        EXPECT_FALSE(ProgramsEntryKey(arp, &root));
        EXPECT_FALSE(ComposeProgramsEntry(arp, kFolder, u"1.0", 0));
    }
    DataNode longest = FullArp();
    longest.SetWString("key", VN::WString(255, u'a'));
    uint32_t root = 0;
    EXPECT_TRUE(ProgramsEntryKey(longest, &root));
}

TEST_F(ProgramsEntryTest, TheKeyIsTakenAsStoredSoAMacroCannotMoveItBetweenVersions) {
    DataNode arp = FullArp();
    arp.SetWString("key", u"#title#");
    uint32_t root = 0;
    EXPECT_EQ(ProgramsEntryKey(arp, &root), VN::AsciiToWide(kUninstallKey) + u"\\#title#");
}

TEST(ProgramsEntrySize, KibRoundedUpAndHeldAtTheLargestDword) {
    const std::pair<uint64_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {0xFFFFFFFFull * 1024, 0xFFFFFFFFu},
        {0xFFFFFFFFull * 1024 + 1, 0xFFFFFFFFu}, {~0ull, 0xFFFFFFFFu},
    };
    for (const auto& [bytes, kib] : cases) EXPECT_EQ(SizeInKiB(bytes), kib) << bytes;
}

TEST(ProgramsEntrySize, CountsEveryLoggedFileAsItIsNowAndNothingForAMissingOne) {
    vnis_test::TempDir dir;
    auto write = [&](const char* name, size_t size) {
        std::ofstream(dir.Path() / name, std::ios::binary) << std::string(size, 'x');
        return dir.Path().u16string() + u"/" + VN::Utf8ToUtf16(name);
    };
    UninstallLog log;
    log.StartNew();
    log.RecordFolder(dir.Path().u16string());
    log.RecordFile(write("a.exe", 3000));
    log.RecordFile(write("empty.txt", 0));
    log.RecordFile(dir.Path().u16string() + u"/gone.dll");
    log.RecordFile(write("uninst.dat", 100));
    EXPECT_EQ(InstalledBytes(log), 3100u);
    write("a.exe", 5000);  // an update replaced it
    EXPECT_EQ(InstalledBytes(log), 5100u);
}

}  // namespace
