// project.cpp -- project.toml read into the settings tree; languages gathered; the files folder walked
#include "tools/vnpack/project.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/registry_rules.h"
#include "tools/vnpack/toml_reader.h"
#include "tools/vnpack/uninstall_entry.h"

namespace vnpack {

namespace {

VN::WString W(const std::string& s) { return VN::Utf8ToUtf16(s); }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void SetDword(DataNode& node, const std::string& key, uint32_t v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Dword, v));
}

void SetBool(DataNode& node, const std::string& key, bool v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Bool, v ? 1 : 0));
}

// A version the setup's comparison reads as intended: up to four decimal
// numbers separated by single dots.
bool IsPlainVersion(const std::string& v) {
    int parts = 0;
    size_t i = 0;
    while (i <= v.size()) {
        size_t j = i;
        while (j < v.size() && v[j] >= '0' && v[j] <= '9') ++j;
        if (j == i || j - i > 9) return false;
        ++parts;
        if (j == v.size()) break;
        if (v[j] != '.') return false;
        i = j + 1;
    }
    return parts >= 1 && parts <= 4;
}

const std::set<std::string> kTreeMembers = {"set.vndt", "lng.lngp", "res.vndt"};

class ProjectLoader {
public:
    ProjectLoader(Project& p, const TomlReader& t) : p_(p), t_(t) {}

    void Load();

private:
    void LoadLanguages();
    void LoadFiles();
    void ReadTopValues();
    void ReadStringMap(const char* key);
    void ReadLangs();
    void ReadCrypt();
    void ReadLocation(const toml::table& table, const std::string& where, DataNode& node);
    void ReadLicenses();
    void ReadRegistry();
    void ReadRegistryEntry(const std::string& name, const toml::table& table, DataNode& node);
    void CheckWholeKey(const toml::node& at, const std::string& where, uint32_t root, const std::string& key);
    void ReadShortcut(const toml::table& table, const std::string& where, DataNode& node);
    void ReadShortcutFolder(const toml::table& table, const std::string& where, DataNode& node, bool isRoot);
    void ReadVndtSet();
    void ReadUpdate();
    void ReadSigning();
    void CheckExe();
    const toml::table* OptionalTable(const char* key);

    Project& p_;
    const TomlReader& t_;
    std::vector<std::string> codes_;        // pack order
    std::vector<std::string> crypt_;
    std::vector<std::string> folders_;      // below the files folder, sorted
    std::string uninstaller_ = "Uninst.exe";
};

const toml::table* ProjectLoader::OptionalTable(const char* key) {
    const toml::node* n = t_.Root().get(key);
    return n ? &t_.Table(*n, "'" + std::string(key) + "'") : nullptr;
}

void ProjectLoader::Load() {
    t_.CheckKeys(t_.Root(),
                 {"ver", "deffolder", "exe", "useronly", "dirpage", "fsize", "fcount", "url_uninst", "url_cancel", "fixedloc",
                  "languages", "files", "uninstaller", "crypt", "location", "macros", "langs", "zones", "license",
                  "reg", "cds", "cp", "vndtset", "update", "signing", "uninstall_entry"},
                 "project.toml");
    LoadLanguages();
    if (const toml::node* n = t_.Root().get("crypt")) {
        const toml::array& a = t_.Array(*n, "'crypt'");
        for (const toml::node& e : a) {
            std::string ext = t_.String(e, "each entry of 'crypt'");
            if (ext.size() < 2 || ext[0] != '.' || ext.find_first_of("./\\ ", 1) != std::string::npos)
                t_.Fail(e, "'crypt' entry \"" + ext +
                               "\" must be one extension with its dot, such as \".dat\" (the setup compares the "
                               "text from the last dot of a file name)");
            crypt_.push_back(ext);
        }
    }
    if (const toml::node* n = t_.Root().get("uninstaller")) {
        uninstaller_ = t_.String(*n, "'uninstaller'");
        std::replace(uninstaller_.begin(), uninstaller_.end(), '\\', '/');
        if (uninstaller_.empty()) t_.Fail(*n, "'uninstaller' must name the uninstaller's file, such as \"Uninst.exe\"");
    }
    ReadTopValues();
    LoadFiles();
    CheckExe();

    DataNode& s = p_.settings;
    ReadStringMap("macros");
    ReadLangs();
    ReadStringMap("zones");
    DataNode* crypt = s.FindChild("crypt", true);
    for (size_t i = 0; i < crypt_.size(); ++i) crypt->SetWString(std::to_string(i), W(crypt_[i]));
    if (const toml::table* loc = OptionalTable("location"))
        ReadLocation(*loc, "'location'", *s.FindChild("location", true));
    else
        p_.warnings.push_back(t_.Name() + ": no [location]: the setup will not know where to install");
    ReadLicenses();
    ReadRegistry();
    ReadUninstallEntry(t_, s, p_.files, uninstaller_);
    if (const toml::table* cds = OptionalTable("cds")) ReadShortcut(*cds, "[cds]", *s.FindChild("cds", true));
    if (const toml::table* cp = OptionalTable("cp")) ReadShortcutFolder(*cp, "[cp]", *s.FindChild("cp", true), true);

    // The "files" tree: values name files, children are subfolders. Empty
    // folders are nodes without values; the setup makes them all the same.
    DataNode* files = s.FindChild("files", true);
    for (const std::string& d : folders_) {
        DataNode* node = files;
        std::string path = d + "/";
        size_t start = 0, slash;
        while ((slash = path.find('/', start)) != std::string::npos) {
            node = node->FindChild(path.substr(start, slash - start), true);
            start = slash + 1;
        }
    }
    for (const AppFile& f : p_.files) {
        DataNode* node = files;
        size_t start = 0, slash;
        while ((slash = f.memberName.find('/', start)) != std::string::npos) {
            node = node->FindChild(f.memberName.substr(start, slash - start), true);
            start = slash + 1;
        }
        node->SetWString(f.memberName.substr(start), W(f.memberName));
    }
    ReadVndtSet();
    ReadUpdate();
    ReadSigning();
}

void ProjectLoader::ReadTopValues() {
    const toml::table& r = t_.Root();
    DataNode& s = p_.settings;
    const toml::node& ver = t_.Require(r, "ver", "project.toml");
    std::string v = t_.String(ver, "'ver'");
    if (!IsPlainVersion(v))
        t_.Fail(ver, "'ver' is \"" + v + "\"; it must be one to four decimal numbers separated by dots, such as "
                                         "\"2.1.2\" (the setup compares versions number by number)");
    s.SetWString("ver", W(v));
    const toml::node& def = t_.Require(r, "deffolder", "project.toml");
    std::string d = t_.String(def, "'deffolder'");
    if (d.empty()) t_.Fail(def, "'deffolder' must name the application's folder, such as \"Lumivox\"");
    s.SetWString("deffolder", W(d));
    const toml::node& exe = t_.Require(r, "exe", "project.toml");
    s.SetWString("exe", W(t_.String(exe, "'exe'")));
    if (const toml::node* n = r.get("useronly")) SetBool(s, "useronly", t_.Bool(*n, "'useronly'"));
    if (const toml::node* n = r.get("dirpage")) SetBool(s, "dirpage", t_.Bool(*n, "'dirpage'"));
    SetDword(s, "fsize", 0);  // the real value once the uninstaller's size is known
    if (const toml::node* n = r.get("fsize")) {
        SetDword(s, "fsize", t_.Dword(*n, "'fsize'"));
        p_.fsizeGiven = true;
    }
    SetDword(s, "fcount", 0);
    for (const char* key : {"url_uninst", "url_cancel"})
        if (const toml::node* n = r.get(key)) s.SetWString(key, W(t_.String(*n, "'" + std::string(key) + "'")));
    if (const toml::node* n = r.get("fixedloc")) SetBool(s, "fixedloc", t_.Bool(*n, "'fixedloc'"));
}

void ProjectLoader::LoadLanguages() {
    fs::path langDir = p_.dir / "lang";
    std::string shownDir = PathToUtf8(p_.dir / "lang");
    std::vector<int> lines;
    if (const toml::node* n = t_.Root().get("languages")) {
        const toml::array& a = t_.Array(*n, "'languages'");
        for (const toml::node& e : a) {
            std::string code = t_.String(e, "each entry of 'languages'");
            if (code.empty() || code.find_first_of("/\\.") != std::string::npos)
                t_.Fail(e, "language code \"" + code + "\" must be a plain name such as \"en\"");
            if (std::find(codes_.begin(), codes_.end(), code) != codes_.end())
                t_.Fail(e, "language \"" + code + "\" is listed twice in 'languages'");
            codes_.push_back(code);
            lines.push_back(TomlReader::LineOf(e));
        }
    } else {
        std::error_code ec;
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(langDir, ec))
            if (e.path().extension() == ".toml") found.push_back(PathToUtf8(e.path().stem()));
        std::sort(found.begin(), found.end());
        codes_ = found;
        lines.assign(codes_.size(), 0);
    }
    if (codes_.empty())
        t_.Fail("the project has no languages: add lang/<code>.toml files (and list them in 'languages')");

    std::vector<std::optional<DataNode>> slots(codes_.size());
    for (size_t i = 0; i < codes_.size(); ++i) {
        fs::path file = langDir / PathFromUtf8(codes_[i] + ".toml");
        std::string shown = shownDir + "/" + codes_[i] + ".toml";
        FileFacts facts;
        if (!GetFileFacts(file, &facts))
            throw PackError(t_.Name(), lines[i], "language \"" + codes_[i] + "\" has no file " + shown);
        DataNode node;
        LanguageOrder order = LoadLanguageFile(file, shown, codes_[i], node, &p_.newestInput);
        int64_t position = order.given ? order.position : static_cast<int64_t>(i);
        if (position < 0 || position >= static_cast<int64_t>(codes_.size()))
            throw PackError(shown, order.line, "'order' is " + std::to_string(position) + " but there are " +
                                                   std::to_string(codes_.size()) + " languages (0 to " +
                                                   std::to_string(codes_.size() - 1) + ")");
        if (slots[position])
            throw PackError(shown, order.line, "another language already takes position " +
                                                   std::to_string(position) + " in the pack");
        slots[position] = std::move(node);
    }
    DataNode& pack = p_.languages;
    pack.SetWString("app", u"vnpack");
    pack.SetValue(DataValue::MakeWord("lang_count", DataType::Int, static_cast<uint32_t>(codes_.size())));
    for (size_t i = 0; i < slots.size(); ++i) {
        DataNode* lang = pack.FindChild("lang_" + std::to_string(i), true);
        std::string name = lang->Name();
        lang->Assign(*slots[i]);
        lang->SetName(name);
    }
}

void ProjectLoader::ReadStringMap(const char* key) {
    const toml::table* table = OptionalTable(key);
    if (!table) return;
    DataNode* node = p_.settings.FindChild(key, true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string name(k->str());
        node->SetWString(name, W(t_.String(*v, "'" + std::string(key) + "." + name + "'")));
    }
}

void ProjectLoader::ReadLangs() {
    ReadStringMap("langs");
    const toml::table* table = OptionalTable("langs");
    if (!table) return;
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string code = t_.String(*v, "'langs'");
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
            t_.Fail(*v, "'langs' maps " + std::string(k->str()) + " to \"" + code +
                            "\", which is not one of the project's languages");
    }
}

void ProjectLoader::ReadLocation(const toml::table& table, const std::string& where, DataNode& node) {
    t_.CheckKeys(table, {"csid", "path"}, where);
    uint32_t csid = 0;
    if (const toml::node* n = table.get("csid")) {
        if (n->is_string()) {
            std::string name = t_.String(*n, "'csid'");
            if (!LookupCsidl(name, &csid))
                t_.Fail(*n, "'csid' \"" + name + "\" is not a folder name this tool knows; use a number (CSIDL) or one "
                            "of: appdata, local_appdata, common_appdata, program_files, program_filesx86, "
                            "personal, desktopdirectory, programs, profile, none");
        } else {
            csid = t_.Dword(*n, where + ".csid");
        }
    }
    SetDword(node, "csid", csid);
    if (const toml::node* n = table.get("path")) node.SetWString("path", W(t_.String(*n, where + ".path")));
}

void ProjectLoader::ReadLicenses() {
    const toml::table* table = OptionalTable("license");
    if (!table) return;
    DataNode* node = p_.settings.FindChild("license", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string code(k->str());
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
            t_.Fail(*k, "licence for \"" + code + "\", which is not one of the project's languages");
        std::string file = t_.String(*v, "'license." + code + "'");
        fs::path path = p_.dir / PathFromUtf8(file);
        std::string shown = PathToUtf8(path);
        FileFacts facts;
        if (!GetFileFacts(path, &facts)) t_.Fail(*v, "licence file " + shown + " not found");
        std::vector<uint8_t> rtf = ReadWholeFile(path, shown);
        static const char kRtf[] = "{\\rtf";
        if (rtf.size() < 5 || !std::equal(kRtf, kRtf + 5, rtf.begin()))
            t_.Fail(*v, "licence file " + shown + " is not an RTF document (it must begin with {\\rtf)");
        node->SetValue(DataValue::MakeBlob(code, rtf.data(), static_cast<uint32_t>(rtf.size())));
        p_.newestInput = std::max(p_.newestInput, facts.mtime);
    }
}

void ProjectLoader::ReadRegistry() {
    const toml::table* table = OptionalTable("reg");
    if (!table || !table->contains("reg"))
        p_.warnings.push_back(t_.Name() + ": no registry entry [reg.reg]: the setup cannot find an earlier "
                              "installation's version, folder or language");
    if (!table) return;
    DataNode* reg = p_.settings.FindChild("reg", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string name(k->str());
        ReadRegistryEntry(name, t_.Table(*v, "registry entry 'reg." + name + "'"), *reg->FindChild(name, true));
    }
}

void ProjectLoader::ReadRegistryEntry(const std::string& name, const toml::table& table, DataNode& node) {
    std::string where = "[reg." + name + "]";
    const toml::node& root = t_.Require(table, "root", where);
    uint32_t rootCode;
    if (root.is_string()) {
        std::string r = t_.String(root, where + ".root");
        if (!LookupRegistryRoot(r, &rootCode))
            t_.Fail(root, where + ".root \"" + r + "\" is not a registry root: use HKCR, HKCU, HKLM, HKU or 0 to 3");
    } else {
        rootCode = t_.Dword(root, where + ".root");
        if (rootCode > 3) t_.Fail(root, where + ".root must be 0 (HKCR), 1 (HKCU), 2 (HKLM) or 3 (HKU)");
    }
    SetDword(node, "root", rootCode);
    const toml::node& keyNode = t_.Require(table, "key", where);
    std::string key = t_.String(keyNode, where + ".key");
    if (key.find_first_not_of("\\ ") == std::string::npos)
        t_.Fail(keyNode, where + ".key must name a key below the root; an empty key would be the whole root");
    node.SetWString("key", W(key));
    if (const toml::node* whole = table.get("delete_key")) {
        if (t_.Bool(*whole, where + ".delete_key")) {
            CheckWholeKey(*whole, where, rootCode, key);
            SetBool(node, "delkey", true);
        }
    }
    for (auto [k, v] : TomlReader::InFileOrder(table)) {
        std::string group(k->str());
        if (group == "root" || group == "key" || group == "delete_key") continue;
        const toml::table* values = v->as_table();
        if (!values)
            t_.Fail(*k, "'" + group + "' in " + where + " must be a table of registry values, such as " + where +
                            ".values; the entry's own keys are root, key and delete_key");
        DataNode* child = node.FindChild(group, true);
        for (auto [vk, vv] : TomlReader::InFileOrder(*values)) {
            std::string valueName(vk->str());
            std::string what = "registry value '" + valueName + "'";
            if (vv->is_string())
                child->SetWString(valueName, W(t_.String(*vv, what)));
            else if (vv->is_integer())
                SetDword(*child, valueName, t_.Dword(*vv, what));
            else
                t_.Fail(*vv, what + " must be a string (REG_SZ) or an integer (REG_DWORD), not " +
                                 TomlReader::TypeName(*vv));
        }
    }
}

// The uninstaller deletes an entry's key whole only when the entry asks for
// it; a key that others share would take their data with it.
void ProjectLoader::CheckWholeKey(const toml::node& at, const std::string& where, uint32_t root,
                                  const std::string& key) {
    std::string prefix = where + ".delete_key: ";
    if (key.find('#') != std::string::npos)
        t_.Fail(at, prefix + "a key deleted whole must be written without macros ('#'), so that it can be "
                             "checked here; leave delete_key out to delete only the entry's values");
    std::string reason;
    switch (CheckWholeKeyDeletion(root, key)) {
        case WholeKeyRule::Allowed:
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
    t_.Fail(at, prefix + "the key '" + key + "' " + reason +
                    "; leave delete_key out to delete only the values the entry writes");
}

void ProjectLoader::ReadShortcut(const toml::table& table, const std::string& where, DataNode& node) {
    t_.CheckKeys(table, {"n", "f", "d"}, where);
    for (const char* key : {"n", "f"}) {
        std::string text = t_.String(t_.Require(table, key, where), where + "." + key);
        if (text.empty()) t_.Fail(*table.get(key), where + "." + key + " must not be empty");
        node.SetWString(key, W(text));
    }
    if (const toml::node* d = table.get("d")) node.SetWString("d", W(t_.String(*d, where + ".d")));
}

void ProjectLoader::ReadShortcutFolder(const toml::table& table, const std::string& where, DataNode& node,
                                       bool isRoot) {
    if (isRoot) {
        t_.CheckKeys(table, {"shortcuts", "folders"}, where);
    } else {
        t_.CheckKeys(table, {"n", "shortcuts", "folders"}, where);
        std::string n = t_.String(t_.Require(table, "n", where), where + ".n");
        if (n.empty()) t_.Fail(*table.get("n"), where + ".n must name the folder");
        node.SetWString("n", W(n));
    }
    if (const toml::node* s = table.get("shortcuts")) {
        const toml::array& list = t_.Array(*s, where + ".shortcuts");
        for (size_t i = 0; i < list.size(); ++i) {
            std::string w = where + ".shortcuts[" + std::to_string(i) + "]";
            ReadShortcut(t_.Table(list[i], w), w, *node.FindChild("s" + std::to_string(i), true));
        }
    }
    if (const toml::node* f = table.get("folders")) {
        const toml::array& list = t_.Array(*f, where + ".folders");
        for (size_t i = 0; i < list.size(); ++i) {
            std::string w = where + ".folders[" + std::to_string(i) + "]";
            ReadShortcutFolder(t_.Table(list[i], w), w, *node.FindChild("d" + std::to_string(i), true), false);
        }
    }
}

void ProjectLoader::ReadVndtSet() {
    const toml::table* table = OptionalTable("vndtset");
    if (!table) return;
    DataNode* node = p_.settings.FindChild("vndtset", true);
    const toml::table* path = nullptr;
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string key(k->str());
        if (key == "path")
            path = &t_.Table(*v, "[vndtset.path]");
        else
            node->SetWString(key, W(t_.String(*v, "'vndtset." + key + "'")));
    }
    if (!path) t_.Fail(*table, "[vndtset] needs a table [vndtset.path] with csid and path naming the file to write");
    ReadLocation(*path, "[vndtset.path]", *node->FindChild("path", true));
}

void ProjectLoader::ReadUpdate() {
    // Carried for the application's own updater; the setup does not read it.
    const toml::table* table = OptionalTable("update");
    if (!table) return;
    t_.CheckKeys(*table, {"folder", "durl", "file"}, "[update]");
    DataNode* node = p_.settings.FindChild("update", true);
    for (auto [k, v] : TomlReader::InFileOrder(*table)) {
        std::string key(k->str());
        node->SetWString(key, W(t_.String(*v, "'update." + key + "'")));
    }
}

// Only what is not secret: a project folder is shared and checked in.
void ProjectLoader::ReadSigning() {
    const toml::table* table = OptionalTable("signing");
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
            std::string text = t_.String(*n, std::string("'signing.") + key + "'");
            if (text.empty()) t_.Fail(*n, std::string("'signing.") + key + "' is empty; name a file or leave the key out");
            into = p_.dir / PathFromUtf8(text);
        }
    };
    auto text = [&](const char* key, std::string& into) {
        if (const toml::node* n = table->get(key)) into = t_.String(*n, std::string("'signing.") + key + "'");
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
                t_.Fail(*n, std::string("'signing.") + key +
                                "' carries the PIN (pin-value); a project folder is shared: give the PIN when "
                                "building, with --pass-file FILE or --pass-env NAME");
}

void ProjectLoader::CheckExe() {
    const toml::node& exe = *t_.Root().get("exe");
    std::string name = Lower(t_.String(exe, "'exe'"));
    std::replace(name.begin(), name.end(), '\\', '/');
    for (const AppFile& f : p_.files)
        if (Lower(f.memberName) == name) return;
    t_.Fail(exe, "'exe' names " + t_.String(exe, "'exe'") + ", which is not in the files folder; the setup starts "
                 "it after installing");
}

// Collects the files and folders below `dir`, member names relative to the files folder.
void Walk(const fs::path& dir, const std::string& prefix, const std::string& shownRoot,
          std::vector<AppFile>& files, std::vector<std::string>& folders) {
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) throw PackError(shownRoot + "/" + prefix, 0, "cannot list the folder: " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw PackError(shownRoot + "/" + prefix, 0, "cannot list the folder: " + ec.message());
        entries.emplace_back(PathToUtf8(it->path().filename()), *it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::string> folded;
    for (const auto& [name, entry] : entries) {
        std::string member = prefix + name;
        std::string shown = shownRoot + "/" + member;
        std::string problem = CheckWindowsName(name);
        if (!problem.empty()) throw PackError(shown, 0, problem);
        auto [at, fresh] = folded.emplace(Lower(name), name);
        if (!fresh)
            throw PackError(shown, 0, "differs from '" + at->second +
                                          "' only in letter case; Windows cannot hold both in one folder");
        if (entry.is_symlink(ec) && entry.is_directory(ec))
            throw PackError(shown, 0, "is a symbolic link to a folder; links to folders are not followed");
        if (entry.is_directory(ec)) {
            folders.push_back(member);
            Walk(entry.path(), member + "/", shownRoot, files, folders);
            continue;
        }
        AppFile f;
        FileFacts facts;
        if (!GetFileFacts(entry.path(), &facts)) throw PackError(shown, 0, "is not a regular file");
        if (facts.size > 0xFFFFFFFFull)
            throw PackError(shown, 0, "is 4 GiB or larger; the setup's archive format cannot hold it");
        f.memberName = member;
        f.source = entry.path();
        f.size = facts.size;
        f.mtime = facts.mtime;
        f.readOnly = facts.readOnly;
        files.push_back(std::move(f));
    }
}

void ProjectLoader::LoadFiles() {
    const toml::node* filesKey = t_.Root().get("files");
    std::string folderName = filesKey ? t_.String(*filesKey, "'files'") : "files";
    fs::path folder = p_.dir / PathFromUtf8(folderName);
    std::string shownRoot = PathToUtf8(folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::string what = "the files folder " + shownRoot + " does not exist; it holds the application's files";
        if (filesKey) t_.Fail(*filesKey, what);
        t_.Fail(what);
    }
    std::vector<std::string> folders;
    Walk(folder, "", shownRoot, p_.files, folders);
    for (const AppFile& f : p_.files) p_.filesFolderSize += f.size;

    // The uninstaller joins the files under the name the project gives it.
    const toml::node* uninstKey = t_.Root().get("uninstaller");
    auto failUninst = [&](const std::string& what) {
        if (uninstKey) t_.Fail(*uninstKey, what);
        t_.Fail(what);
    };
    size_t start = 0;
    for (;;) {
        size_t slash = uninstaller_.find('/', start);
        std::string part = uninstaller_.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string problem = CheckWindowsName(part);
        if (!problem.empty()) failUninst("'uninstaller' \"" + uninstaller_ + "\": " + problem);
        if (slash == std::string::npos) break;
        std::string folderPath = Lower(uninstaller_.substr(0, slash));
        for (const AppFile& f : p_.files)
            if (Lower(f.memberName) == folderPath)
                failUninst("'uninstaller' \"" + uninstaller_ + "\" lies below " + f.memberName + ", which is a file");
        start = slash + 1;
    }
    for (const AppFile& f : p_.files)
        if (Lower(f.memberName) == Lower(uninstaller_))
            failUninst("the files folder already holds " + f.memberName +
                       ", the uninstaller's name; rename one of them ('uninstaller' names the uninstaller)");
    for (const std::string& d : folders)
        if (Lower(d) == Lower(uninstaller_)) failUninst("the uninstaller's name \"" + uninstaller_ + "\" is a folder");
    AppFile u;
    u.memberName = uninstaller_;
    u.isUninstaller = true;
    p_.files.push_back(u);

    for (AppFile& f : p_.files) {
        // The setup looks members up by name: one that equals a tree's name would be found as the tree.
        if (kTreeMembers.count(Lower(f.memberName)))
            throw PackError(shownRoot + "/" + f.memberName, 0,
                            "an application file may not be named like the setup's own member " + f.memberName);
        if (f.memberName.size() >= 256)
            throw PackError(shownRoot + "/" + f.memberName, 0, "the path is 256 bytes or longer");
        f.scrambled = HasListedExtension(f.memberName, crypt_);
    }
    std::sort(p_.files.begin(), p_.files.end(),
              [](const AppFile& a, const AppFile& b) { return a.memberName < b.memberName; });
    std::sort(folders.begin(), folders.end());
    folders_ = folders;
    SetDword(p_.settings, "fcount", static_cast<uint32_t>(p_.files.size()));
    if (const toml::node* n = t_.Root().get("fcount")) SetDword(p_.settings, "fcount", t_.Dword(*n, "'fcount'"));
}

}  // namespace

Project LoadProject(const fs::path& dir) {
    Project p;
    p.dir = dir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw PackError(PathToUtf8(dir), 0, "the project folder does not exist");
    fs::path file = dir / "project.toml";
    if (!fs::exists(file, ec))
        throw PackError(PathToUtf8(dir), 0, "no project.toml in this folder; see the README for the project format");
    TomlReader t(file, PathToUtf8(file));
    FileFacts facts;
    if (GetFileFacts(file, &facts)) p.newestInput = facts.mtime;
    ProjectLoader(p, t).Load();
    LoadSkin(dir / "skin", PathToUtf8(dir / "skin"), p.skin, &p.newestInput);
    return p;
}

void SetMainFilesSize(Project& project, uint64_t uninstallerSize) {
    if (project.fsizeGiven) return;
    uint64_t total = project.filesFolderSize + uninstallerSize;
    if (total > 0xFFFFFFFFull)
        throw PackError(PathToUtf8(project.dir / "project.toml"), 0,
                        "the application's files add up to 4 GiB or more, which 'fsize' cannot hold");
    project.settings.SetValue(DataValue::MakeWord("fsize", DataType::Dword, static_cast<uint32_t>(total)));
}

bool HasListedExtension(const std::string& path, const std::vector<std::string>& extensions) {
    size_t element = path.find_last_of("/\\");
    std::string name = element == std::string::npos ? path : path.substr(element + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = Lower(name.substr(dot));
    for (const std::string& e : extensions)
        if (Lower(e) == ext) return true;
    return false;
}

bool LookupCsidl(const std::string& name, uint32_t* csidl) {
    static const std::map<std::string, uint32_t> kNames = {
        {"none", 0x00},          {"programs", 0x02},           {"personal", 0x05},
        {"documents", 0x05},     {"desktopdirectory", 0x10},   {"common_programs", 0x17},
        {"common_desktopdirectory", 0x19}, {"appdata", 0x1A},  {"local_appdata", 0x1C},
        {"common_appdata", 0x23}, {"windows", 0x24},           {"system", 0x25},
        {"program_files", 0x26}, {"profile", 0x28},            {"program_filesx86", 0x2A},
        {"common_documents", 0x2E},
    };
    auto it = kNames.find(Lower(name));
    if (it == kNames.end()) return false;
    *csidl = it->second;
    return true;
}

bool LookupRegistryRoot(const std::string& name, uint32_t* root) {
    static const std::map<std::string, uint32_t> kNames = {
        {"HKCR", 0}, {"HKEY_CLASSES_ROOT", 0}, {"HKCU", 1}, {"HKEY_CURRENT_USER", 1},
        {"HKLM", 2}, {"HKEY_LOCAL_MACHINE", 2}, {"HKU", 3}, {"HKEY_USERS", 3},
    };
    auto it = kNames.find(name);
    if (it == kNames.end()) return false;
    *root = it->second;
    return true;
}

std::string CheckWindowsName(const std::string& name) {
    if (name.empty()) return "empty file name";
    for (unsigned char c : name) {
        if (c >= 0x80)
            return "the name has non-ASCII characters; the setup turns file names into text with the user's ANSI "
                   "code page, so they would arrive garbled: use ASCII names";
        if (c < 0x20 || std::string("<>:\"\\|?*").find(static_cast<char>(c)) != std::string::npos)
            return std::string("the name has a character Windows does not allow in file names (") +
                   (c < 0x20 ? "control character" : std::string(1, static_cast<char>(c))) + ")";
    }
    if (name.back() == '.' || name.back() == ' ') return "Windows drops a trailing dot or blank from file names";
    if (name == "." || name == "..") return "not a file name";
    std::string stem = Lower(name.substr(0, name.find('.')));
    static const std::set<std::string> kDevices = {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4",
                                                   "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                                   "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    if (kDevices.count(stem)) return "'" + name + "' is a device name on Windows and cannot be a file";
    return "";
}

}  // namespace vnpack
