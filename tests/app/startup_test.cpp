// The command line, start decisions, the launcher's hand-over and copy check,
// private folder names and the removal script.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "app/command_line.h"
#include "app/launcher.h"
#include "app/private_folder.h"
#include "app/run_mode.h"
#include "app/self_removal.h"

namespace {

std::string Narrow(const VN::WString& text) { return VN::Utf16ToUtf8(text); }

// The arguments as "word", "/name" or "/name=value", for comparing lists.
std::vector<std::string> Arguments(const CommandLine& line) {
    std::vector<std::string> shown;
    VN::WString a;
    for (size_t position = 0; line.Next(position, a);) {
        if (!IsSwitch(a)) {
            shown.push_back(Narrow(a));
            continue;
        }
        std::string value = HasSwitchValue(a) ? "=" + Narrow(a.substr(a.find(u'=') + 1)) : "";
        shown.push_back("/" + Narrow(VN::WString(SwitchName(a))) + value);
    }
    return shown;
}

TEST(CommandLine, SplitsSwitchesAndWords) {
    struct Case {
        VN::WString tail;
        std::vector<std::string> arguments;
    } cases[] = {
        {u"", {}},
        {u"   \t ", {}},
        {u"update", {"update"}},
        {u"/quiet", {"/quiet"}},
        {u"-PASSIVE", {"/PASSIVE"}},
        {u"/dir=C:\\x", {"/dir=C:\\x"}},
        {u"/dir=", {"/dir="}},
        {u"/dir", {"/dir"}},
        {u"/dir=\"C:\\Program Files\\x\"", {"/dir=C:\\Program Files\\x"}},
        {u"\"/dir=C:\\Program Files\\x\"", {"/dir=C:\\Program Files\\x"}},
        // a backslash before a quote is a folder's last character, no escape
        {u"/dir=\"C:\\\" /quiet", {"/dir=C:\\", "/quiet"}},
        {u"  /a \t -b=1   \"two words\" ", {"/a", "/b=1", "two words"}},
        {u"/log=\"a\"b\"c d\"", {"/log=abc d"}},
        {u"/lang=ru=x", {"/lang=ru=x"}},
        {u"/dir=\"C:\\open", {"/dir=C:\\open"}},
        {u"C:\\Program Files\\Lumivox", {"C:\\Program", "Files\\Lumivox"}},
        {u"/dir=\"D:\\Ünï Жук\\100%x% & ^!\"", {"/dir=D:\\Ünï Жук\\100%x% & ^!"}},
    };
    for (const auto& c : cases) {
        CommandLine line(c.tail);
        EXPECT_EQ(Arguments(line), c.arguments) << "tail '" << Narrow(c.tail) << "'";
        EXPECT_EQ(line.Text(), c.tail);
    }
}

// The process entry hands wWinMain the tail; the legacy uninstallation
// takes the whole tail as its folder, so its blanks and quotes must stay.
TEST(CommandLine, TheTailStartsAfterTheProgramNameAndItsBlanks) {
    struct Case {
        VN::WString line;
        VN::WString tail;
    } cases[] = {
        {u"", u""},
        {u"setup.exe", u""},
        {u"setup.exe   ", u""},
        {u"C:\\x\\setup.exe update", u"update"},
        {u"\"C:\\Program Files\\x\\setup.exe\" /quiet", u"/quiet"},
        {u"\"C:\\a b\\setup.exe\"", u""},
        // a quote inside the name groups too: the name ends at the blank after it
        {u"C:\\\"a b\"\\setup.exe /quiet /dir=x", u"/quiet /dir=x"},
        {u"setup.exe \t  \"/dir=C:\\a b\" /quiet", u"\"/dir=C:\\a b\" /quiet"},
        {u"setup.exe C:\\Program Files\\App  ", u"C:\\Program Files\\App  "},
        {u"\"C:\\open quote /quiet", u""},
        {u"\"\"setup.exe /x", u"/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(c.line.substr(TailStart(c.line))), Narrow(c.tail)) << Narrow(c.line);
}

TEST(CommandLine, FindsTheFirstSwitchOfANameWhateverItsCase) {
    struct Case {
        VN::WString tail;
        const char16_t* name;
        bool found;
        const char* value;
    } cases[] = {
        {u"/Uninstall-Folder=A /uninstall-folder=B", u"uninstall-folder", true, "A"},
        {u"-UNINSTALL-FOLDER=\"C:\\a b\"", u"uninstall-folder", true, "C:\\a b"},
        {u"/uninstall-folder=", u"uninstall-folder", true, ""},
        {u"/uninstall-folderx=A", u"uninstall-folder", false, ""},
        {u"uninstall-folder=A", u"uninstall-folder", false, ""},  // a word, not a switch
        {u"\"\"/quiet", u"quiet", true, ""},                      // quotes group, they are no text
        {u"/QUIET /passive", u"quiet", true, ""},
        {u"/quiet", u"passive", false, ""},
    };
    for (const auto& c : cases) {
        VN::WString value = u"unset";
        EXPECT_EQ(CommandLine(c.tail).FindSwitch(c.name, &value), c.found) << Narrow(c.tail);
        if (c.found) {
            EXPECT_EQ(Narrow(value), c.value) << Narrow(c.tail);
        }
    }
}

TEST(Startup, ModeWordAndCommandLineDecideTheRun) {
    struct Case {
        uint32_t mode;
        VN::WString commandLine;
        StartAction action;
        bool uninstall;
        bool update;
        bool handedOver;
        VN::WString folder;
    } cases[] = {
        {0, u"", StartAction::Run, false, false, false, u""},
        {0, u"update", StartAction::Run, false, true, false, u""},
        {0, u"Update", StartAction::Run, false, false, false, u""},
        {0, u"update ", StartAction::Run, false, false, false, u""},
        {0, u"/update", StartAction::Run, false, false, false, u""},
        {0, u"/quiet /dir=C:\\x", StartAction::Run, false, false, false, u""},
        {0, u"/uninstall-folder=C:\\x", StartAction::Run, false, false, false, u""},  // an installer stays one
        {7, u"update", StartAction::Run, false, true, false, u""},  // any other word is an installer
        // the launcher, with or without switches of its own
        {1, u"", StartAction::Launch, false, false, false, u""},
        {1, u"update", StartAction::Launch, false, false, false, u""},
        {1, u"/quiet", StartAction::Launch, false, false, false, u""},
        // its copy: the same file, started with the folder switch
        {1, u"/uninstall-folder=\"C:\\Program Files\\Lumivox\" /quiet", StartAction::Run, true, false, true,
         u"C:\\Program Files\\Lumivox"},
        {1, u"-UNINSTALL-FOLDER=C:\\Lumivox", StartAction::Run, true, false, true, u"C:\\Lumivox"},
        {1, u"/uninstall-folder=", StartAction::RefuseNoFolder, false, false, false, u""},
        {1, u"/uninstall-folder", StartAction::RefuseNoFolder, false, false, false, u""},
        // a legacy uninstaller: the whole command line is the folder
        {2, u"", StartAction::RefuseNoFolder, false, false, false, u""},
        {2, u"C:\\Program Files\\Lumivox", StartAction::Run, true, false, false, u"C:\\Program Files\\Lumivox"},
        {2, u"update", StartAction::RefuseNoFolder, false, false, false, u""},
        {2, u"/uninstall-folder=\"C:\\a b\"", StartAction::Run, true, false, true, u"C:\\a b"},
    };
    for (const auto& c : cases) {
        StartDecision d = DecideStart(c.mode, CommandLine(c.commandLine));
        std::string label = std::to_string(c.mode) + " '" + Narrow(c.commandLine) + "'";
        EXPECT_EQ(d.action, c.action) << label;
        EXPECT_EQ(d.uninstallMode, c.uninstall) << label;
        EXPECT_EQ(d.updateMode, c.update) << label;
        EXPECT_EQ(d.handedOver, c.handedOver) << label;
        EXPECT_EQ(Narrow(d.uninstallFolder), Narrow(c.folder)) << label;
    }
}

// What the launcher hands over, its copy reads back: the folder whole, and
// the launcher's own tail unchanged behind it. The copy never launches.
TEST(Startup, TheCopyReadsTheFolderAndTheLauncherTailBack) {
    const VN::WString folders[] = {
        u"C:\\Program Files\\Lumivox",
        u"C:\\",
        u"D:\\Ünï Жук\\100%x% & ^!(1)",
        u"\\\\server\\share\\a b",
    };
    const VN::WString tails[] = {u"", u"/quiet", u"/dir=\"C:\\a b\" -LOG=x.txt", u"update", u"C:\\x"};
    for (const auto& folder : folders) {
        for (const auto& tail : tails) {
            VN::WString handOver = FormatHandOver(folder, tail);
            std::string label = Narrow(handOver);
            StartDecision d = DecideStart(Zip::kModeLauncher, CommandLine(handOver));
            EXPECT_EQ(d.action, StartAction::Run) << label;
            EXPECT_TRUE(d.uninstallMode) << label;
            EXPECT_FALSE(d.updateMode) << label;
            EXPECT_EQ(Narrow(d.uninstallFolder), Narrow(folder)) << label;
            ASSERT_GE(handOver.size(), tail.size());
            EXPECT_EQ(Narrow(handOver.substr(handOver.size() - tail.size())), Narrow(tail)) << label;
            // the tail's own arguments follow the switch
            EXPECT_EQ(Arguments(CommandLine(handOver)).size(), 1 + Arguments(CommandLine(tail)).size()) << label;
        }
    }
}

TEST(Launcher, TheCopyMustHoldTheLaunchersBytes) {
    std::string launcher(200000, '\0');
    for (size_t i = 0; i < launcher.size(); ++i) launcher[i] = char(i * 7 + i / 251);
    std::string patched = launcher;
    patched.back() = 2;  // the mode word that earlier launchers patched
    std::string early = launcher;
    early[100000] ^= 1;
    struct Case {
        const char* what;
        std::string copy;
        bool same;
    } cases[] = {
        {"identical", launcher, true},
        {"mode word patched", patched, false},
        {"a byte in the middle", early, false},
        {"shorter", launcher.substr(0, launcher.size() - 1), false},
        {"longer", launcher + '\0', false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        VN::MemoryStream a, b;
        a.Write(launcher.data(), uint32_t(launcher.size()));
        b.Write(c.copy.data(), uint32_t(c.copy.size()));
        EXPECT_EQ(SameBytes(a, b), c.same) << c.what;
    }
    VN::MemoryStream none1, none2;
    EXPECT_TRUE(SameBytes(none1, none2));
}

TEST(PrivateFolder, NamesAreRandomHexAfterVnu) {
    const uint8_t random[kPrivateFolderRandomBytes] = {0x00, 0x1f, 0xa0, 0xff, 0x12, 0x34, 0xc5, 0x6e};
    EXPECT_EQ(PrivateFolderName(random), u"vnu001fa0ff1234c56e");
    struct Case {
        const char16_t* name;
        bool isPrivate;
    } cases[] = {
        {u"vnu001fa0ff1234c56e", true},
        {u"vnu001FA0FF1234C56E", false},  // never made with capitals
        {u"vnu001fa0ff1234c56", false},
        {u"vnu001fa0ff1234c56e0", false},
        {u"vnx001fa0ff1234c56e", false},
        {u"vnu001fa0ff1234c56g", false},
        {u"vnu1a2f.exe", false},  // an old-style copy's name
        {u"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPrivateFolderName(c.name), c.isPrivate) << Narrow(c.name);
}

TEST(PrivateFolder, OnlyAPrivateFolderInTheTemporaryFolderIsOne) {
    const VN::WString temp = u"C:\\Users\\José\\Temp %x%";
    struct Case {
        VN::WString path, temp, folder;
    } cases[] = {
        {temp + u"\\vnu001fa0ff1234c56e\\Uninst.exe", temp, temp + u"\\vnu001fa0ff1234c56e"},
        {temp + u"\\vnu001fa0ff1234c56e\\Uninst.exe", temp + u"\\", temp + u"\\vnu001fa0ff1234c56e"},
        {u"C:\\vnu001fa0ff1234c56e\\Uninst.exe", u"C:\\", u"C:\\vnu001fa0ff1234c56e"},
        {temp + u"\\vnu1a2f.exe", temp, u""},                                     // a legacy copy
        {temp + u"\\x\\vnu001fa0ff1234c56e\\Uninst.exe", temp, u""},             // deeper down
        {u"C:\\Program Files\\vnu001fa0ff1234c56e\\Uninst.exe", temp, u""},      // elsewhere
        {u"C:\\Program Files\\Lumivox\\Uninst.exe", temp, u""},
        {temp + u"\\vnu001fa0ff1234c56e\\Uninst.exe", u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(PrivateFolderOf(c.path, c.temp)), Narrow(c.folder)) << Narrow(c.path) << " in " << Narrow(c.temp);
}

TEST(SelfRemoval, RemovesItsOwnFileOnlyFromAPrivateFolderOrAsALegacyCopy) {
    const VN::WString temp = u"C:\\Temp é Ж %x%";
    const VN::WString privateCopy = temp + u"\\vnu001fa0ff1234c56e\\Uninst.exe";
    struct Case {
        const char* what;
        VN::WString module;
        bool handedOver;
        bool removeCopy;
        VN::WString privateFolder;
    } cases[] = {
        {"a launcher's copy", privateCopy, true, true, temp + u"\\vnu001fa0ff1234c56e"},
        {"started by hand with the switch elsewhere", u"C:\\Downloads\\Uninst.exe", true, false, u""},
        {"started by hand as the installation's own uninstaller", u"C:\\Program Files\\Lumivox\\Uninst.exe", true,
         false, u""},
        {"in a look-alike folder outside the temporary folder", u"C:\\vnu001fa0ff1234c56e\\Uninst.exe", true, false,
         u""},
        {"a legacy copy in the temporary folder", temp + u"\\vnu1a2f.exe", false, true, u""},
    };
    for (const auto& c : cases) {
        SelfRemovalPlan plan = PlanSelfRemoval(c.module, temp, c.handedOver);
        EXPECT_EQ(plan.removeCopy, c.removeCopy) << c.what;
        EXPECT_EQ(Narrow(plan.privateFolder), Narrow(c.privateFolder)) << c.what;
    }
    // the launcher that made the copy: its folder and the copy's own name
    EXPECT_EQ(LauncherPathOf(privateCopy, u"C:\\Program Files\\Lumivox\\"), u"C:\\Program Files\\Lumivox\\Uninst.exe");
    EXPECT_EQ(LauncherPathOf(privateCopy, u"D:\\Apps"), u"D:\\Apps\\Uninst.exe");
}

std::vector<std::string> ScriptLines() {
    std::string text = RemovalScriptText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no CR LF";
    return lines;
}

// cmd reads the file in the OEM code page: only ASCII is read the same in
// all of them, and a path would be a path read wrongly.
TEST(SelfRemoval, ScriptIsAsciiAndHoldsNoPath) {
    std::string text = RemovalScriptText();
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        bool lineEnd = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') || (c == '\n' && i > 0 && text[i - 1] == '\r');
        EXPECT_TRUE((c >= 0x20 && c < 0x7f) || lineEnd) << "byte " << int(c) << " at " << i;
    }
    EXPECT_EQ(text.find('\\'), std::string::npos);
    // a colon only starts a label or names one, never follows a drive letter
    for (const auto& line : ScriptLines())
        for (size_t at = line.find(':', 1); at != std::string::npos; at = line.find(':', at + 1))
            EXPECT_EQ(line[at - 1], ' ') << line;
    // The variables it reads and does not set itself are exactly those the
    // copy sets.
    std::set<std::string> read, own, set;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        size_t end = text.find('%', at + 1);
        ASSERT_NE(end, std::string::npos);
        read.insert(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    for (const auto& line : ScriptLines()) {
        for (size_t at = line.find("defined "); at != std::string::npos; at = line.find("defined ", at + 1))
            read.insert(line.substr(at + 8, line.find(' ', at + 8) - at - 8));
        if (line.rfind("set ", 0) == 0) {
            size_t name = line.find_first_not_of("\"/a ", 4);
            own.insert(line.substr(name, line.find_first_of("=+", name) - name));
        }
    }
    for (const auto& name : own) read.erase(name);
    for (const char16_t* name : kScriptVariables) set.insert(Narrow(name));
    EXPECT_EQ(read, set);

    // cmd's command line names the folder only relative to its working
    // folder, and removes it after the script has ended
    std::string command = Narrow(RemovalCommand(u"vnu001fa0ff1234c56e"));
    EXPECT_EQ(command.find(":\\"), std::string::npos) << command;
    EXPECT_NE(command.find(" /c vnu001fa0ff1234c56e\\remove.cmd & "), std::string::npos) << command;
    EXPECT_EQ(command.substr(command.size() - 30), "& rd /s /q vnu001fa0ff1234c56e") << command;
}

// Every loop of the script (a jump back to a label) counts its tries and
// pauses: a file held for good neither keeps cmd spinning nor ends the
// script before the file is free.
TEST(SelfRemoval, ScriptLoopsAreBoundedAndPause) {
    std::vector<std::string> lines = ScriptLines();
    std::map<std::string, size_t> labels;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] == ':') labels[lines[i].substr(1)] = i;
    int loops = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t at = lines[i].find("goto ");
        if (at == std::string::npos) continue;
        std::string target = lines[i].substr(at + 5);
        if (target == ":eof") continue;
        ASSERT_TRUE(labels.count(target)) << "no label " << target;
        if (labels[target] > i) continue;
        ++loops;
        bool counted = false, paused = false, reset = false;
        for (size_t k = labels[target] + 1; k < i; ++k) {
            counted = counted || lines[k].find("if %tries% geq 30 goto ") == 0;
            paused = paused || lines[k].find("\"%VNU_PING%\" -n 2 127.0.0.1") == 0;
            reset = reset || lines[k].find("set /a tries=0") == 0;
        }
        EXPECT_TRUE(counted && paused && !reset) << "the loop back to " << target << " at line " << i + 1;
    }
    EXPECT_GE(loops, 1);
}

}  // namespace
