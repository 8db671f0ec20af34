// components.cpp -- the components of an installation and the shortcuts they make
#include "engine/components.h"

#include "engine/platform.h"
#include "engine/removal_scope.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/text_lookup.h"
#include "tree/path_text.h"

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
// the installation folder); one without either makes nothing, and neither
// does a link into an unknown shell folder (it would land in the current
// folder). The link's path, or none.
std::optional<VN::WString> LinkPathOf(const DataNode& node, const VN::WString& folder) {
    auto name = GetSettingText(node, "n");
    if (!name || !GetSettingText(node, "f") || folder.empty()) return std::nullopt;
    return CombinePath(folder, *name);
}

void MakeShortcutOfNode(const DataNode& node, const VN::WString& folder) {
    auto link = LinkPathOf(node, folder);
    const VN::WString& installFolder = GetSetupState().installFolder;
    if (!link || installFolder.empty()) return;
    MakeShortcut(JoinPath(installFolder, *GetSettingText(node, "f")), TextOr(node, "d"), *link);
}

uint32_t DesktopFolderId(bool userOnly) { return userOnly ? kUserDesktop : kCommonDesktop; }
uint32_t ProgramsFolderId(bool userOnly) { return userOnly ? kUserPrograms : kCommonPrograms; }

// The Start-menu walk: a folder is visited before its own shortcuts, its
// shortcuts before its subfolders; the Start-menu folder itself (no
// `folder`) is not visited. The installation and the removal scope walk
// alike; one walk through function pointers is compiled once, where a
// template over their lambdas was compiled for each.
struct ShortcutWalk {
    const VN::WString& programs;
    void (*onFolder)(const ShortcutWalk& walk, const VN::WString& folder);
    void (*onShortcut)(const ShortcutWalk& walk, const DataNode& shortcut, const VN::WString& folder);
    RemovalScope* scope;  // what the removal scope's walk adds to; null for the installation
};

void WalkShortcutFolder(const ShortcutWalk& walk, const DataNode& node, const VN::WString* folder) {
    if (folder) walk.onFolder(walk, *folder);
    const VN::WString& working = folder ? *folder : walk.programs;
    if (working.empty()) return;
    for (uint32_t i = 0;; ++i) {
        const DataNode* shortcut = node.FindChild("s" + VN::DecimalString(i));
        if (!shortcut) break;
        walk.onShortcut(walk, *shortcut, working);
    }
    for (uint32_t i = 0;; ++i) {
        const DataNode* child = node.FindChild("d" + VN::DecimalString(i));
        if (!child) break;
        if (auto name = GetSettingText(*child, "n")) {
            VN::WString subfolder = CombinePath(working, *name);
            WalkShortcutFolder(walk, *child, &subfolder);
        }
    }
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
    MakeShortcutOfNode(node_, platform::GetShellFolder(DesktopFolderId(GetSetupState().userOnly)));
}

CProgramsComponent::CProgramsComponent(const DataNode& node)
    : CComponent("CP", false, false, 0),
      node_(node),
      programsFolder_(platform::GetShellFolder(ProgramsFolderId(GetSetupState().userOnly))) {}

// Each folder is recorded and made before its shortcuts.
void CProgramsComponent::Install() {
    ShortcutWalk walk{
        programsFolder_, [](const ShortcutWalk&, const VN::WString& folder) { MakeRecordedFolder(folder); },
        [](const ShortcutWalk&, const DataNode& shortcut, const VN::WString& folder) {
            MakeShortcutOfNode(shortcut, folder);
        },
        nullptr};
    WalkShortcutFolder(walk, node_, nullptr);
}

void AddShortcutPaths(const DataNode& settings, bool userOnly, RemovalScope& scope) {
    if (const DataNode* cds = settings.FindChild("cds")) {
        VN::WString desktop = platform::GetShellFolder(DesktopFolderId(userOnly));
        if (auto link = LinkPathOf(*cds, desktop)) scope.AddPath(desktop, *link);
    }
    if (const DataNode* cp = settings.FindChild("cp")) {
        VN::WString programs = platform::GetShellFolder(ProgramsFolderId(userOnly));
        ShortcutWalk walk{
            programs,
            [](const ShortcutWalk& walk, const VN::WString& folder) { walk.scope->AddPath(walk.programs, folder); },
            [](const ShortcutWalk& walk, const DataNode& shortcut, const VN::WString& folder) {
                if (auto link = LinkPathOf(shortcut, folder)) walk.scope->AddPath(walk.programs, *link);
            },
            &scope};
        WalkShortcutFolder(walk, *cp, nullptr);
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
