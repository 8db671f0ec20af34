// The run's log: its line format, the error texts, and a run that logs its
// lines and every failure as they happen, appended to what was there.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/run_log.h"
#include "engine/setup_state.h"
#include "tests/runs/run_support.h"

namespace {

TEST(RunLog, OneEntryIsOneTimedUtf8Line) {
    LogTime time{2025, 3, 4, 5, 6, 7, 89};
    struct Case {
        VN::WString text;
        std::string line;
    } cases[] = {
        {u"Extract: app.exe", "2025-03-04 05:06:07.089 Extract: app.exe\r\n"},
        {u"Извлечь: файл.exe", "2025-03-04 05:06:07.089 Извлечь: файл.exe\r\n"},
        // a name cannot start a line of its own that looks like an entry
        {u"a\r\n2025-01-01 00:00:00.000 error: forged", "2025-03-04 05:06:07.089 a  2025-01-01 00:00:00.000 error: forged\r\n"},
        {u"tab\there\u2028", "2025-03-04 05:06:07.089 tab here \r\n"},
        {u"", "2025-03-04 05:06:07.089 \r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLogLine(time, c.text), c.line);
    EXPECT_EQ(FormatLogLine(LogTime{987, 12, 31, 23, 59, 59, 999}, u"x"), "0987-12-31 23:59:59.999 x\r\n");
}

TEST(RunLog, AnErrorCarriesTheSystemsTextWithoutItsLineBreak) {
    struct Case {
        uint32_t error;
        VN::WString message;
        std::string text;
    } cases[] = {
        {0, u"ignored", "cannot extract C:\\a"},
        {5, u"Access is denied.\r\n", "cannot extract C:\\a: system error 5: Access is denied."},
        {112, u"", "cannot extract C:\\a: system error 112"},
        {4294967295u, u"x ", "cannot extract C:\\a: system error 4294967295: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VN::Utf16ToUtf8(FormatErrorText(u"cannot extract C:\\a", c.error, c.message)), c.text);
}

class LoggedRun : public RunTest {
protected:
    std::vector<std::string> LogLines() {
        std::ifstream in(dir_.Path() / "run.log", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The payload lacks gone.txt, and app.exe cannot be written where a folder
// of that name stands: both are counted and logged with their paths, the
// second with the system's reason; the run itself goes on to its end.
TEST_F(LoggedRun, LinesAndFailuresAreAppendedAsTheyHappen) {
    {
        std::ofstream earlier(dir_.Path() / "run.log", std::ios::binary);
        earlier << "an earlier run\r\n";
    }
    ASSERT_TRUE(OpenRunLog(dir_.File("run.log")));
    SetupState& state = GetSetupState();
    OpenPayload();
    VN::WString folder = Folder("Lumivox");
    state.installFolder = folder;
    state.logPath = folder + u"\\uninst.dat";
    DataNode* files = state.settings.FindChild("files", true);
    files->SetWString("app.exe", u"app.exe");
    files->SetWString("gone.txt", u"gone.txt");
    std::filesystem::create_directories(dir_.Path() / "Lumivox" / "app.exe");

    SetupWorker();
    // each line is in the file once it is logged: nothing waits for the close
    std::vector<std::string> lines = LogLines();
    CloseRunLog();

    EXPECT_EQ(RunErrorCount(), 2u);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "an earlier run\r");
    std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)\r$)");
    std::vector<std::string> texts;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, entry)) << lines[i];
        texts.push_back(match[1]);
    }
    std::string f = VN::Utf16ToUtf8(folder);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Output folder: " + f);
    EXPECT_EQ(texts[1], "Extract: app.exe");
    EXPECT_TRUE(std::regex_match(texts[2], std::regex("error: cannot extract " + std::regex_replace(f, std::regex(R"(\\)"), R"(\\)") +
                                                      R"(\\app\.exe: system error [1-9][0-9]*: .+)")))
        << texts[2];
    EXPECT_EQ(texts[3], "Extract: gone.txt");
    EXPECT_EQ(texts[4], "error: not in the payload: gone.txt");
    EXPECT_EQ(texts[5], "Completed");
}

TEST_F(LoggedRun, AFileThatCannotBeOpenedLeavesNoLogButCountsErrors) {
    EXPECT_FALSE(OpenRunLog(dir_.File("no such folder/run.log")));
    LogError(u"cannot extract x", 0);
    EXPECT_EQ(RunErrorCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "no such folder"));
}

}  // namespace
