// Start decisions, path joining and the removal script's text.
#include <gtest/gtest.h>

#include "app/paths.h"
#include "app/run_mode.h"
#include "app/self_removal.h"

namespace {

TEST(Startup, ModeWordAndCommandLineDecideTheRun) {
    struct Case {
        uint32_t mode;
        VN::WString commandLine;
        StartAction action;
        bool uninstall;
        bool update;
    } cases[] = {
        {0, u"", StartAction::Run, false, false},
        {0, u"update", StartAction::Run, false, true},
        {0, u"Update", StartAction::Run, false, false},
        {0, u"update ", StartAction::Run, false, false},
        {0, u"/update", StartAction::Run, false, false},
        {7, u"update", StartAction::Run, false, true},  // any other word is an installer
        {1, u"", StartAction::Launch, false, false},
        {1, u"update", StartAction::Launch, false, false},
        {2, u"", StartAction::RefuseNoFolder, false, false},
        {2, u"C:\\Program Files\\Lumivox", StartAction::Run, true, false},
        {2, u"update", StartAction::RefuseNoFolder, false, false},
    };
    for (const auto& c : cases) {
        StartDecision d = DecideStart(c.mode, c.commandLine);
        std::string label = std::to_string(c.mode) + " '" + VN::Utf16ToUtf8(c.commandLine) + "'";
        EXPECT_EQ(d.action, c.action) << label;
        EXPECT_EQ(d.uninstallMode, c.uninstall) << label;
        EXPECT_EQ(d.updateMode, c.update) << label;
    }
}

TEST(Startup, JoinPathPutsExactlyOneBackslashBetween) {
    struct Case {
        VN::WString base, tail, joined;
    } cases[] = {
        {u"C:\\A\\", u"\\b", u"C:\\A\\b"},
        {u"C:\\A\\", u"b", u"C:\\A\\b"},
        {u"C:\\A", u"\\b", u"C:\\A\\b"},
        {u"C:\\A", u"b", u"C:\\A\\b"},
        {u"C:\\A", u"", u"C:\\A"},
        {u"C:\\Setup", u"Project\\", u"C:\\Setup\\Project\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.base, c.tail), c.joined);
    EXPECT_EQ(JoinPath(JoinPath(u"C:\\Setup", u"Project\\"), u"set.vndt"), u"C:\\Setup\\Project\\set.vndt");
}

TEST(Startup, RemoveFileSpecKeepsTheRoot) {
    EXPECT_EQ(RemoveFileSpec(u"C:\\Users\\me\\Temp\\vnu1A2F.exe"), u"C:\\Users\\me\\Temp");
    EXPECT_EQ(RemoveFileSpec(u"C:\\setup.exe"), u"C:\\");
    EXPECT_EQ(RemoveFileSpec(u"\\setup.exe"), u"\\");
}

TEST(Startup, RemovalScriptHasFourLinesAndNoFinalBreak) {
    VN::WString text = FormatRemovalScript(u"C:\\Temp\\vnu1A2F.exe", u"C:\\Temp\\vnu0B1C.bat");
    EXPECT_EQ(text,
              u":Repeat\r\n"
              u"del \"C:\\Temp\\vnu1A2F.exe\"\r\n"
              u"if exist \"C:\\Temp\\vnu1A2F.exe\" goto Repeat\r\n"
              u"del \"C:\\Temp\\vnu0B1C.bat\"");
}

}  // namespace
