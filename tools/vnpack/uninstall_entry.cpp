// uninstall_entry.cpp -- the project's [uninstall_entry] table read into the settings node "arp"
#include "tools/vnpack/uninstall_entry.h"

#include <algorithm>

#include "tools/vnpack/name_case.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"

namespace vnpack {

namespace {

const char kUninstallKey[] = "software\\microsoft\\windows\\currentversion\\uninstall\\";
// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE: the same key for a 32-bit setup.
const char kUninstallKey32[] = "software\\wow6432node\\microsoft\\windows\\currentversion\\uninstall\\";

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
        if (FoldNameCase(f.memberName) == FoldNameCase(file)) return;
    t.Fail(at, "[uninstall_entry] icon names " + ShownText(icon) +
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

void ReadUninstallEntry(const TomlReader& t, const toml::table& table, const EntryDefaults& defaults,
                        DataNode& settings, const std::vector<AppFile>& files, const std::string& uninstaller) {
    t.CheckKeys(table, {"key", "display_name", "publisher", "url", "help_url", "icon"}, "[uninstall_entry]");
    auto text = [&](const char* key, const std::string& otherwise) -> std::string {
        const toml::node* n = table.get(key);
        return n ? t.String(*n, std::string("[uninstall_entry] ") + key) : otherwise;
    };
    auto VN16 = [](const std::string& s) { return VN::Utf8ToUtf16(s); };

    std::string key = text("key", defaults.key);
    std::string problem = CheckEntryKeyName(key);
    if (!problem.empty()) {
        std::string what = "the installed-programs entry's key \"" + ShownText(key) + "\" " + problem;
        if (const toml::node* n = table.get("key")) t.Fail(*n, "[uninstall_entry] key: " + what);
        t.Fail(table, what + " (it defaults to the installation folder's name, [product] folder); set `key = ...` "
                             "in [uninstall_entry]");
    }
    DataNode* arp = settings.FindChild("arp", true);
    arp->SetWString("key", VN16(key));
    arp->SetValue(DataValue::MakeWord("root", DataType::Dword, defaults.perUser ? 1 : 2));
    std::string uninstallerPath = uninstaller;
    std::replace(uninstallerPath.begin(), uninstallerPath.end(), '/', '\\');
    arp->SetWString("uninstaller", VN16(uninstallerPath));

    // The name without the version: winget and the list of installed
    // programs match a product by its name, which must not change with it.
    std::string displayName = text("display_name", defaults.displayName);
    if (displayName.empty())
        t.Fail(*table.get("display_name"), "[uninstall_entry] display_name must not be empty: it is the name the "
                                           "list of installed programs shows");
    arp->SetWString("DisplayName", VN16(displayName));
    std::string publisher = text("publisher", defaults.publisher);
    if (!publisher.empty()) arp->SetWString("Publisher", VN16(publisher));
    const std::pair<const char*, const char*> optional[] = {{"url", "URLInfoAbout"}, {"help_url", "HelpLink"}};
    for (const auto& [from, to] : optional)
        if (table.get(from)) arp->SetWString(to, VN16(text(from, "")));
    std::string icon = text("icon", defaults.icon);
    if (const toml::node* n = table.get("icon")) CheckIcon(t, *n, icon, files);
    std::replace(icon.begin(), icon.end(), '/', '\\');
    arp->SetWString("DisplayIcon", VN16(icon));
}

bool WritesUninstallEntry(const DataNode& settings, const DataNode& entry) {
    const DataNode* arp = settings.FindChild("arp");
    if (!arp || entry.GetDword("root", 9) != arp->GetDword("root", 9)) return false;
    std::string key = Lower(VN::Utf16ToUtf8(arp->GetWString("key", VN::WString())));
    std::string path =
        NormalKeyPath(WithProjectMacros(VN::Utf16ToUtf8(entry.GetWString("key", VN::WString())), settings));
    return Below(path, kUninstallKey + key) || (arp->GetDword("root", 9) == 2 && Below(path, kUninstallKey32 + key));
}

}  // namespace vnpack
