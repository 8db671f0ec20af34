// errors_test.cpp -- every way a project can be wrong: the message names file, line and problem; no output is left
#include <gtest/gtest.h>

#include <functional>

#include "tests/vnpack/test_project.h"

using namespace vnpack_test;

namespace {

struct ErrorCase {
    const char* name;
    const char* file;    // relative to the project folder; changed by `edit`
    std::function<std::string(std::string)> edit;
    const char* marker;  // text on the offending line ("" when the message has no line)
    const char* what;    // part of the message
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

auto Swap(const char* from, const char* to) {
    return [=](std::string t) { return Replace(t, from, to); };
}

const ErrorCase kCases[] = {
    {"syntax", "project.toml", Swap("per_user = true", "per_user = "), "per_user", "TOML syntax error"},
    // a header toml++ 3.3.0 would assert on; an earlier mistake is still the one named
    {"table header without a name", "lang/en.toml", Swap("[title]", "[ #title]"), "[ #title]",
     "a table header must begin with the table's name"},
    {"letter beyond ASCII outside quotes", "lang/ru.toml", Swap("[title]", "[title]\nтекст = \"x\""), "текст",
     "outside quotes and comments"},
    {"mistake before a header without a name", "project.toml",
     [](std::string t) { return Replace(t, "per_user = true", "per_user = ") + "[=]\n"; }, "per_user",
     "TOML syntax error: Error while parsing"},
    {"unknown key", "project.toml", Swap("per_user = true", "per_user = true\ncolour = 1"), "colour",
     "unknown key 'colour'"},
    {"key case", "project.toml", Swap("per_user", "Per_User"), "Per_User", "did you mean 'per_user'"},
    {"wrong type", "project.toml", Swap("per_user = true", "per_user = \"yes\""), "per_user",
     "[product] per_user must be a boolean"},
    {"no product", "project.toml", Swap("[product]", "[productt]"), "productt", "unknown key 'productt'"},
    {"missing version", "project.toml", Swap("version = \"2.1.2\"", ""), "[product]",
     "missing required key 'version'"},
    {"missing executable", "project.toml", Swap("executable = \"Lumivox.exe\"", ""), "[product]",
     "missing required key 'executable'"},
    {"missing location", "project.toml", Swap("location = \"appdata\"", ""), "[product]",
     "missing required key 'location'"},
    {"bad version", "project.toml", Swap("\"2.1.2\"", "\"2.1-beta\""), "version =", "decimal numbers"},
    {"executable not in files", "project.toml", Swap("\"Lumivox.exe\"", "\"Other.exe\""), "executable =",
     "not in the files folder"},
    {"location name", "project.toml", Swap("\"appdata\"", "\"nowhere\""), "location =",
     "not a folder this tool knows; write one of: appdata, localappdata"},
    {"location number", "project.toml", Swap("location = \"appdata\"", "location = 26"), "location =",
     "is a CSIDL number"},
    {"old key", "project.toml", Swap("[product]", "ver = \"2.1.2\"\n[product]"), "ver =",
     "'ver' is the old project format: write `version = ...` in [product]"},
    {"product key without key", "project.toml", Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU'"),
     "registry_key", "must be a root and a key below it"},
    {"missing licence", "project.toml", Swap("license/en.rtf", "license/fr.rtf"), "license/fr.rtf",
     "licence file"},
    {"missing language", "project.toml", Swap("[\"en\", \"ru\"]", "[\"en\", \"ru\", \"de\"]"), "languages",
     "language \"de\" has no file"},
    {"windows language to unknown", "project.toml", Swap("RUS = \"ru\"", "RUS = \"rus\""), "RUS",
     "not one of the project's languages"},
    {"registry bool", "project.toml", Swap("Flags = 7", "Flags = true"), "Flags", "REG_DWORD"},
    {"registry root", "project.toml", Swap("root = \"HKCU\"", "root = \"HKXX\""), "HKXX", "not a registry root"},
    {"registry root number", "project.toml", Swap("root = \"HKCU\"", "root = 1"), "root = 1",
     "write its name: root = \"HKCU\""},
    {"empty registry key", "project.toml", Swap("key = 'SOFTWARE\\Kestrova\\Lumivox\\Options'", "key = ''"),
     "key = ''", "whole root"},
    {"shortcut where", "project.toml", Swap("where = \"desktop\"", "where = \"startmenu\""), "startmenu",
     "write \"desktop\""},
    {"shortcut target not installed", "project.toml", Swap("target = \"#exe#\"\n", "target = \"Other.exe\"\n"),
     "Other.exe", "not among the installed files"},
    {"desktop shortcut in a folder", "project.toml", Swap("where = \"desktop\"", "where = \"desktop\"\nfolder = \"x\""),
     "folder = \"x\"", "a desktop shortcut has no folder"},
    {"extension with two dots", "project.toml", Swap("\".DAT\"", "\".tar.gz\""), "scrambled_extensions",
     "last dot"},
    // whole-key deletion only for a product's own key
    {"whole key not a boolean", "project.toml", Swap("delete_registry_key = true", "delete_registry_key = 1"),
     "delete_registry_key", "[product] delete_registry_key must be a boolean"},
    {"whole key without a key", "project.toml", Swap("registry_key = 'HKCU\\SOFTWARE\\Kestrova\\Lumivox'\n", ""),
     "delete_registry_key", "delete_registry_key without registry_key"},
    {"whole publisher key", "project.toml",
     Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU\\SOFTWARE\\Kestrova'"), "delete_registry_key",
     "[product] delete_registry_key: the key 'SOFTWARE\\Kestrova' is shared by many products"},
    {"whole run key", "project.toml",
     Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'"),
     "delete_registry_key",
     "[product] delete_registry_key: the key 'Software\\Microsoft\\Windows\\CurrentVersion\\Run' belongs to Windows"},
    {"whole file type", "project.toml",
     Swap("root = \"HKCU\"\nkey = 'SOFTWARE\\Kestrova\\Lumivox\\Options'", "root = \"HKCR\"\nkey = '.txt'\ndelete_key = true"),
     "delete_key = true", "[[registry]] entry 1 delete_key: the key '.txt' is a file type"},
    {"whole key outside Software", "project.toml", Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU\\Environment'"),
     "delete_registry_key", "the key 'Environment' is not below Software"},
    {"whole key with macros", "project.toml",
     Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU\\SOFTWARE\\Kestrova\\#title#'"), "delete_registry_key",
     "without macros"},
    // the installed-programs entry
    {"entry key a path", "project.toml",
     Swap("publisher = \"Kestrova\"", "publisher = \"Kestrova\"\nkey = 'Apps\\Lumivox'"), "key = 'Apps",
     "holds a backslash"},
    {"entry key from the folder", "project.toml", Swap("name = \"Lumivox\"", "name = \"Lumivox\"\nfolder = 'Lumi\\vox'"),
     "[uninstall_entry]", "set `key = ...` in [uninstall_entry]"},
    {"entry key misspelt", "project.toml", Swap("publisher =", "publsher ="), "publsher", "unknown key 'publsher'"},
    {"entry name empty", "project.toml",
     Swap("publisher = \"Kestrova\"", "publisher = \"Kestrova\"\ndisplay_name = \"\""), "display_name",
     "must not be empty"},
    {"entry icon not installed", "project.toml",
     Swap("publisher = \"Kestrova\"", "publisher = \"Kestrova\"\nicon = \"Gone.exe,0\""), "icon =",
     "not one of the installed files"},
    // the same key by hand, in another spelling, below it, through a macro, or as the product's key
    {"entry written by hand", "project.toml",
     Swap("[uninstall_entry]", "[[registry]]\nroot = \"HKCU\"\n"
                               "key = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LUMIVOX'\n"
                               "[registry.values]\nDisplayName = \"x\"\n\n[uninstall_entry]"),
     "Uninstall\\LUMIVOX", "the installed-programs entry, which [uninstall_entry] writes"},
    {"entry written by hand below", "project.toml",
     Swap("[uninstall_entry]", "[[registry]]\nroot = \"HKEY_CURRENT_USER\"\n"
                               "key = 'SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\\Lumivox\\Extra\\'\n"
                               "[registry.values]\nX = 1\n\n[uninstall_entry]"),
     "Lumivox\\Extra", "which [uninstall_entry] writes"},
    {"entry written by hand through a macro", "project.toml",
     Swap("[uninstall_entry]", "[[registry]]\nroot = \"HKCU\"\n"
                               "key = 'SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\#title#'\n"
                               "[registry.values]\nX = 1\n\n[uninstall_entry]"),
     "Uninstall\\#title#", "which [uninstall_entry] writes"},
    {"entry is the product's key", "project.toml",
     Swap("'HKCU\\SOFTWARE\\Kestrova\\Lumivox'", "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivox'"),
     "registry_key = 'HKCU", "which [uninstall_entry] writes"},
    {"lang entry type", "lang/en.toml", Swap("text = \"Welcome\"", "text = 5"), "text = 5",
     "entry 'text' of section [PS] must be a string"},
    {"lang code mismatch", "lang/ru.toml", Swap("code = \"ru\"", "code = \"uk\""), "code =", "must be equal"},
    {"lang not a section", "lang/en.toml", Swap("code = \"en\"", "code = \"en\"\nstray = 1"), "stray",
     "is not a section"},
    {"lang order clash", "lang/ru.toml", Swap("code = \"ru\"", "code = \"ru\"\norder = 0"), "order",
     "already takes position 0"},
    {"missing picture", "skin/skin.toml", Swap("bg.png", "nope.png"), "nope.png", "picture 'bg'"},
    {"font key", "skin/skin.toml", Swap("Name =", "name ="), "name =", "did you mean 'Name'"},
    {"colour form", "skin/skin.toml", Swap("#102030", "red"), "button0", "#RRGGBB"},
    {"no project", "project.toml", [](std::string) { return std::string("\x01remove"); }, "", "no project.toml"},
};

TEST(VnpackErrors, EachCaseNamesFileLineAndProblemAndLeavesNoOutput) {
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TestProject p;
        fs::path file = p.Dir() / c.file;
        std::string text = c.edit(ReadText(file));
        if (text == "\x01remove")
            fs::remove(file);
        else
            WriteText(file, text);
        RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                          Quote(p.Stub()), true);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        std::string where = (p.Dir() / c.file).string();
        if (*c.marker) where += ":" + std::to_string(LineOf(text, c.marker)) + ":";
        if (std::string(c.name) == "no project") where = p.Dir().string() + ":";
        EXPECT_NE(r.output.find(where), std::string::npos) << "expected " << where << " in: " << r.output;
        EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(p.Out().parent_path())) << "nothing left behind";
    }
}

// A project of the first format is refused key by key, each line naming the
// key that replaces it, so an author converts it in one pass.
TEST(VnpackErrors, OldFormatIsRefusedWithTheNewKeyForEachOldKey) {
    const std::string old = R"(ver = "2.1.2"
deffolder = "Lumivox"
exe = "Lumivox.exe"
useronly = true
dirpage = true
languages = ["en", "ru"]
crypt = [".DAT"]
fsize = 100

[location]
csid = 26
path = "Kestrova"

[langs]
RUS = "ru"

[reg.reg]
root = 1
key = 'SOFTWARE\Kestrova\Lumivox'
delete_key = true

[cds]
n = "#title#.lnk"
f = "#exe#"

[[cp.folders]]
n = "#title#"

[vndtset.path]
csid = 26
path = "x"

[update]
durl = "https://example.invalid/"
)";
    struct {
        const char* key;  // the old key's line begins with it
        const char* fix;
    } expected[] = {
        {"ver =", "write `version = ...` in [product]"},
        {"deffolder =", "write `folder = ...` in [product]"},
        {"exe =", "write `executable = ...` in [product]"},
        {"useronly =", "write `per_user = ...` in [product]"},
        {"dirpage =", "write `folder_page = ...` in [setup]"},
        {"languages =", "write `languages = [...]` in [setup]"},
        {"crypt =", "write `scrambled_extensions = [...]` in [setup]"},
        {"fsize =", "the space required is counted"},
        {"[location]", "write `location = \"appdata\"` (a folder's name, not a CSIDL number)"},
        {"[langs]", "write the table as [windows_languages]"},
        {"[reg.reg]", "`registry_key = 'HKCU\\Software\\Publisher\\Product'` in [product]"},
        {"[reg.reg]", "`delete_key = true` becomes `delete_registry_key = true` in [product]"},
        {"[cds]", "[[shortcuts]] entry with `where = \"desktop\"`"},
        {"[[cp.folders]]", "`where = \"programs\"`"},
        {"[vndtset.path]", "write the application's settings file as [app_settings]"},
        {"durl =", "write `download_url = ...` in [update]"},
    };
    TestProject p;
    WriteText(p.Dir() / "project.toml", old);
    RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                      Quote(p.Stub()), true);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        std::string where = (p.Dir() / "project.toml").string() + ":" + std::to_string(LineOf(old, e.key)) + ": ";
        size_t at = r.output.find(where);
        ASSERT_NE(at, std::string::npos) << "expected " << where << " in: " << r.output;
        std::string line = r.output.substr(at, r.output.find('\n', at) - at);
        EXPECT_NE(line.find("is the old project format"), std::string::npos) << line;
        EXPECT_NE(line.find(e.fix), std::string::npos) << line;
    }
    EXPECT_TRUE(fs::is_empty(p.Out().parent_path()));
}

TEST(VnpackErrors, FilesFolderProblems) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setup;
        const char* file;  // relative to files/
        const char* what;
    } cases[] = {
        {"case clash", [](const fs::path& f) { WriteText(f / "README.TXT", "x"); }, "readme.txt", "letter case"},
        {"tree name", [](const fs::path& f) { WriteText(f / "Set.vndt", "x"); }, "Set.vndt", "setup's own member"},
        {"uninstaller name", [](const fs::path& f) { WriteText(f / "Uninst.exe", "x"); }, "",
         "the uninstaller's name"},
        {"windows name", [](const fs::path& f) { WriteText(f / "a?b.txt", "x"); }, "a?b.txt", "does not allow"},
        {"case clash beyond ASCII", [](const fs::path& f) { WriteText(f / "Ärger.txt", "x"); WriteText(f / "ärger.txt", "x"); },
         "ärger.txt", "differs from 'Ärger.txt' only in letter case"},
        {"Cyrillic case clash, file and folder",
         [](const fs::path& f) { WriteText(f / "ФАЙЛ", "x"); WriteText(f / "Файл/a.txt", "x"); }, "Файл",
         "only in letter case"},
        {"not UTF-8", [](const fs::path& f) { WriteText(f / "caf\xE9.txt", "x"); }, "",
         "caf\\xE9.txt: the name is not UTF-8"},
        {"device name", [](const fs::path& f) { WriteText(f / "data/nul.txt", "x"); }, "data/nul.txt", "device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject p;
        c.setup(p.Dir() / "files");
        RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                          Quote(p.Stub()), true);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        if (*c.file) {
            EXPECT_NE(r.output.find((p.Dir() / "files" / c.file).string()), std::string::npos) << r.output;
        }
        EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(p.Out().parent_path()));
    }
}

// A CI job may build a project it does not trust: nothing outside the
// project folder may reach the setup, by a link or by a path that climbs out.
TEST(VnpackErrors, ProjectPathsStayInsideTheProjectFolder) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& secret)> setup;
        const char* shown;  // the path the message names, relative to the project folder
        const char* what;
    } cases[] = {
        {"file linked out", [](const fs::path& d, const fs::path& s) { fs::create_symlink(s, d / "files/id_rsa"); },
         "files/id_rsa", "leads outside the project folder"},
        {"linked out deep in a chain",
         [](const fs::path& d, const fs::path& s) {
             fs::create_symlink(s, d / "files/data/outside");
             fs::create_symlink("data/outside", d / "files/inside");
         },
         "files/inside", "leads outside the project folder"},
        {"files folder linked out",
         [](const fs::path& d, const fs::path& s) {
             fs::remove_all(d / "files");
             fs::create_directories(s.parent_path() / "elsewhere");
             WriteText(s.parent_path() / "elsewhere/Lumivox.exe", "x");
             fs::create_symlink(s.parent_path() / "elsewhere", d / "files");
         },
         "files", "leads outside the project folder"},
        {"licence linked out",
         [](const fs::path& d, const fs::path& s) {
             fs::remove(d / "license/en.rtf");
             fs::create_symlink(s, d / "license/en.rtf");
         },
         "license/en.rtf", "leads outside the project folder"},
        {"licence path climbs out",
         [](const fs::path& d, const fs::path&) {
             WriteText(d / "project.toml", Replace(ReadText(d / "project.toml"), "license/en.rtf", "../secret.rtf"));
         },
         "project.toml", "climbs out of the project folder"},
        {"licence path absolute",
         [](const fs::path& d, const fs::path& s) {
             WriteText(d / "project.toml", Replace(ReadText(d / "project.toml"), "license/en.rtf", s.string()));
         },
         "project.toml", "absolute path"},
        {"language file linked out",
         [](const fs::path& d, const fs::path& s) {
             fs::remove(d / "lang/ru.toml");
             fs::create_symlink(s, d / "lang/ru.toml");
         },
         "lang/ru.toml", "leads outside the project folder"},
        {"picture path climbs out",
         [](const fs::path& d, const fs::path&) {
             WriteText(d / "skin/skin.toml", Replace(ReadText(d / "skin/skin.toml"), "bg.png", "../../secret.rtf"));
         },
         "skin/skin.toml", "climbs out of the project folder"},
        {"files key climbs out",
         [](const fs::path& d, const fs::path&) {
             WriteText(d / "project.toml",
                       Replace(ReadText(d / "project.toml"), "[setup]\n", "[setup]\nfiles = \"files/../..\"\n"));
         },
         "project.toml", "climbs out of the project folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject p;
        fs::path secret = p.Root() / "secret.rtf";
        WriteText(secret, "{\\rtf1 the machine's secret}");
        c.setup(p.Dir(), secret);
        RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                          Quote(p.Stub()), true);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find((p.Dir() / c.shown).string()), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(p.Out().parent_path()));
    }
}

TEST(VnpackErrors, LinksThatStayInsideTheProjectAreFollowed) {
    TestProject p;
    fs::create_symlink("../license/en.rtf", p.Dir() / "files/licence.rtf");
    RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                      Quote(p.Stub()), true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    RunResult list = Shell(Vnpack() + " list " + Quote(p.Out()));
    EXPECT_NE(list.output.find("licence.rtf"), std::string::npos) << list.output;
}

// A name is shown, never obeyed: a terminal must not receive its escape sequences.
TEST(VnpackErrors, ControlCharactersInNamesAreShownEscaped) {
    TestProject p;
    WriteText(p.Dir() / "files/red\x1b[31mtext\x07.txt", "x");
    RunResult r = Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                      Quote(p.Stub()), true);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("files/red\\x1B[31mtext\\x07.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("control character"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "the escape reached the terminal";
    EXPECT_TRUE(fs::is_empty(p.Out().parent_path()));
}

TEST(VnpackErrors, StubAndCommandLine) {
    TestProject p;
    std::string build = Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out());
    WriteBytes(p.Root() / "text.exe", std::vector<uint8_t>(100, 'a'));
    WriteBytes(p.Root() / "x86.exe", FakeStub(0x014C));
    struct {
        std::string args;
        int exitCode;
        std::string what;
    } cases[] = {
        {" --stub " + Quote(p.Root() / "text.exe"), 1, "is not a Windows program"},
        {" --stub " + Quote(p.Root() / "x86.exe"), 1, "32-bit (x86) program but --arch x64"},
        {" --stub " + Quote(p.Root() / "none.exe"), 1, "not found"},
        {" --stub " + Quote(p.Stub()) + " --arch arm", 2, "--arch must be x64 or x86"},
        {" --stub", 2, "--stub needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = Shell(build + c.args, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(p.Out().parent_path()));
    }
    RunResult ok = Shell(build + " --arch x86 --stub " + Quote(p.Root() / "x86.exe"), true);
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    RunResult epoch = Shell("SOURCE_DATE_EPOCH=yesterday " + build + " --stub " + Quote(p.Stub()), true);
    EXPECT_EQ(epoch.exitCode, 1);
    EXPECT_NE(epoch.output.find("SOURCE_DATE_EPOCH"), std::string::npos) << epoch.output;
}

}  // namespace
