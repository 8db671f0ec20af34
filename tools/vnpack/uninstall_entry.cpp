// uninstall_entry.cpp -- the project's [uninstall_entry] table read into the settings node "arp"
#include "tools/vnpack/uninstall_entry.h"

#include <algorithm>

#include "tools/vnpack/pack_error.h"

namespace vnpack {

namespace {

const char kUninstallKey[] = "software\\microsoft\\windows\\currentversion\\uninstall\\";
// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE: the same key for a 32-bit setup.
const char kUninstallKey32[] = "software\\wow6432node\\microsoft\\windows\\currentversion\\uninstall\\";

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Below(const std::string& key, const std::string& entry) {
    return key == entry || (key.size() > entry.size() && key.compare(0, entry.size(), entry) == 0 &&
                            key[entry.size()] == '\\');
}

// The icon must be one of the installed files, perhaps followed by ",N"
// (the icon's index in the file).
void CheckIcon(const TomlReader& t, const toml::node& at, const std::string& icon, const std::vector<AppFile>& files) {
    if (icon.find('#') != std::string::npos) return;  // macros: known only when the setup runs
    std::string file = icon;
    size_t comma = file.rfind(',');
    if (comma != std::string::npos && comma + 1 < file.size() &&
        file.find_first_not_of("-0123456789", comma + 1) == std::string::npos)
        file.resize(comma);
    std::replace(file.begin(), file.end(), '\\', '/');
    for (const AppFile& f : files)
        if (Lower(f.memberName) == Lower(file)) return;
    t.Fail(at, "'uninstall_entry.icon' names " + icon +
                   ", which is not one of the installed files; name a file of the files folder (relative to "
                   "it), optionally with \",N\" for the icon's index, such as \"Lumivox.exe,0\"");
}

// The key with the project's own macros put in, as the setup would write
// it; macros only the setup knows (the folder, the language) stay.
std::string WithProjectMacros(std::string key, const DataNode& settings) {
    const DataNode* macros = settings.FindChild("macros");
    if (!macros) return key;
    for (const auto& macro : macros->Values()) {
        const std::string& name = macro->Key();
        if (name.empty()) continue;
        std::string text = VN::Utf16ToUtf8(macro->WString());
        for (size_t at = key.find(name); at != std::string::npos; at = key.find(name, at + text.size()))
            key.replace(at, name.size(), text);
    }
    return key;
}

}  // namespace

std::string CheckEntryKeyName(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.size() > 255) return "is longer than 255 characters, the most a registry key name may have";
    if (name.find('\\') != std::string::npos)
        return "holds a backslash; it must be one key name below ...\\CurrentVersion\\Uninstall, such as "
               "\"Lumivox\" or a GUID in braces";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (name.find_first_not_of(". ") == std::string::npos) return "is only dots and blanks";
    return "";
}

std::string NormalKeyPath(const std::string& key) {
    std::string out;
    for (char c : Lower(key)) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

void ReadUninstallEntry(const TomlReader& t, DataNode& settings, const std::vector<AppFile>& files,
                        const std::string& uninstaller) {
    const toml::node* at = t.Root().get("uninstall_entry");
    if (!at) return;
    const toml::table& table = t.Table(*at, "[uninstall_entry]");
    t.CheckKeys(table, {"key", "display_name", "publisher", "url", "help_url", "icon"}, "[uninstall_entry]");
    auto text = [&](const char* key) -> std::string {
        const toml::node* n = table.get(key);
        return n ? t.String(*n, std::string("'uninstall_entry.") + key + "'") : std::string();
    };
    auto VN16 = [](const std::string& s) { return VN::Utf8ToUtf16(s); };

    std::string deffolder = t.String(*t.Root().get("deffolder"), "'deffolder'");
    std::string key = table.get("key") ? text("key") : deffolder;
    std::string problem = CheckEntryKeyName(key);
    if (!problem.empty()) {
        std::string what = "the installed-programs entry's key \"" + key + "\" " + problem;
        if (const toml::node* n = table.get("key")) t.Fail(*n, "'uninstall_entry.key': " + what);
        t.Fail(*at, what + " (it defaults to 'deffolder'); set 'key' in [uninstall_entry]");
    }
    const toml::node* useronly = t.Root().get("useronly");
    uint32_t root = useronly && t.Bool(*useronly, "'useronly'") ? 1 : 2;

    DataNode* arp = settings.FindChild("arp", true);
    arp->SetWString("key", VN16(key));
    arp->SetValue(DataValue::MakeWord("root", DataType::Dword, root));
    std::string uninstallerPath = uninstaller;
    std::replace(uninstallerPath.begin(), uninstallerPath.end(), '/', '\\');
    arp->SetWString("uninstaller", VN16(uninstallerPath));

    // The name without the version: winget and the list of installed
    // programs match a product by its name, which must not change with it.
    std::string displayName = text("display_name");
    if (!table.get("display_name")) {
        const toml::node* macros = t.Root().get("macros");
        bool hasTitle = macros && macros->as_table() && macros->as_table()->get("#title#");
        displayName = hasTitle ? "#title#" : deffolder;
    } else if (displayName.empty()) {
        t.Fail(*table.get("display_name"), "'uninstall_entry.display_name' must not be empty: it is the name the "
                                           "list of installed programs shows");
    }
    arp->SetWString("DisplayName", VN16(displayName));
    const std::pair<const char*, const char*> optional[] = {
        {"publisher", "Publisher"}, {"url", "URLInfoAbout"}, {"help_url", "HelpLink"}};
    for (const auto& [from, to] : optional)
        if (table.get(from)) arp->SetWString(to, VN16(text(from)));
    std::string icon = table.get("icon") ? text("icon") : t.String(*t.Root().get("exe"), "'exe'");
    if (const toml::node* n = table.get("icon")) CheckIcon(t, *n, icon, files);
    std::replace(icon.begin(), icon.end(), '/', '\\');
    arp->SetWString("DisplayIcon", VN16(icon));

    // A hand-written entry under the same key would fight this one.
    const toml::node* reg = t.Root().get("reg");
    const toml::table* entries = reg ? reg->as_table() : nullptr;
    if (!entries) return;
    std::string entryKey = kUninstallKey + Lower(key);
    std::string entryKey32 = kUninstallKey32 + Lower(key);
    const DataNode* written = settings.FindChild("reg");
    for (auto [name, value] : TomlReader::InFileOrder(*entries)) {
        const DataNode* entry = written ? written->FindChild(std::string(name->str())) : nullptr;
        const toml::table* table2 = value->as_table();
        if (!entry || !table2 || !table2->get("key")) continue;
        if (entry->GetDword("root", 9) != root) continue;
        std::string path =
            NormalKeyPath(WithProjectMacros(VN::Utf16ToUtf8(entry->GetWString("key", VN::WString())), settings));
        if (Below(path, entryKey) || (root == 2 && Below(path, entryKey32)))
            t.Fail(*table2->get("key"),
                   "[reg." + std::string(name->str()) + "] writes the installed-programs entry \"" + key +
                       "\" by hand, which [uninstall_entry] writes: remove [reg." + std::string(name->str()) +
                       "] and give its name, publisher, web pages and icon in [uninstall_entry] (display_name, "
                       "publisher, url, help_url, icon); the setup adds the version, folder, size and uninstall "
                       "commands itself");
    }
}

}  // namespace vnpack
