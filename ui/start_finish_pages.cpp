// start_finish_pages.cpp -- the first and the last page of the wizard, with the welcome artwork
#include "ui/start_finish_pages.h"

#include "engine/setup_state.h"
#include "texts/skin.h"
#include "ui/resources/resource_ids.h"

namespace {

void Move(HWND control, const UI::Rect& r) {
    if (!control) return;
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int ClientHeight(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return client.bottom - client.top;
}

// Without the skin's font the title keeps the template's.
void SetTitleFont(HWND title) {
    if (HFONT font = FindSkinFont("welcome")) {
        SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

// The messages both pages answer alike; false for the others.
bool HandleWelcomeMessage(UINT msg, LRESULT& result) {
    switch (msg) {
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return SkinBackgroundResult(result);
    }
    return false;
}

}  // namespace

CBasePage* NewStartPage(const PageDefinition& page) { return new CStartPage(page); }

bool CStartPage::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            title_ = GetItem(IDC_WELCOME_TITLE);
            body_ = GetItem(IDC_WELCOME_BODY);
            picture_ = GetItem(IDC_WELCOME_PICTURE);
            SetTitleFont(title_);
            Layout();
            result = TRUE;
            return true;
        case WM_SIZE:
            Layout();
            return true;
        case WM_PAINT:
            PaintWelcomeArtwork();
            return true;
    }
    return HandleWelcomeMessage(msg, result);
}

void CStartPage::Layout() {
    WelcomeLayout layout = LayoutWelcomePage(ClientHeight(Handle()), false);
    Move(picture_, layout.picture);
    Move(title_, layout.title);
    Move(body_, layout.body);
}

CBasePage* NewFinishPage(const PageDefinition& page) { return new CFinishPage(page); }

bool CFinishPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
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
    }
    return HandleWelcomeMessage(msg, result);
}

void CFinishPage::Initialize() {
    title_ = GetItem(IDC_WELCOME_TITLE);
    body_ = GetItem(IDC_WELCOME_BODY);
    picture_ = GetItem(IDC_WELCOME_PICTURE);
    // After an uninstallation there is nothing to launch: the box stays
    // hidden and unchecked.
    if (!GetSetupState().uninstallMode) {
        launch_ = GetItem(IDC_LAUNCH);
        SendMessageW(launch_, BM_SETCHECK, BST_CHECKED, 0);
        ShowWindow(launch_, SW_SHOW);
    }
    SetTitleFont(title_);
    Layout();
}

void CFinishPage::Layout() {
    WelcomeLayout layout = LayoutWelcomePage(ClientHeight(Handle()), true);
    Move(picture_, layout.picture);
    Move(title_, layout.title);
    Move(body_, layout.body);
    Move(launch_, layout.launch);
}
