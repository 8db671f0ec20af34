// update_dialog.h -- the small progress window of a silent update, which the user cannot close
#pragma once

#include "engine/install_run.h"
#include "ui/progress_steps.h"
#include "ui/window/dialog_window.h"

// Run modally by the hidden wizard frame in update mode. It starts the
// installation run when it opens, moves its bar on the run's step lines
// (it shows no text) and is closed by the run's end. No command is
// handled, so Escape, Enter and Alt+F4 change nothing.
class CUpdateDlg : public CDialogWindow, public CProgressReceiver {
public:
    CUpdateDlg();
    ~CUpdateDlg() override;

    void SetRange(uint32_t total) override;
    void AddLine(const VN::WString& text, bool step) override;
    void End() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();

    HWND progress_ = nullptr;
    int steps_ = 0;  // the next position of the bar
    ProgressSteps shown_;
};
