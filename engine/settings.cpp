// settings.cpp -- the settings reader and what is derived from the settings
#include "engine/settings.h"

#include "engine/install_folder.h"
#include "engine/platform.h"
#include "engine/registry_keys.h"
#include "engine/setup_state.h"
#include "engine/version.h"
#include "texts/language_pack.h"
#include "texts/macros.h"
#include "tree/path_text.h"

void SetInstallFolder(const VN::WString& folder) {
    SetupState& state = GetSetupState();
    state.installFolder = folder;
    SetMacro(u"#InstallDir#", folder);
    // The uninstaller looks for the log in the folder it removes.
    if (!state.uninstallMode) state.logPath = CombinePath(folder, UninstallLog::kFileName);
}

VN::WString LocationToPath(const DataNode& location) {
    uint32_t csid = location.GetDword("csid", 0);
    VN::WString path = ExpandMacros(location.GetWString("path", VN::WString()));
    if (csid == 0) return path;
    return CombinePath(platform::GetShellFolder(csid), path);
}

std::optional<VN::WString> GetSettingText(const DataNode& node, std::string_view key) {
    const VN::WString& text = node.GetWStringRef(key);
    if (text.empty()) return std::nullopt;
    return ExpandMacros(text);
}

std::optional<VN::WString> ReadAppRegistryValue(const VN::WString& name) {
    const DataNode* entries = GetSetupState().settings.FindChild("reg");
    const DataNode* app = entries ? entries->FindChild("reg") : nullptr;
    if (!app) return std::nullopt;
    uint32_t root = app->GetDword("root", kNoRegistryRoot);
    return platform::ReadRegistryString(root, app->GetWStringRef("key"), name);
}

void ReadSettings(const DataNode& settings) {
    SetupState& state = GetSetupState();
    LoadSettingsMacros(settings);
    LoadWideMap(GetLangsMap(), settings, "langs");
    LoadWideMap(GetZonesMap(), settings, "zones");

    state.scrambledExtensions.clear();
    if (const DataNode* crypt = settings.FindChild("crypt")) {
        for (const auto& value : crypt->Values())
            if (value->Is(DataType::WString)) state.scrambledExtensions.push_back(value->WString());
    }

    state.utf8FileNames = settings.GetBool("utf8names", false);
    state.defaultFolderName = settings.GetWString("deffolder", VN::WString());
    if (const DataNode* location = settings.FindChild("location"))
        SetInstallFolder(CombinePath(LocationToPath(*location), state.defaultFolderName));
    // An update, and a newer version installed through the wizard, go where
    // the earlier installation went; a second copy elsewhere would be left
    // behind by the uninstaller. A stored value that is no absolute local
    // folder counts as absent.
    state.storedInstallFolder = false;
    if (!state.uninstallMode) {
        VN::WString stored;
        if (auto text = ReadAppRegistryValue(u"InstallDir");
            text && CheckFolderPath(*text, PathRoom(), &stored) == FolderProblem::None) {
            SetInstallFolder(stored);
            state.storedInstallFolder = true;
        }
    }

    state.payloadVersion = settings.GetWString("ver", VN::WString());
    SetMacro(u"#ver#", state.payloadVersion);
    state.userOnly = settings.GetBool("useronly", false);
}

bool OffersFolderChoice() {
    const SetupState& state = GetSetupState();
    if (state.updateMode || state.uninstallMode || state.storedInstallFolder) return false;
    return state.settings.GetBool("dirpage", false);
}

bool IsNewerVersion() {
    const SetupState& state = GetSetupState();
    return CompareVersions(state.payloadVersion, state.installedVersion) > 0;
}

VN::MemoryStream* GetLicenseRtf() {
    DataNode* license = GetSetupState().settings.FindChild("license", false);
    if (!license) return nullptr;
    return license->GetBlob(VN::WideToAnsi(GetLanguageCode()), nullptr);
}

uint32_t GetMainFilesSize() { return GetSetupState().settings.GetDword("fsize", 0); }

bool SettingsAreComplete(const DataNode& settings) {
    for (const char* key : {"ver", "deffolder", "exe"})
        if (settings.GetWStringRef(key).empty()) return false;
    return true;
}
