// project_settings.cpp -- project.toml read into the settings tree: top values, location, registry, shortcuts, signing
#include <algorithm>

#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/project_parts.h"

namespace vnpack {

namespace {

VN::WString W(const std::string& s) { return VN::Utf8ToUtf16(s); }

void SetDword(DataNode& node, const std::string& key, uint32_t v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Dword, v));
}

void SetBool(DataNode& node, const std::string& key, bool v) {
    node.SetValue(DataValue::MakeWord(key, DataType::Bool, v ? 1 : 0));
}

class ProjectLoader {
public:
    ProjectLoader(Project& p, const ProjectFolder& folder, const TomlReader& t) : p_(p), folder_(folder), t_(t) {}

    void Load();

private:
    void LoadFiles();
    void ReadTopValues();
    void ReadStringMap(const char* key);
    void ReadLangs();
    void ReadCrypt();
    void ReadLocation(const toml::table& table, const std::string& where, DataNode& node);
    void ReadLicenses();
    void ReadRegistry();
    void ReadRegistryEntry(const std::string& name, const toml::table& table, DataNode& node);
    void ReadShortcut(const toml::table& table, const std::string& where, DataNode& node);
    void ReadShortcutFolder(const toml::table& table, const std::string& where, DataNode& node, bool isRoot);
    void ReadVndtSet();
    void ReadUpdate();
    void ReadSigning();
    void CheckExe();
    const toml::table* OptionalTable(const char* key);

    Project& p_;
    const ProjectFolder& folder_;
    const TomlReader& t_;
    std::vector<std::string> codes_;        // pack order
    std::vector<std::string> crypt_;
    FilesFolder files_;
    std::string uninstaller_ = "Uninst.exe";
};

const toml::table* ProjectLoader::OptionalTable(const char* key) {
    const toml::node* n = t_.Root().get(key);
    return n ? &t_.Table(*n, "'" + std::string(key) + "'") : nullptr;
}

void ProjectLoader::Load() {
    t_.CheckKeys(t_.Root(),
                 {"ver", "deffolder", "exe", "useronly", "fsize", "fcount", "url_uninst", "url_cancel", "fixedloc",
                  "languages", "files", "uninstaller", "crypt", "location", "macros", "langs", "zones", "license",
                  "reg", "cds", "cp", "vndtset", "update", "signing"},
                 "project.toml");
    codes_ = LoadLanguages(folder_, t_, p_.languages, &p_.newestInput);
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
    if (const toml::table* cds = OptionalTable("cds")) ReadShortcut(*cds, "[cds]", *s.FindChild("cds", true));
    if (const toml::table* cp = OptionalTable("cp")) ReadShortcutFolder(*cp, "[cp]", *s.FindChild("cp", true), true);

    WriteFilesTree(files_, *s.FindChild("files", true));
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
    // The uninstaller deletes the key recursively: an empty key would be the whole root.
    if (key.find_first_not_of("\\ ") == std::string::npos)
        t_.Fail(keyNode, where + ".key must name a key below the root; an empty key would make the uninstaller "
                                 "delete the whole root");
    if (key.find('#') != std::string::npos)
        p_.warnings.push_back(t_.Name() + ":" + std::to_string(TomlReader::LineOf(keyNode)) + ": " + where +
                              ".key contains '#': the setup writes the key with macros expanded but the "
                              "uninstaller deletes it by the text as written, so it will stay behind");
    node.SetWString("key", W(key));
    for (auto [k, v] : TomlReader::InFileOrder(table)) {
        std::string group(k->str());
        if (group == "root" || group == "key") continue;
        const toml::table* values = v->as_table();
        if (!values)
            t_.Fail(*k, "'" + group + "' in " + where + " must be a table of registry values, such as " + where +
                            ".values; the entry's own keys are root and key");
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

// Only what is not secret: a project folder is shared and checked in. The
// files are the builder's (a key kept out of the project, a token's module),
// so they are not confined to the project folder as its own files are.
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
            into = folder_.MachinePath(text);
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

void ProjectLoader::LoadFiles() {
    const toml::node* filesKey = t_.Root().get("files");
    std::string folderName = filesKey ? t_.String(*filesKey, "'files'") : "files";
    auto fail = [&](const std::string& what) {
        if (filesKey) t_.Fail(*filesKey, what);
        t_.Fail(what);
    };
    std::string problem;
    if (!NormalizeProjectPath(folderName, &files_.path, &problem)) fail("'files' \"" + folderName + "\" " + problem);
    if (folder_.Look(files_.path).kind != EntryKind::Folder)
        fail("the files folder " + folder_.Shown(files_.path) + " does not exist; it holds the application's files");
    WalkFilesFolder(folder_, files_);
    p_.filesFolderSize = files_.bytes;

    // The uninstaller joins the files under the name the project gives it.
    problem = PlaceUninstaller(files_, uninstaller_);
    if (!problem.empty()) {
        if (const toml::node* uninstKey = t_.Root().get("uninstaller")) t_.Fail(*uninstKey, problem);
        t_.Fail(problem);
    }
    FinishFiles(folder_, files_, crypt_);
    p_.files = files_.files;
    SetDword(p_.settings, "fcount", static_cast<uint32_t>(p_.files.size()));
    if (const toml::node* n = t_.Root().get("fcount")) SetDword(p_.settings, "fcount", t_.Dword(*n, "'fcount'"));
}

}  // namespace

void ReadProjectFile(const ProjectFolder& folder, const TomlReader& project, Project& p) {
    ProjectLoader(p, folder, project).Load();
}

}  // namespace vnpack
