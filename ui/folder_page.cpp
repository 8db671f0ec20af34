// folder_page.cpp -- the folder to install into: typed or picked, checked, with the space it needs and has
#include "ui/folder_page.h"

#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/text_lookup.h"
#include "ui/components_page.h"
#include "ui/folder_picker.h"
#include "ui/format_size.h"
#include "ui/resources/resource_ids.h"

namespace {

// The drive of a folder that need not exist yet, asked of the nearest
// element of its path that does. A drive without a medium answers as
// missing instead of asking the user to insert one.
FolderSpace QueryFolderSpace(const VN::WString& folder) {
    FolderSpace space;
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
    for (VN::WString path = folder; !path.empty(); path = ParentFolder(path)) {
        DWORD attributes = GetFileAttributesW(VN::WidePtr(path));
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        space.found = true;
        space.isFile = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        ULARGE_INTEGER available = {};
        if (!space.isFile && GetDiskFreeSpaceExW(VN::WidePtr(path), &available, nullptr, nullptr))
            space.freeBytes = available.QuadPart;
        break;
    }
    SetThreadErrorMode(previousMode, nullptr);
    return space;
}

// The picker opens at the nearest folder of the path that exists.
VN::WString ExistingPart(const VN::WString& folder) {
    for (VN::WString path = folder; !path.empty(); path = ParentFolder(path)) {
        DWORD attributes = GetFileAttributesW(VN::WidePtr(path));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return VN::WString();
}

}  // namespace

CBasePage* NewFolderPage(const PageDefinition& page) { return new CFolderPage(page); }

bool CFolderPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_FOLDER_PATH && HIWORD(wParam) == EN_CHANGE) {
                Check();
                return true;
            }
            if (LOWORD(wParam) == IDC_FOLDER_BROWSE && HIWORD(wParam) == BN_CLICKED) {
                Browse();
                return true;
            }
            return false;
    }
    return false;
}

void CFolderPage::Initialize() {
    const SetupState& state = GetSetupState();
    room_ = RoomForFiles(state.settings.FindChild("files"), state.utf8FileNames);
    // the edit box's change notification checks it
    SetItemText(IDC_FOLDER_PATH, GetSetupState().installFolder);
}

// The components chosen after this page may have changed the space needed
// when the user comes back.
bool CFolderPage::OnShow() {
    Check();
    return CBasePage::OnShow();
}

// Enter in the edit box presses Next even while it is greyed.
bool CFolderPage::CanLeave() {
    if (!Check()) return false;
    SetInstallFolder(folder_);
    return true;
}

void CFolderPage::Browse() {
    VN::WString picked;
    VN::WString start = ExistingPart(folder_);
    if (!PickFolder(GetParent(Handle()), GetText("tDirPick"), start, &picked)) return;
    SetItemText(IDC_FOLDER_PATH, FolderForPick(picked, GetSetupState().defaultFolderName));
}

bool CFolderPage::Check() {
    uint64_t required = SelectedSize(GetSetupState().components);
    FolderProblem problem = CheckFolderPath(GetItemText(IDC_FOLDER_PATH), room_, &folder_);
    FolderSpace space;
    if (problem == FolderProblem::None) {
        space = QueryFolderSpace(folder_);
        problem = CheckFolderSpace(space, required);
    }
    SetItemText(IDC_FOLDER_REQUIRED, SpaceText("tSpaceR", required));
    bool spaceKnown = space.found && !space.isFile;
    SetItemText(IDC_FOLDER_AVAILABLE, spaceKnown ? SpaceText("tSpaceA", space.freeBytes) : GetText("tSpaceA"));
    bool fits = problem == FolderProblem::None;
    SetItemText(IDC_FOLDER_PROBLEM, fits ? VN::WString() : GetSectionText("tDirBad", FolderProblemEntry(problem)));
    EnableNext(fits);
    return fits;
}
