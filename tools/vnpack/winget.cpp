// winget.cpp -- a winget manifest set (version, installer, default locale) for a built setup
#include "tools/vnpack/winget.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/payload_location.h"
#include "engine/pe_format.h"
#include "engine/zip_archive.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/sha256.h"
#include "tools/vnpack/uninstall_entry.h"
#include "tree/file_stream.h"

namespace vnpack {

namespace {

const char kManifestVersion[] = "1.10.0";

// The setup's exit codes that winget should not call a plain failure, with
// winget's response to each. 1603 (the run failed) is a plain failure.
struct ReturnCode {
    int code;
    const char* response;
};
const ReturnCode kReturnCodes[] = {
    {1602, "cancelledByUser"},   // the run was cancelled
    {1618, "installInProgress"}, // another setup of the product is running
    {1638, "alreadyInstalled"},  // an equal or newer version is installed
    {1639, "invalidParameter"},  // the command line was refused
    {5, "blockedByPolicy"},      // the run needs rights it does not have
};

bool IsUrl(const std::string& text) {
    std::string lower = Lower(text.substr(0, 8));
    return (lower.rfind("http://", 0) == 0 && text.size() > 7) || (lower.rfind("https://", 0) == 0 && text.size() > 8);
}

// What the setup shows: the project's macros put in, "#ver#" the version.
// Language texts and the folder are only known to a run; a text that still
// holds a macro cannot be matched by winget.
std::string Expand(const std::string& text, const DataNode& settings, const std::string& version) {
    std::string out = text;
    auto replaceAll = [&out](const std::string& name, const std::string& value) {
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + value.size()))
            out.replace(at, name.size(), value);
    };
    if (const DataNode* macros = settings.FindChild("macros"))
        for (const auto& macro : macros->Values())
            if (!macro->Key().empty()) replaceAll(macro->Key(), VN::Utf16ToUtf8(macro->WString()));
    replaceAll("#ver#", version);
    return out;
}

bool HoldsMacro(const std::string& text) {
    size_t first = text.find('#');
    return first != std::string::npos && text.find('#', first + 1) != std::string::npos;
}

std::vector<uint8_t> ReadWhole(const fs::path& path, const std::string& shown) {
    FILE* f = OpenFile(path, "rb");
    if (!f) throw PackError(shown, 0, "cannot open the file");
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) throw PackError(shown, 0, "cannot read the file");
    return bytes;
}

std::unique_ptr<DataNode> ReadSettings(const std::string& shown) {
    VN::FileStream file;
    if (!file.Open(VN::Utf8ToUtf16(shown), true)) throw PackError(shown, 0, "cannot open the file");
    PayloadLocation where;
    ZipArchive archive;
    if (LocatePayload(file.GetHandle(), &where) != LocateStatus::Ok || !archive.Open(file.GetHandle(), where))
        throw PackError(shown, 0, "is not a setup built by vnpack ('vnpack list' says what is wrong with it)");
    std::unique_ptr<DataNode> settings = archive.LoadTree(u"set.vndt");
    archive.Close();
    file.Close();
    if (!settings) throw PackError(shown, 0, "carries no readable settings (set.vndt)");
    return settings;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::string shown = PathToUtf8(path);
    FILE* f = OpenFile(path, "wb");
    if (!f) throw PackError(shown, 0, "cannot create the file");
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (!ok) throw PackError(shown, 0, "cannot write the file");
}

std::string Header(const char* type) {
    return std::string("# Created with vnpack winget\n# yaml-language-server: $schema=https://aka.ms/winget-manifest.") +
           type + "." + kManifestVersion + ".schema.json\n\n";
}

std::string Footer(const char* type) {
    return std::string("ManifestType: ") + type + "\nManifestVersion: " + kManifestVersion + "\n";
}

void Require(bool ok, const std::string& what) {
    if (!ok) throw PackError("", 0, what);
}

}  // namespace

std::string CheckPackageIdentifier(const std::string& id) {
    if (id.size() > 128) return "is longer than 128 characters";
    size_t parts = 0, start = 0;
    for (;;) {
        size_t dot = id.find('.', start);
        std::string part = id.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 32) return "needs parts of 1 to 32 characters separated by single dots";
        for (unsigned char c : part)
            if (c <= 0x20 || std::string("\\/:*?\"<>|").find(char(c)) != std::string::npos)
                return "holds a blank or one of \\ / : * ? \" < > |";
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts < 2 || parts > 8) return "must have 2 to 8 parts, such as Publisher.Product";
    return "";
}

std::string CheckPackageVersion(const std::string& version) {
    if (version.empty() || version.size() > 128) return "must have 1 to 128 characters";
    for (unsigned char c : version)
        if (c < 0x20 || std::string("\\/:*?\"<>|").find(char(c)) != std::string::npos)
            return "holds one of \\ / : * ? \" < > | or a control character";
    return "";
}

std::string YamlString(const std::string& text) {
    bool plain = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string(" ._-+()/").find(c) != std::string::npos))
            plain = false;
    if (plain && (text.back() == ' ' || text.find(" #") != std::string::npos)) plain = false;
    // YAML 1.1 reads these words as booleans or null
    static const char* const kWords[] = {"y", "n", "yes", "no", "on", "off", "true", "false", "null"};
    std::string lower = Lower(text);
    for (const char* word : kWords)
        if (lower == word) plain = false;
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

WingetResult WriteWingetManifests(const WingetOptions& o) {
    std::string shown = PathToUtf8(o.setup);
    std::string problem = CheckPackageIdentifier(o.id);
    Require(problem.empty(), "--id \"" + o.id + "\" " + problem + " (winget's PackageIdentifier)");
    Require(IsUrl(o.installerUrl) && o.installerUrl.size() <= 2048,
            "--url must be the http(s) address users download this very file from");
    Require(o.license.size() >= 3 && o.license.size() <= 512,
            "--license must name the licence in 3 to 512 characters, such as \"Proprietary\" or \"MIT\"");
    bool localeOk = !o.locale.empty() && o.locale.size() <= 20 && isalpha(static_cast<unsigned char>(o.locale[0]));
    for (char c : o.locale) localeOk = localeOk && (isalnum(static_cast<unsigned char>(c)) || c == '-');
    Require(localeOk, "--locale must be a language tag such as en-US");
    Require(o.shortDescription.size() >= 3 && o.shortDescription.size() <= 256,
            "--short-description must describe the product in 3 to 256 characters");

    std::unique_ptr<DataNode> settings = ReadSettings(shown);
    const DataNode* arp = settings->FindChild("arp");
    if (!arp)
        throw PackError(shown, 0, "has no installed-programs entry, by which winget finds the installed product: "
                                  "add [uninstall_entry] to its project.toml and build it again");
    std::string version = VN::Utf16ToUtf8(settings->GetWString("ver", VN::WString()));
    problem = CheckPackageVersion(version);
    if (!problem.empty()) throw PackError(shown, 0, "its version \"" + version + "\" " + problem);
    std::string productCode = VN::Utf16ToUtf8(arp->GetWString("key", VN::WString()));
    problem = CheckEntryKeyName(productCode);
    if (!problem.empty()) throw PackError(shown, 0, "its installed-programs key \"" + productCode + "\" " + problem);
    uint32_t root = arp->GetDword("root", 0);
    if (root != 1 && root != 2) throw PackError(shown, 0, "its installed-programs entry names no registry root");

    // What the setup writes in the registry, so that winget can match it;
    // none when a macro only a run knows (language texts, the folder) is left.
    auto entryText = [&](const char* key) -> std::optional<std::string> {
        std::string text = Expand(VN::Utf16ToUtf8(arp->GetWString(key, VN::WString())), *settings, version);
        if (HoldsMacro(text)) return std::nullopt;
        return text;
    };
    auto displayName = entryText("DisplayName");
    if (!displayName || displayName->empty())
        throw PackError(shown, 0, "the entry's DisplayName \"" +
                                      VN::Utf16ToUtf8(arp->GetWString("DisplayName", VN::WString())) +
                                      "\" holds a macro only a run of the setup knows, so winget could not match "
                                      "the installed product by it; give display_name without such macros in "
                                      "[uninstall_entry]");
    auto entryPublisher = entryText("Publisher");
    std::string publisher = !o.publisher.empty() ? o.publisher : entryPublisher ? *entryPublisher : std::string();
    std::string packageName = o.packageName.empty() ? *displayName : o.packageName;
    if (publisher.size() < 2 || publisher.size() > 256)
        throw PackError(shown, 0, "winget needs the publisher's name (2 to 256 characters): give 'publisher' in "
                                  "[uninstall_entry] (without macros only a run knows) or --publisher");
    if (packageName.size() < 2 || packageName.size() > 256)
        throw PackError(shown, 0, "winget needs a package name of 2 to 256 characters: give --name");

    std::vector<uint8_t> bytes = ReadWhole(o.setup, shown);
    Pe::Headers pe;
    if (!Pe::ParseHeaders(bytes.data(), bytes.size(), &pe)) throw PackError(shown, 0, "is not a Windows program");
    const char* architecture = pe.machine == Pe::kMachineAmd64  ? "x64"
                               : pe.machine == Pe::kMachineI386 ? "x86"
                                                                : nullptr;
    if (!architecture) throw PackError(shown, 0, "is a program for a machine winget's manifests do not name here");
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    std::string sha256 = hash.HexDigest();
    for (char& c : sha256)
        if (c >= 'a' && c <= 'f') c = char(c - 32);  // as winget's own manifests write it

    WingetResult result;
    if (pe.certificateTable == 0)
        result.notes.push_back(shown + " is not signed: a signature changes the file and its SHA-256, so sign it "
                                       "first and make the manifest of the signed file");

    std::error_code ec;
    fs::create_directories(o.outputDir, ec);
    if (ec) throw PackError(PathToUtf8(o.outputDir), 0, "cannot create the folder: " + ec.message());
    std::string id = YamlString(o.id);
    std::string ver = YamlString(version);

    std::string versionFile = Header("version") + "PackageIdentifier: " + id + "\nPackageVersion: " + ver +
                              "\nDefaultLocale: " + YamlString(o.locale) + "\n" + Footer("version");

    bool machine = root == 2;
    std::string installer = Header("installer");
    installer += "PackageIdentifier: " + id + "\nPackageVersion: " + ver + "\n";
    installer += "InstallerType: exe\n";
    installer += std::string("Scope: ") + (machine ? "machine" : "user") + "\n";
    installer += "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n";
    installer += "InstallerSwitches:\n  Silent: /quiet\n  SilentWithProgress: /passive\n"
                 "  InstallLocation: " + YamlString("/dir=\"<INSTALLPATH>\"") + "\n"
                 "  Log: " + YamlString("/log=\"<LOGPATH>\"") + "\n";
    installer += "ExpectedReturnCodes:\n";
    for (const ReturnCode& r : kReturnCodes)
        installer += "- InstallerReturnCode: " + std::to_string(r.code) + "\n  ReturnResponse: " + r.response + "\n";
    installer += "UpgradeBehavior: install\n";
    installer += "ProductCode: " + YamlString(productCode) + "\n";
    installer += "AppsAndFeaturesEntries:\n- DisplayName: " + YamlString(*displayName) + "\n";
    if (entryPublisher && !entryPublisher->empty()) installer += "  Publisher: " + YamlString(*entryPublisher) + "\n";
    installer += "  DisplayVersion: " + ver + "\n  ProductCode: " + YamlString(productCode) + "\n";
    // the setup asks for no rights of its own: a per-machine product must be started elevated
    if (machine) installer += "ElevationRequirement: elevationRequired\n";
    installer += "Installers:\n- Architecture: " + std::string(architecture) + "\n  InstallerUrl: " +
                 YamlString(o.installerUrl) + "\n  InstallerSha256: " + sha256 + "\n";
    installer += Footer("installer");

    std::string locale = Header("defaultLocale");
    locale += "PackageIdentifier: " + id + "\nPackageVersion: " + ver + "\nPackageLocale: " + YamlString(o.locale) +
              "\nPublisher: " + YamlString(publisher) + "\nPackageName: " + YamlString(packageName) +
              "\nLicense: " + YamlString(o.license) + "\nShortDescription: " + YamlString(o.shortDescription) + "\n";
    for (const auto& [key, field] : {std::pair<const char*, const char*>{"URLInfoAbout", "PackageUrl"},
                                     std::pair<const char*, const char*>{"HelpLink", "PublisherSupportUrl"}}) {
        std::string url = Expand(VN::Utf16ToUtf8(arp->GetWString(key, VN::WString())), *settings, version);
        if (IsUrl(url) && !HoldsMacro(url) && url.size() <= 2048)
            locale += std::string(field) + ": " + YamlString(url) + "\n";
    }
    locale += Footer("defaultLocale");

    const std::pair<std::string, const std::string*> files[] = {
        {o.id + ".yaml", &versionFile},
        {o.id + ".installer.yaml", &installer},
        {o.id + ".locale." + o.locale + ".yaml", &locale},
    };
    for (const auto& [name, text] : files) {
        fs::path path = o.outputDir / PathFromUtf8(name);
        WriteFile(path, *text);
        result.files.push_back(path);
    }
    return result;
}

}  // namespace vnpack
