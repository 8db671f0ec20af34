// project_settings.cpp -- project.toml read into the settings tree: product, setup, registry, shortcuts, signing
#include <algorithm>

#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"
#include "tools/vnpack/project_template.h"
#include "tools/vnpack/registry_rules.h"
#include "tools/vnpack/uninstall_entry.h"

namespace vnpack {

namespace {

VN::WString W(const std::string& s) { return VN::Utf8ToUtf16(s); }

void SetDword(DataNode& node, const std::string& key, uint32_t v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Dword, v));
}

void SetBool(DataNode& node, const std::string& key, bool v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Bool, v ? 1 : 0));
}

bool EndsWithLower(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && Lower(text.substr(text.size() - suffix.size())) == suffix;
}

// Keys of the first project format, each with what to write instead.
struct OldKey {
    const char* key;
    const char* fix;
};

const OldKey kOldTopLevelKeys[] = {
    {"ver", "write `version = ...` in [product]"},
    {"deffolder", "write `folder = ...` in [product] (left out, it is the product's name)"},
    {"exe", "write `executable = ...` in [product]"},
    {"useronly", "write `per_user = ...` in [product]"},
    {"fsize", "remove it; the space required is counted from the files folder and the uninstaller"},
    {"fcount", "remove it; the progress steps are counted from the files"},
    {"url_uninst", "write `url_after_uninstall = ...` in [setup]"},
    {"url_cancel", "write `url_on_cancel = ...` in [setup]"},
    {"fixedloc", "remove it; the setup never read it"},
    {"dirpage", "write `folder_page = ...` in [setup]"},
    {"languages", "write `languages = [...]` in [setup]"},
    {"files", "write `files = ...` in [setup]"},
    {"uninstaller", "write `uninstaller = ...` in [setup]"},
    {"crypt", "write `scrambled_extensions = [...]` in [setup]"},
    {"location",
     "write `location = \"appdata\"` (a folder's name, not a CSIDL number) and `parent_folder = ...` in [product]"},
    {"langs", "write the table as [windows_languages]"},
    {"zones", "write the table as [domain_zones]"},
    {"reg",
     "write the product's own key as `registry_key = 'HKCU\\Software\\Publisher\\Product'` in [product], and "
     "every other key as a [[registry]] entry with `root = \"HKCU\"`, `key = ...` and [registry.values]; "
     "`delete_key = true` becomes `delete_registry_key = true` in [product] or stays `delete_key = true` in the "
     "[[registry]] entry"},
    {"cds", "write the desktop shortcut as a [[shortcuts]] entry with `where = \"desktop\"`, `name`, `target` and "
            "`description`"},
    {"cp", "write each Start-menu shortcut as a [[shortcuts]] entry with `where = \"programs\"`, `name`, `target`, "
           "`description` and, for a Start-menu folder, `folder`"},
    {"vndtset", "write the application's settings file as [app_settings] with `location`, `file` and "
                "[app_settings.values]"},
};

class SettingsReader {
public:
    SettingsReader(const ProjectFolder& folder, const TomlReader& t, Project& p) : folder_(folder), t_(t), p_(p) {}

    void Read();

private:
    void RefuseOldFormat() const;
    const toml::table* OptionalTable(const toml::table& in, const char* key, const std::string& what) const;
    std::string Text(const toml::table& table, const char* key, const std::string& what, bool required) const;
    void CheckCreatedPath(const toml::node& at, const std::string& what, const std::string& path) const;
    void ReadProduct();
    void ReadSetup();
    void ReadFiles();
    void ReadStringMap(const char* key, const char* stored, bool keysAreLanguages, bool valuesAreLanguages);
    void ReadMacros();
    void ReadLicenses();
    void ReadRegistry();
    void ReadRegistryEntry(const toml::table& entry, const std::string& where, DataNode& node);
    void ReadRegistryRoot(const toml::node& at, const std::string& text, const std::string& where, DataNode& node);
    void ReadWholeKeyDeletion(const toml::node* flag, const std::string& what, DataNode& node);
    void ReadUninstallEntryTable(const std::string& folder, const std::string& name);
    void ReadShortcuts();
    void ReadAppSettings();
    void ReadUpdate();
    void ReadSigning();

    const ProjectFolder& folder_;
    const TomlReader& t_;
    Project& p_;
    const toml::table* product_ = nullptr;
    const toml::table* setup_ = nullptr;
    std::vector<std::string> codes_;  // the project's languages
    std::vector<std::string> scrambled_;
    std::string uninstaller_ = "Uninst.exe";
    FilesFolder files_;
    // every registry entry's key as written, for the check against the installed-programs entry
    std::vector<std::pair<const toml::node*, const DataNode*>> registryKeys_;
};

void SettingsReader::RefuseOldFormat() const {
    std::vector<std::pair<int, std::string>> found;
    for (auto [key, value] : TomlReader::InFileOrder(t_.Root()))
        for (const OldKey& old : kOldTopLevelKeys)
            if (key->str() == old.key)
                found.emplace_back(static_cast<int>(key->source().begin.line),
                                   "'" + std::string(old.key) + "' is the old project format: " + old.fix);
    if (const toml::node* update = t_.Root().get("update"))
        if (const toml::table* table = update->as_table())
            if (const toml::node* durl = table->get("durl"))
                found.emplace_back(TomlReader::LineOf(*durl),
                                   "'durl' is the old project format: write `download_url = ...` in [update]");
    if (found.empty()) return;
    PackError error(t_.Name(), found[0].first, found[0].second);
    for (size_t i = 1; i < found.size(); ++i) error.AddProblem(found[i].first, found[i].second);
    throw error;
}

const toml::table* SettingsReader::OptionalTable(const toml::table& in, const char* key,
                                                 const std::string& what) const {
    const toml::node* n = in.get(key);
    return n ? &t_.Table(*n, what) : nullptr;
}

std::string SettingsReader::Text(const toml::table& table, const char* key, const std::string& what,
                                 bool required) const {
    const toml::node* n = table.get(key);
    if (!n) {
        if (required) t_.Require(table, key, what);
        return "";
    }
    std::string text = t_.String(*n, what + " " + key);
    if (required && text.empty()) t_.Fail(*n, what + " " + key + " must not be empty");
    return text;
}

// A folder or file name the setup makes, with backslashes between folders.
void SettingsReader::CheckCreatedPath(const toml::node& at, const std::string& what, const std::string& path) const {
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('\\', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string problem = CheckWindowsName(part);
        if (!problem.empty()) t_.Fail(at, what + " \"" + path + "\": " + problem);
        if (slash == std::string::npos) return;
        start = slash + 1;
    }
}

void SettingsReader::Read() {
    RefuseOldFormat();
    const toml::table& root = t_.Root();
    t_.CheckKeys(root,
                 {"product", "setup", "macros", "windows_languages", "domain_zones", "license", "registry",
                  "shortcuts", "uninstall_entry", "app_settings", "update", "signing"},
                 "project.toml");
    if (!root.get("product"))
        t_.Fail("no [product] table: it names the product (name, version, executable, location); see the README");
    product_ = &t_.Table(*root.get("product"), "[product]");
    setup_ = OptionalTable(root, "setup", "[setup]");
    static const toml::table kEmpty;
    const toml::table& setup = setup_ ? *setup_ : kEmpty;
    t_.CheckKeys(setup,
                 {"languages", "files", "uninstaller", "scrambled_extensions", "folder_page", "url_after_uninstall",
                  "url_on_cancel"},
                 "[setup]");

    codes_ = LoadLanguages(folder_, t_, setup.get("languages"), p_.languages, &p_.newestInput);
    ReadSetup();
    ReadFiles();
    ReadProduct();
    ReadSigning();
}

void SettingsReader::ReadSetup() {
    if (!setup_) return;
    if (const toml::node* n = setup_->get("scrambled_extensions")) {
        for (const toml::node& e : t_.Array(*n, "[setup] scrambled_extensions")) {
            std::string ext = t_.String(e, "each entry of [setup] scrambled_extensions");
            if (ext.size() < 2 || ext[0] != '.' || ext.find_first_of("./\\ ", 1) != std::string::npos)
                t_.Fail(e, "[setup] scrambled_extensions entry \"" + ext +
                               "\" must be one extension with its dot, such as \".dat\" (the setup compares the "
                               "text from the last dot of a file name)");
            scrambled_.push_back(ext);
        }
    }
    if (const toml::node* n = setup_->get("uninstaller")) {
        uninstaller_ = t_.String(*n, "[setup] uninstaller");
        std::replace(uninstaller_.begin(), uninstaller_.end(), '\\', '/');
        if (uninstaller_.empty()) t_.Fail(*n, "[setup] uninstaller must name the uninstaller's file, such as \"Uninst.exe\"");
    }
}

void SettingsReader::ReadFiles() {
    const toml::node* key = setup_ ? setup_->get("files") : nullptr;
    auto fail = [&](const std::string& what) {
        if (key) t_.Fail(*key, what);
        t_.Fail(what);
    };
    std::string given = key ? t_.String(*key, "[setup] files") : "files";
    std::string problem;
    if (!NormalizeProjectPath(given, &files_.path, &problem)) fail("[setup] files \"" + given + "\" " + problem);
    if (folder_.Look(files_.path).kind != EntryKind::Folder)
        fail("the files folder " + folder_.Shown(files_.path) + " does not exist; it holds the application's files");
    WalkFilesFolder(folder_, files_);
    problem = PlaceUninstaller(files_, uninstaller_);
    if (!problem.empty()) {
        const toml::node* at = setup_ ? setup_->get("uninstaller") : nullptr;
        if (at) t_.Fail(*at, "[setup] uninstaller " + problem);
        t_.Fail("the uninstaller (Uninst.exe unless [setup] uninstaller names it): " + problem);
    }
    FinishFiles(folder_, files_, scrambled_);
    p_.files = files_.files;
    p_.filesFolderSize = files_.bytes;
}

void SettingsReader::ReadProduct() {
    const toml::table& product = *product_;
    t_.CheckKeys(product, {"name", "version", "publisher", "executable", "folder", "parent_folder", "location",
                           "per_user", "registry_key", "delete_registry_key"},
                 "[product]");
    DataNode& s = p_.settings;

    std::string name = Text(product, "name", "[product]", true);
    const toml::node& versionNode = t_.Require(product, "version", "[product]");
    std::string version = t_.String(versionNode, "[product] version");
    if (!IsPlainVersion(version))
        t_.Fail(versionNode, "[product] version is \"" + version +
                                 "\"; it must be one to four decimal numbers separated by dots, such as \"2.1.2\" "
                                 "(the setup compares versions number by number)");
    s.SetWString("ver", W(version));

    std::string folder = name;
    const toml::node* folderNode = product.get("folder");
    if (folderNode) {
        folder = Text(product, "folder", "[product]", true);
        CheckCreatedPath(*folderNode, "[product] folder", folder);
    } else {
        std::string problem = CheckWindowsName(name);
        if (!problem.empty())
            t_.Fail(*product.get("name"), "[product] name \"" + name + "\" cannot name the installation folder (" +
                                              problem + "); give the folder's name as `folder = ...` in [product]");
    }
    s.SetWString("deffolder", W(folder));

    const toml::node& exeNode = t_.Require(product, "executable", "[product]");
    std::string exe = Text(product, "executable", "[product]", true);
    if (!IsInstalledPath(files_, exe) || exe.find('#') != std::string::npos)
        t_.Fail(exeNode, "[product] executable names " + exe + ", which is not in the files folder " +
                             folder_.Shown(files_.path) + "; the setup starts it after installing");
    s.SetWString("exe", W(exe));
    if (const toml::node* n = product.get("per_user")) SetBool(s, "useronly", t_.Bool(*n, "[product] per_user"));
    SetDword(s, "fsize", 0);  // the real value once the uninstaller's size is known
    SetDword(s, "fcount", static_cast<uint32_t>(files_.files.size()));
    if (setup_) {
        if (const toml::node* n = setup_->get("url_after_uninstall"))
            s.SetWString("url_uninst", W(t_.String(*n, "[setup] url_after_uninstall")));
        if (const toml::node* n = setup_->get("url_on_cancel"))
            s.SetWString("url_cancel", W(t_.String(*n, "[setup] url_on_cancel")));
        if (const toml::node* n = setup_->get("folder_page")) SetBool(s, "dirpage", t_.Bool(*n, "[setup] folder_page"));
    }

    // The product's own words become macros, unless [macros] says otherwise.
    DataNode* macros = s.FindChild("macros", true);
    macros->SetWString("#title#", W(name));
    if (product.get("publisher")) macros->SetWString("#pub#", W(Text(product, "publisher", "[product]", false)));
    macros->SetWString("#exe#", W(exe));
    ReadMacros();
    ReadStringMap("windows_languages", "langs", false, true);
    ReadStringMap("domain_zones", "zones", true, false);
    DataNode* crypt = s.FindChild("crypt", true);
    for (size_t i = 0; i < scrambled_.size(); ++i) crypt->SetWString(std::to_string(i), W(scrambled_[i]));

    const toml::node& locationNode = t_.Require(product, "location", "[product]");
    uint32_t csidl = 0;
    if (locationNode.is_integer())
        t_.Fail(locationNode, "[product] location is a CSIDL number, as in the old project format; write the "
                              "folder's name: " + LocationNames());
    std::string location = t_.String(locationNode, "[product] location");
    if (!LookupLocation(location, &csidl))
        t_.Fail(locationNode, "[product] location \"" + location + "\" is not a folder this tool knows; write one "
                              "of: " + LocationNames());
    DataNode* locationTree = s.FindChild("location", true);
    SetDword(*locationTree, "csid", csidl);
    if (const toml::node* n = product.get("parent_folder")) {
        std::string parent = t_.String(*n, "[product] parent_folder");
        if (!parent.empty()) CheckCreatedPath(*n, "[product] parent_folder", parent);
        locationTree->SetWString("path", W(parent));
    }
    ReadLicenses();
    ReadRegistry();
    ReadUninstallEntryTable(folder, name);
    ReadShortcuts();
    if (WriteFilesTree(files_, *s.FindChild("files", true))) SetBool(s, "utf8names", true);
    ReadAppSettings();
    ReadUpdate();
}

void SettingsReader::ReadMacros() {
    const toml::table* table = OptionalTable(t_.Root(), "macros", "[macros]");
    if (!table) return;
    DataNode* node = p_.settings.FindChild("macros", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string name(k->str());
        // The setup replaces a macro's name wherever it stands in a text, so a
        // name without its #s would replace ordinary words.
        if (name.size() < 3 || name.front() != '#' || name.back() != '#')
            t_.Fail(*k, "macro name '" + name + "' must be written between #s, such as \"#ShortName#\": the setup "
                        "replaces the name wherever it stands in a text");
        node->SetWString(name, W(t_.String(*v, "[macros] \"" + name + "\"")));
    }
}

void SettingsReader::ReadStringMap(const char* key, const char* stored, bool keysAreLanguages,
                                   bool valuesAreLanguages) {
    const toml::table* table = OptionalTable(t_.Root(), key, "[" + std::string(key) + "]");
    if (!table) return;
    DataNode* node = p_.settings.FindChild(stored, true);
    auto isLanguage = [this](const std::string& code) {
        return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
    };
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string name(k->str());
        std::string text = t_.String(*v, "[" + std::string(key) + "] " + name);
        if (keysAreLanguages && !isLanguage(name))
            t_.Fail(*k, "[" + std::string(key) + "] names the language \"" + name +
                            "\", which is not one of the project's languages");
        if (valuesAreLanguages && !isLanguage(text))
            t_.Fail(*v, "[" + std::string(key) + "] maps " + name + " to \"" + text +
                            "\", which is not one of the project's languages");
        node->SetWString(name, W(text));
    }
}

void SettingsReader::ReadLicenses() {
    const toml::table* table = OptionalTable(t_.Root(), "license", "[license]");
    if (!table) return;
    DataNode* node = p_.settings.FindChild("license", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string code(k->str());
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
            t_.Fail(*k, "licence for \"" + code + "\", which is not one of the project's languages");
        std::string file = t_.String(*v, "[license] " + code);
        std::string path, problem;
        if (!NormalizeProjectPath(file, &path, &problem)) t_.Fail(*v, "licence file \"" + file + "\" " + problem);
        std::string shown = folder_.Shown(path);
        FolderEntry facts = folder_.Look(path);
        if (facts.kind != EntryKind::File) t_.Fail(*v, "licence file " + shown + " not found");
        std::vector<uint8_t> rtf = folder_.Read(path);
        static const char kRtf[] = "{\\rtf";
        if (rtf.size() < 5 || !std::equal(kRtf, kRtf + 5, rtf.begin()))
            t_.Fail(*v, "licence file " + shown + " is not an RTF document (it must begin with {\\rtf)");
        node->SetValue(DataValue::MakeBlob(code, rtf.data(), static_cast<uint32_t>(rtf.size())));
        p_.newestInput = std::max(p_.newestInput, facts.mtime);
        if (std::search(rtf.begin(), rtf.end(), std::begin(kLicensePlaceholderMark),
                        std::end(kLicensePlaceholderMark) - 1) != rtf.end())
            p_.warnings.push_back(shown + " is the placeholder licence vnpack init wrote: replace it with your "
                                          "product's licence (an RTF document) before you ship the setup");
    }
}

void SettingsReader::ReadRegistryRoot(const toml::node& at, const std::string& text, const std::string& where,
                                      DataNode& node) {
    uint32_t root = 0;
    if (!LookupRegistryRoot(text, &root))
        t_.Fail(at, where + " root \"" + text + "\" is not a registry root; write HKCU, HKLM, HKCR or HKU (or "
                                                 "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS)");
    SetDword(node, "root", root);
}

void SettingsReader::ReadRegistry() {
    DataNode& s = p_.settings;
    const toml::node* productKey = product_->get("registry_key");
    const toml::node* list = t_.Root().get("registry");
    if (!productKey)
        p_.warnings.push_back(t_.Name() + ": no registry_key in [product]: the setup cannot find an earlier "
                                          "installation's version, folder or language");
    if (const toml::node* flag = product_->get("delete_registry_key"); flag && !productKey)
        t_.Fail(*flag, "[product] delete_registry_key without registry_key: name the product's own key as "
                       "`registry_key = 'HKCU\\Software\\Publisher\\Product'`");
    if (!productKey && !list) return;
    DataNode* reg = s.FindChild("reg", true);
    if (productKey) {
        // The product's own key: later runs read Version, InstallDir and
        // Language back from it.
        std::string text = t_.String(*productKey, "[product] registry_key");
        size_t slash = text.find('\\');
        std::string key = slash == std::string::npos ? "" : text.substr(slash + 1);
        if (key.find_first_not_of("\\ ") == std::string::npos)
            t_.Fail(*productKey, "[product] registry_key \"" + text + "\" must be a root and a key below it, such "
                                 "as 'HKCU\\Software\\Publisher\\Product'");
        DataNode* entry = reg->FindChild("reg", true);
        ReadRegistryRoot(*productKey, text.substr(0, slash), "[product] registry_key", *entry);
        entry->SetWString("key", W(key));
        ReadWholeKeyDeletion(product_->get("delete_registry_key"), "[product] delete_registry_key", *entry);
        registryKeys_.emplace_back(productKey, entry);
        DataNode* values = entry->FindChild("values", true);
        values->SetWString("Version", u"#ver#");
        values->SetWString("InstallDir", u"#InstallDir#");
        values->SetWString("Language", u"#lang#");
    }
    if (!list) return;
    const toml::array& entries = t_.Array(*list, "[[registry]]");
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string where = "[[registry]] entry " + std::to_string(i + 1);
        ReadRegistryEntry(t_.Table(entries[i], where), where, *reg->FindChild("r" + std::to_string(i + 1), true));
    }
}

void SettingsReader::ReadRegistryEntry(const toml::table& entry, const std::string& where, DataNode& node) {
    t_.CheckKeys(entry, {"root", "key", "delete_key", "values"}, where);
    const toml::node& root = t_.Require(entry, "root", where);
    if (root.is_integer())
        t_.Fail(root, where + " root is a number, as in the old project format; write its name: root = \"HKCU\"");
    ReadRegistryRoot(root, t_.String(root, where + " root"), where, node);
    const toml::node& keyNode = t_.Require(entry, "key", where);
    std::string key = t_.String(keyNode, where + " key");
    if (key.find_first_not_of("\\ ") == std::string::npos)
        t_.Fail(keyNode, where + " key must name a key below the root; an empty key would be the whole root");
    node.SetWString("key", W(key));
    ReadWholeKeyDeletion(entry.get("delete_key"), where + " delete_key", node);
    registryKeys_.emplace_back(&keyNode, &node);
    const toml::table* values = OptionalTable(entry, "values", where + " values");
    if (!values) return;
    DataNode* child = node.FindChild("values", true);
    for (auto [k, v] : TomlReader::InFileOrder(*values)) {
        std::string name(k->str());
        std::string what = where + " value '" + name + "'";
        if (v->is_string())
            child->SetWString(name, W(t_.String(*v, what)));
        else if (v->is_integer())
            SetDword(*child, name, t_.Dword(*v, what));
        else
            t_.Fail(*v, what + " must be a string (REG_SZ) or an integer (REG_DWORD), not " +
                            TomlReader::TypeName(*v) + "; the setup writes no other registry types");
    }
}

// The uninstallation deletes a key whole only when the project asks for it;
// a key that others share would take their data with it. Without the flag
// it deletes only the values the entry wrote.
void SettingsReader::ReadWholeKeyDeletion(const toml::node* flag, const std::string& what, DataNode& node) {
    if (!flag || !t_.Bool(*flag, what)) return;
    std::string key = VN::Utf16ToUtf8(node.GetWString("key", VN::WString()));
    if (key.find('#') != std::string::npos)
        t_.Fail(*flag, what + ": a key deleted whole must be written without macros ('#'), so that it can be "
                              "checked here; leave " + what + " out to delete only the values written");
    std::string reason;
    switch (CheckWholeKeyDeletion(node.GetDword("root", 0), key)) {
        case WholeKeyRule::Allowed:
            node.SetValue(DataValue::MakeWord("delkey", DataType::Bool, 1));
            return;
        case WholeKeyRule::Root:
            reason = "names the whole root";
            break;
        case WholeKeyRule::OutsideSoftware:
            reason = "is not below Software: it holds settings of the system or of every program";
            break;
        case WholeKeyRule::TooShallow:
            reason = "is shared by many products: only a key at least two levels below Software (such as "
                     "Software\\Publisher\\Product) is a product's own";
            break;
        case WholeKeyRule::SharedClass:
            reason = "is a file type, a class root or a list of handlers that other programs share";
            break;
        case WholeKeyRule::SystemKey:
            reason = "belongs to Windows: below Software\\Microsoft only an uninstall entry "
                     "(...\\CurrentVersion\\Uninstall\\NAME) or an App Paths entry is a product's own, and "
                     "Software\\Policies is the administrators'";
            break;
    }
    t_.Fail(*flag, what + ": the key '" + ShownText(key) + "' " + reason + "; leave " + what +
                       " out to delete only the values written");
}

void SettingsReader::ReadShortcuts() {
    DataNode& s = p_.settings;
    const toml::node* list = t_.Root().get("shortcuts");
    if (!list) return;
    const toml::array& entries = t_.Array(*list, "[[shortcuts]]");
    DataNode* desktop = nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string where = "[[shortcuts]] entry " + std::to_string(i + 1);
        const toml::table& entry = t_.Table(entries[i], where);
        t_.CheckKeys(entry, {"where", "name", "target", "description", "folder"}, where);
        const toml::node& whereNode = t_.Require(entry, "where", where);
        std::string place = t_.String(whereNode, where + " where");
        if (place != "desktop" && place != "programs")
            t_.Fail(whereNode, where + " where is \"" + place + "\"; write \"desktop\" (the desktop shortcut, which "
                               "the person installing may leave out) or \"programs\" (the Start menu)");

        std::string name = Text(entry, "name", where, true);
        if (!EndsWithLower(name, ".lnk")) name += ".lnk";
        CheckCreatedPath(*entry.get("name"), where + " name", name);
        if (name.find('\\') != std::string::npos)
            t_.Fail(*entry.get("name"), where + " name \"" + name + "\" must be a file name; put Start-menu "
                                        "shortcuts into a folder with `folder = ...`");
        std::string target = Text(entry, "target", where, true);
        if (target.find('#') == std::string::npos && !IsInstalledPath(files_, target))
            t_.Fail(*entry.get("target"), where + " target \"" + target + "\" is not among the installed files (" +
                                              folder_.Shown(files_.path) + " and the uninstaller); a target is a "
                                              "path relative to the installation folder");

        DataNode* node = nullptr;
        if (place == "desktop") {
            if (desktop)
                t_.Fail(whereNode, where + ": the setup makes one desktop shortcut, and an earlier entry is it");
            if (const toml::node* f = entry.get("folder"))
                t_.Fail(*f, where + ": a desktop shortcut has no folder (only Start-menu shortcuts do)");
            desktop = node = s.FindChild("cds", true);
        } else {
            node = s.FindChild("cp", true);
            if (const toml::node* f = entry.get("folder")) {
                std::string path = t_.String(*f, where + " folder");
                CheckCreatedPath(*f, where + " folder", path);
                size_t start = 0;
                for (;;) {
                    size_t slash = path.find('\\', start);
                    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                    // folders are numbered d0, d1, ... in the order they first appear
                    DataNode* found = nullptr;
                    int count = 0;
                    while (DataNode* child = node->FindChild("d" + std::to_string(count), false)) {
                        if (child->GetWString("n", u"") == W(part)) found = child;
                        ++count;
                    }
                    if (!found) {
                        found = node->FindChild("d" + std::to_string(count), true);
                        found->SetWString("n", W(part));
                    }
                    node = found;
                    if (slash == std::string::npos) break;
                    start = slash + 1;
                }
            }
            int count = 0;
            while (node->FindChild("s" + std::to_string(count), false)) ++count;
            node = node->FindChild("s" + std::to_string(count), true);
        }
        node->SetWString("n", W(name));
        node->SetWString("f", W(target));
        if (entry.get("description")) node->SetWString("d", W(Text(entry, "description", where, false)));
    }
}

void SettingsReader::ReadUninstallEntryTable(const std::string& folder, const std::string& name) {
    const toml::table* table = OptionalTable(t_.Root(), "uninstall_entry", "[uninstall_entry]");
    if (!table) return;
    // Macros rather than the texts themselves, as the rest of the project
    // writes them: a [macros] entry that changes #title# changes the entry too.
    EntryDefaults defaults;
    defaults.key = folder;
    defaults.displayName = name.empty() ? folder : "#title#";
    defaults.publisher = product_->get("publisher") ? "#pub#" : "";
    defaults.icon = "#exe#";
    const toml::node* perUser = product_->get("per_user");
    defaults.perUser = perUser && perUser->value_or(false);
    ReadUninstallEntry(t_, *table, defaults, p_.settings, files_.files, uninstaller_);
    for (const auto& [at, entry] : registryKeys_)
        if (WritesUninstallEntry(p_.settings, *entry))
            t_.Fail(*at, "this registry key is the installed-programs entry, which [uninstall_entry] writes: "
                         "remove it here and give the entry's name, publisher, web pages and icon in "
                         "[uninstall_entry] (display_name, publisher, url, help_url, icon); the setup adds the "
                         "version, folder, size and uninstall commands itself");
}

void SettingsReader::ReadAppSettings() {
    const toml::table* table = OptionalTable(t_.Root(), "app_settings", "[app_settings]");
    if (!table) return;
    t_.CheckKeys(*table, {"location", "file", "values"}, "[app_settings]");
    DataNode* node = p_.settings.FindChild("vndtset", true);
    if (const toml::table* values = OptionalTable(*table, "values", "[app_settings] values"))
        for (auto [k, v] : TomlReader::InFileOrder(*values)) {
            std::string key(k->str());
            node->SetWString(key, W(t_.String(*v, "[app_settings.values] " + key)));
        }
    std::string file = Text(*table, "file", "[app_settings]", true);
    uint32_t csidl = 0;
    if (const toml::node* n = table->get("location")) {
        std::string location = t_.String(*n, "[app_settings] location");
        if (!LookupLocation(location, &csidl))
            t_.Fail(*n, "[app_settings] location \"" + location + "\" is not a folder this tool knows; write one of: " +
                            LocationNames() + ", or leave it out and give `file` a full path such as "
                            "'#InstallDir#\\settings.vndt'");
    }
    DataNode* path = node->FindChild("path", true);
    SetDword(*path, "csid", csidl);
    path->SetWString("path", W(file));
}

void SettingsReader::ReadUpdate() {
    // Carried for the application's own updater; the setup does not read it.
    const toml::table* table = OptionalTable(t_.Root(), "update", "[update]");
    if (!table) return;
    t_.CheckKeys(*table, {"folder", "download_url", "file"}, "[update]");
    DataNode* node = p_.settings.FindChild("update", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string key(k->str());
        node->SetWString(key == "download_url" ? "durl" : key, W(t_.String(*v, "[update] " + key)));
    }
}

// Only what is not secret: a project folder is shared and checked in. The
// files are the builder's (a key kept out of the project, a token's module),
// so they are not confined to the project folder as its own files are.
void SettingsReader::ReadSigning() {
    const toml::table* table = OptionalTable(t_.Root(), "signing", "[signing]");
    if (!table) return;
    for (auto&& [key, node] : *table) {
        std::string k = Lower(std::string(key.str()));
        if (k.find("pass") != std::string::npos || k.find("pin") != std::string::npos ||
            k.find("secret") != std::string::npos)
            t_.Fail(key, "[signing] must not hold a password or PIN: a project folder is shared; give it when "
                         "building, with --pass-file FILE or --pass-env NAME");
    }
    t_.CheckKeys(*table,
                 {"cert", "key", "pkcs12", "pkcs11_module", "pkcs11_key", "pkcs11_cert", "chain", "timestamp",
                  "description", "url"},
                 "[signing]");
    SigningOptions& o = p_.signing;
    auto path = [&](const char* key, fs::path& into) {
        if (const toml::node* n = table->get(key)) {
            std::string text = t_.String(*n, std::string("[signing] ") + key);
            if (text.empty()) t_.Fail(*n, std::string("[signing] ") + key + " is empty; name a file or leave the key out");
            into = folder_.MachinePath(text);
        }
    };
    auto text = [&](const char* key, std::string& into) {
        if (const toml::node* n = table->get(key)) into = t_.String(*n, std::string("[signing] ") + key);
    };
    path("cert", o.cert);
    path("key", o.key);
    path("pkcs12", o.pkcs12);
    path("pkcs11_module", o.pkcs11Module);
    path("chain", o.chain);
    text("pkcs11_key", o.pkcs11Key);
    text("pkcs11_cert", o.pkcs11Cert);
    text("timestamp", o.timestamp);
    text("description", o.description);
    text("url", o.url);
    for (const char* key : {"pkcs11_key", "pkcs11_cert"})
        if (const toml::node* n = table->get(key))
            if (Lower(t_.String(*n, key)).find("pin-value") != std::string::npos)
                t_.Fail(*n, std::string("[signing] ") + key +
                                " carries the PIN (pin-value); a project folder is shared: give the PIN when "
                                "building, with --pass-file FILE or --pass-env NAME");
}

}  // namespace

void ReadProjectFile(const ProjectFolder& folder, const TomlReader& project, Project& p) {
    SettingsReader(folder, project, p).Read();
}

}  // namespace vnpack
