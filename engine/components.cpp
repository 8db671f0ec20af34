// components.cpp -- the components of an installation and the shortcuts they make
#include "engine/components.h"

#include "app/paths.h"
#include "engine/platform.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/text_lookup.h"

namespace {

// Shell folder numbers (CSIDL) of the per-user and all-users folders.
constexpr uint32_t kUserDesktop = 0x10;
constexpr uint32_t kCommonDesktop = 0x19;
constexpr uint32_t kUserPrograms = 0x02;
constexpr uint32_t kCommonPrograms = 0x17;

VN::WString TextOr(const DataNode& node, const char* key) {
    return GetSettingText(node, key).value_or(VN::WString());
}

// A shortcut node names its link file "n" and its target "f" (relative to
// the installation folder); one without either makes nothing.
void MakeShortcutOfNode(const DataNode& node, const VN::WString& folder) {
    auto name = GetSettingText(node, "n");
    auto target = GetSettingText(node, "f");
    const VN::WString& installFolder = GetSetupState().installFolder;
    // an unknown shell folder would put the link into the current folder
    if (!name || !target || folder.empty() || installFolder.empty()) return;
    MakeShortcut(JoinPath(installFolder, *target), TextOr(node, "d"), CombinePath(folder, *name));
}

}  // namespace

CComponent::CComponent(const char* nameKey, bool required, bool listed, uint32_t size)
    : nameKey_(nameKey), required_(required), listed_(listed), size_(size) {}

CComponent::~CComponent() = default;

void CComponent::Install() {}

VN::WString CComponent::GetName() const { return GetText(nameKey_); }

VN::WString CComponent::GetDescription() const {
    VN::WString description = GetDesc(nameKey_);
    return description.empty() ? GetName() : description;
}

CMainComponent::CMainComponent() : CComponent("CM", true, true, GetMainFilesSize()) {}

CDesctopShortcutComponent::CDesctopShortcutComponent(const DataNode& node)
    : CComponent("CDS", false, true, 0), node_(node) {}

void CDesctopShortcutComponent::Install() {
    uint32_t csidl = GetSetupState().userOnly ? kUserDesktop : kCommonDesktop;
    MakeShortcutOfNode(node_, platform::GetShellFolder(csidl));
}

CProgramsComponent::CProgramsComponent(const DataNode& node)
    : CComponent("CP", false, false, 0),
      node_(node),
      programsFolder_(platform::GetShellFolder(GetSetupState().userOnly ? kUserPrograms : kCommonPrograms)) {}

void CProgramsComponent::Install() { MakeShortcutFolder(node_, nullptr); }

// A folder is recorded before its own shortcuts, its shortcuts before its
// subfolders; the Start-menu folder itself is neither recorded nor made.
void CProgramsComponent::MakeShortcutFolder(const DataNode& node, const VN::WString* folder) {
    if (folder) MakeRecordedFolder(*folder);
    const VN::WString& working = folder ? *folder : programsFolder_;
    if (working.empty()) return;
    for (uint32_t i = 0;; ++i) {
        const DataNode* shortcut = node.FindChild("s" + std::to_string(i));
        if (!shortcut) break;
        MakeShortcutOfNode(*shortcut, working);
    }
    for (uint32_t i = 0;; ++i) {
        const DataNode* child = node.FindChild("d" + std::to_string(i));
        if (!child) break;
        if (auto name = GetSettingText(*child, "n")) {
            VN::WString subfolder = CombinePath(working, *name);
            MakeShortcutFolder(*child, &subfolder);
        }
    }
}

void CreateComponents(SetupState& state) {
    state.components.clear();
    state.components.push_back(std::make_unique<CMainComponent>());
    if (const DataNode* cds = state.settings.FindChild("cds"))
        state.components.push_back(std::make_unique<CDesctopShortcutComponent>(*cds));
    if (const DataNode* cp = state.settings.FindChild("cp"))
        state.components.push_back(std::make_unique<CProgramsComponent>(*cp));
}

void DestroyComponents(SetupState& state) { state.components.clear(); }

bool MakeRecordedFolder(const VN::WString& folder) {
    GetSetupState().log.RecordFolder(folder);
    return platform::CreateFolderTree(folder);
}

platform::ShortcutStatus MakeShortcut(const VN::WString& target, const VN::WString& description,
                                      const VN::WString& linkPath) {
    platform::ShortcutStatus status = platform::SaveShellLink(target, description, linkPath);
    if (status != platform::ShortcutStatus::NotMade) GetSetupState().log.RecordFile(linkPath);
    return status;
}
