// base_page.cpp -- the base of the wizard pages: key, header texts, button states, control captions
#include "ui/base_page.h"

#include <commctrl.h>

#include <string>

#include "engine/setup_state.h"
#include "texts/skin.h"
#include "texts/text_lookup.h"
#include "ui/window/window_helpers.h"

// Gives wizard pages their shared behaviour: texts looked up by key, skin drawing, and control of
// the frame's IDOK button. LoadTexts takes one key from TextKey, which depends on the uninstall
// mode, and uses it for the header, the description and the captions of the child controls.
// EnableNext records the button state in next_ even while the page is hidden. Pages reach the
// frame as the parent of their own window.
void ApplyControlTexts(HWND window, std::string_view key, bool setCaption) {
    if (setCaption) UI::SetWindowString(window, GetText(key));
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id == 0) continue;
        VN::WString text = GetSectionText(key, VN::DecimalString(uint32_t(id)));
        // A control with no text under its id keeps the caption it already has.
        if (!text.empty()) UI::SetWindowString(child, text);
    }
}

bool SkinBackgroundResult(LRESULT& result) {
    HBRUSH brush = GetSkinBrush();
    // Without a skin brush, result is left untouched and false tells the caller so.
    if (!brush) return false;
    result = reinterpret_cast<LRESULT>(brush);
    return true;
}

void SetSkinFont(HWND title, std::string_view name) {
    if (HFONT font = FindSkinFont(name)) SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SetProgressRange(HWND bar, ProgressSteps& shown, uint32_t total) {
    SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
    RECT client = {};
    GetClientRect(bar, &client);
    // The bar's width in pixels goes to shown along with the total, so both must be set again
    // together.
    shown.Reset(total, uint32_t(client.right - client.left));
}

CBasePage::CBasePage(const PageDefinition& page)
    : CDialogWindow(page.templateId), page_(page), next_(page.next) {}

VN::String CBasePage::TextKey() const {
    return PageTextKey(page_.key, GetSetupState().uninstallMode);
}

void CBasePage::LoadTexts() {
    VN::String key = TextKey();
    headerText_ = GetText(key);
    headerDescription_ = GetDesc(key);
    ApplyControlTexts(Handle(), key, false);
}

bool CBasePage::OnShow() {
    // False reports that no focus was set here.
    if (page_.focusControl == 0) return false;
    UI::FocusControl(Handle(), GetItem(page_.focusControl));
    return true;
}

void CBasePage::EnableNext(bool enabled) {
    next_.enabled = enabled;
    // Only the current page is visible; the frame applies the state of the
    // others when it shows them.
    if (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VISIBLE)
        EnableWindow(GetDlgItem(GetParent(Handle()), IDOK), enabled);
}

void CBasePage::PressNext() {
    // The command goes straight to the frame, without a click on the button itself.
    SendMessageW(GetParent(Handle()), WM_COMMAND, IDOK, 0);
}

void CBasePage::PaintWelcomeArtwork() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    DrawSkinImage(FindSkinImage("bg"), dc, 0, 41);
    // Drawn after the background, so the header wins wherever the two overlap.
    DrawSkinImage(FindSkinImage("header"), dc, 0, 0);
    EndPaint(Handle(), &paint);
}
