// header_dialog.cpp -- the band across the top of the wizard that names the current step
#include "ui/header_dialog.h"

#include "ui/base_page.h"
#include "ui/resources/resource_ids.h"
#include "ui/window/window_helpers.h"

CHeaderDlg::CHeaderDlg() : CDialogWindow(IDD_HEADER) {}

void CHeaderDlg::SetTexts(const VN::WString& title, const VN::WString& description) {
    UI::SetWindowString(title_, title);
    UI::SetWindowString(description_, description);
}

bool CHeaderDlg::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            title_ = GetItem(IDC_HEADER_TITLE);
            description_ = GetItem(IDC_HEADER_DESC);
            SetSkinFont(title_, "header");
            result = TRUE;
            return true;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return SkinBackgroundResult(result);
    }
    return false;
}
