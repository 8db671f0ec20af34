// components.h -- the installable parts of an application: its main files and its shortcuts
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_platform.h"
#include "tree/data_tree.h"

struct SetupState;
class RemovalScope;

// One installable component. Created selected; the components page changes
// the selection of the optional ones, the installation run installs the
// selected ones in list order.
class CComponent {
public:
    CComponent(const char* nameKey, bool required, bool listed, uint32_t size);
    virtual ~CComponent();
    CComponent(const CComponent&) = delete;
    CComponent& operator=(const CComponent&) = delete;

    virtual void Install();

    // The "text" of the name key in the current language.
    VN::WString GetName() const;
    // Its "desc", or the name when the language has no description.
    VN::WString GetDescription() const;
    bool IsRequired() const { return required_; }
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected) { selected_ = selected; }
    bool IsListed() const { return listed_; }
    uint32_t GetSize() const { return size_; }

private:
    VN::String nameKey_;
    bool required_;
    bool selected_ = true;
    bool listed_;
    uint32_t size_;
};

// The application's files: always installed (the run extracts them itself),
// sized by the settings' "fsize".
class CMainComponent : public CComponent {
public:
    CMainComponent();
};

// The desktop shortcut of the settings node "cds".
class CDesctopShortcutComponent : public CComponent {
public:
    explicit CDesctopShortcutComponent(const DataNode& node);
    void Install() override;

private:
    DataNode node_;
};

// The shortcuts in the Start-menu folder ("cp"): never listed, so always
// installed. The Start-menu folder is fixed at creation by the user-only flag.
class CProgramsComponent : public CComponent {
public:
    explicit CProgramsComponent(const DataNode& node);
    void Install() override;
    const VN::WString& ProgramsFolder() const { return programsFolder_; }

private:
    DataNode node_;
    VN::WString programsFolder_;
};

using ComponentList = std::vector<std::unique_ptr<CComponent>>;

// The components a normal installation offers: the main files, the desktop
// shortcut when the settings have "cds", the Start-menu shortcuts when they
// have "cp", in this order. Replaces whatever the state held.
void CreateComponents(SetupState& state);
void DestroyComponents(SetupState& state);

// The links and Start-menu folders that the shortcut components of these
// settings make, computed as Install makes them, each added to the scope
// with the shell folder it lies in: what an uninstallation may remove
// outside the installation folder.
void AddShortcutPaths(const DataNode& settings, bool userOnly, RemovalScope& scope);

// Records the folder in the uninstall log, then creates it with its missing
// parents; true when it was created now.
bool MakeRecordedFolder(const VN::WString& folder);

// A shell link to `target` (made a full path) at `linkPath`, described by
// `description` unless that is empty. Recorded in the uninstall log whenever
// anything may have been written, even when saving failed.
platform::ShortcutStatus MakeShortcut(const VN::WString& target, const VN::WString& description,
                                      const VN::WString& linkPath);
