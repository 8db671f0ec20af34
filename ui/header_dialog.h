// header_dialog.h -- the band across the top of the wizard that names the current step
#pragma once

#include "ui/window/dialog_window.h"

// A bold title line and a description on the skin's white background, with
// the setup's icon at the right. The frame sizes, shows and hides it.
class CHeaderDlg : public CDialogWindow {
public:
    CHeaderDlg();

    void SetTexts(const VN::WString& title, const VN::WString& description);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND title_ = nullptr;
    HWND description_ = nullptr;
};
