// project_template.cpp -- vnpack init: a new project folder that builds at once
#include "tools/vnpack/project_template.h"

#include <cstdint>

#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project.h"

namespace vnpack {

namespace {

// The example product's English texts, every text the setup looks up, in
// macros (#title#, #pub#) rather than the example's names; built in from
// examples/lumivox/lang/en.toml, so that the two cannot drift apart.
const uint8_t kEnglishTexts[] = {
#include "english_texts.inc"
};

// A TOML string of the text: literal ('...') when it can be, so that
// backslashes read as they are; basic ("...") with escapes otherwise.
std::string TomlString(const std::string& text) {
    bool literal = text.find('\'') == std::string::npos;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) literal = false;
    if (literal && text.find('\\') != std::string::npos) return "'" + text + "'";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A file: URL of the schema installed beside vnpack, for the editors that
// read the #:schema line; empty when there is none.
std::string InstalledSchemaUrl() {
    fs::path dir = ProgramFolder();
    for (const fs::path& candidate : {dir / "project.schema.json", dir / ".." / "share" / "vnis" / "project.schema.json"}) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        fs::path resolved = fs::canonical(candidate, ec);
        if (ec) continue;
        std::u8string generic = resolved.generic_u8string();
        std::string path(generic.begin(), generic.end());
        std::string url = path.size() > 1 && path[1] == ':' ? "file:///" : "file://";
        for (unsigned char c : path) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::string("/-._~:").find(static_cast<char>(c)) != std::string::npos;
            static const char kHex[] = "0123456789ABCDEF";
            url += plain ? std::string(1, static_cast<char>(c)) : std::string("%") + kHex[c >> 4] + kHex[c & 0xF];
        }
        return url;
    }
    return "";
}

std::string ProjectText(const InitOptions& o, const std::string& exe) {
    std::string publisher = o.publisher.empty() ? o.name : o.publisher;
    std::string text;
    std::string schema = InstalledSchemaUrl();
    if (!schema.empty()) text += "#:schema " + schema + "\n";
    text += "# " + o.name + ": a setup project made by `vnpack init`. Build it with\n"
            "#   vnpack build THIS_FOLDER -o setup.exe\n"
            "# The keys are described in vnis's README (\"The project folder\").\n"
            "\n"
            "# name, publisher and executable are the macros #title#, #pub# and #exe#;\n"
            "# a setup of a newer version updates an older installation.\n"
            "[product]\n"
            "name = " + TomlString(o.name) + "\n"
            "version = \"1.0.0\"\n"
            "publisher = " + TomlString(publisher) + "\n"
            "executable = " + TomlString(exe) + "\n"
            "# installs into %LOCALAPPDATA%\\Programs\\<name>: for the user, without administrator rights\n"
            "location = \"localappdata\"\n"
            "parent_folder = \"Programs\"\n"
            "per_user = true\n"
            "# where later runs find the version, folder and language of this installation;\n"
            "# the uninstallation deletes it with what the program added below it\n"
            "registry_key = " + TomlString("HKCU\\Software\\" + publisher + "\\" + o.name) + "\n"
            "delete_registry_key = true\n"
            "\n"
            "[setup]\n"
            "languages = [\"en\"]          # lang/en.toml\n"
            "folder_page = true           # the person installing may choose the folder\n"
            "\n"
            "[license]\n"
            "en = \"license/en.rtf\"        # a placeholder: replace it with your licence (RTF)\n"
            "\n"
            "# The entry among the installed programs (Settings > Apps), from which the\n"
            "# product is uninstalled: its key, name, publisher and icon come from [product].\n"
            "[uninstall_entry]\n"
            "\n"
            "[[shortcuts]]\n"
            "where = \"desktop\"            # the person installing may leave it out\n"
            "name = \"#title#\"\n"
            "target = \"#exe#\"\n"
            "description = \"#ShortDesc#\"\n"
            "\n"
            "[[shortcuts]]\n"
            "where = \"programs\"           # the Start menu\n"
            "name = \"#title#\"\n"
            "target = \"#exe#\"\n"
            "description = \"#ShortDesc#\"\n";
    return text;
}

const char kLicense[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n"
    "\\b Licence\\b0\\par\n"
    "\\par\n"
    "This is a placeholder licence written by vnpack init. Replace license/en.rtf with the licence of your "
    "product, an RTF document; vnpack build warns while this text is there.\\par\n"
    "}\n";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Removes what init made when it cannot finish.
class Undo {
public:
    explicit Undo(const fs::path& dir, bool made) : dir_(dir), made_(made) {}
    ~Undo() {
        if (done_) return;
        std::error_code ec;
        if (made_) {
            fs::remove_all(dir_, ec);
        } else {
            for (const char* sub : {"project.toml", "lang", "license", "files"}) fs::remove_all(dir_ / sub, ec);
        }
    }
    void Done() { done_ = true; }

private:
    fs::path dir_;
    bool made_;
    bool done_ = false;
};

}  // namespace

std::vector<std::string> InitProject(const InitOptions& o) {
    std::string shownDir = PathToUtf8(o.dir);
    auto refuse = [](const std::string& option, const std::string& value, const std::string& why) {
        throw PackError("", 0, option + " \"" + value + "\" " + why);
    };
    std::string problem = CheckWindowsName(o.name);
    if (!problem.empty())
        refuse("--name", o.name, "cannot name the installation folder and the registry key (" + problem +
                                     "); give a name usable as a folder name");
    if (!o.publisher.empty() && !(problem = CheckWindowsName(o.publisher)).empty())
        refuse("--publisher", o.publisher, "cannot name a registry key (" + problem + ")");
    for (const auto& [option, text] : {std::pair{"--name", &o.name}, std::pair{"--publisher", &o.publisher}})
        if (text->find('#') != std::string::npos)
            refuse(option, *text, "holds '#', which the setup would read as the start of a macro");
    std::string exe = PathToUtf8(o.executable.filename());
    FileFacts facts;
    if (!GetFileFacts(o.executable, &facts))
        throw PackError(PathToUtf8(o.executable), 0, "--exe names no readable file; name the program to install");
    if (!(problem = CheckWindowsName(exe)).empty())
        refuse("--exe", exe, "cannot be installed under that name: " + problem);
    if (Lower(exe) == "uninst.exe") refuse("--exe", exe, "is the uninstaller's name; rename the program");

    std::error_code ec;
    bool exists = fs::exists(o.dir, ec);
    if (exists && !fs::is_directory(o.dir, ec)) throw PackError(shownDir, 0, "is a file; name a new or empty folder");
    if (exists && !fs::is_empty(o.dir, ec))
        throw PackError(shownDir, 0, "is not empty; vnpack init makes a project only in a new or empty folder");
    if (!exists && !fs::create_directories(o.dir, ec))
        throw PackError(shownDir, 0, "cannot make the folder: " + ec.message());
    Undo undo(o.dir, !exists);

    struct Written {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    const Written files[] = {
        {"project.toml", Bytes(ProjectText(o, exe))},
        {"lang/en.toml", std::vector<uint8_t>(kEnglishTexts, kEnglishTexts + sizeof kEnglishTexts)},
        {"license/en.rtf", Bytes(kLicense)},
        {"files/" + exe, ReadWholeFile(o.executable, PathToUtf8(o.executable))},
    };
    std::vector<std::string> written;
    for (const Written& w : files) {
        fs::path path = o.dir / PathFromUtf8(w.path);
        fs::create_directories(path.parent_path(), ec);
        WriteWholeFile(path, w.bytes, PathToUtf8(path));
        written.push_back(w.path);
    }
    LoadProject(o.dir);  // what init writes must read as a build reads it
    undo.Done();
    return written;
}

}  // namespace vnpack
