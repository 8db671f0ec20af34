// start_finish_pages.cpp -- the first and the last page of the wizard, with the welcome artwork
#include "ui/start_finish_pages.h"

#include "engine/setup_state.h"
#include "ui/resources/resource_ids.h"
#include "ui/window/window_helpers.h"

CBasePage* NewStartPage(const PageDefinition& page) { return new CStartPage(page); }

CBasePage* NewFinishPage(const PageDefinition& page) { return new CFinishPage(page); }

bool CStartPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_SIZE:
            Layout();
            return true;
        case WM_PAINT:
            PaintWelcomeArtwork();
            return true;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDC_LAUNCH || HIWORD(wParam) != BN_CLICKED || !launch_) return false;
            GetSetupState().launch = SendMessageW(launch_, BM_GETCHECK, 0, 0) == BST_CHECKED;
            result = 1;
            return true;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return SkinBackgroundResult(result);
    }
    return false;
}

void CStartPage::Initialize() {
    title_ = GetItem(IDC_WELCOME_TITLE);
    body_ = GetItem(IDC_WELCOME_BODY);
    picture_ = GetItem(IDC_WELCOME_PICTURE);
    // After an uninstallation there is nothing to launch: the box stays
    // hidden and unchecked.
    if (finishPage_ && !GetSetupState().uninstallMode) {
        launch_ = GetItem(IDC_LAUNCH);
        SendMessageW(launch_, BM_SETCHECK, BST_CHECKED, 0);
        ShowWindow(launch_, SW_SHOW);
    }
    SetSkinFont(title_, "welcome");
    Layout();
}

void CStartPage::Layout() {
    RECT client = {};
    GetClientRect(Handle(), &client);
    WelcomeLayout layout = LayoutWelcomePage(client.bottom - client.top, finishPage_);
    UI::MoveWindowTo(picture_, layout.picture);
    UI::MoveWindowTo(title_, layout.title);
    UI::MoveWindowTo(body_, layout.body);
    UI::MoveWindowTo(launch_, layout.launch);
}
