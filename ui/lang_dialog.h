// lang_dialog.h -- the dialog in which the user picks the language of the setup
#pragma once

#include "ui/window/dialog_window.h"

// Lists the pack's languages by their own names and makes the selected one
// current at once, so the dialog's own texts follow the selection. Run it
// modally: IDOK when confirmed, IDCANCEL when cancelled or closed, -1 when
// it cannot be created.
class CLangDlg : public CDialogWindow {
public:
    CLangDlg();

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    int PreselectedIndex() const;
    void ApplySelection();

    HWND list_ = nullptr;
};
