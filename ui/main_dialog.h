// main_dialog.h -- the wizard frame: header panel, pages, Back/Next/Cancel, the exit code
#pragma once

#include <memory>

#include "ui/base_page.h"
#include "ui/header_dialog.h"
#include "ui/page_table.h"
#include "ui/window/dialog_window.h"
#include "ui/window/message_loop.h"

// The one top-level window of an installation or uninstallation. Create it
// modeless and without owner; it registers itself with the thread's message
// loop for the dialog keys and ends the loop with the exit code when it
// closes: 1 for OK on its last page, 2 for Cancel (Finish and Close too).
class CMainDlg : public CDialogWindow, public CMessageFilter {
public:
    CMainDlg();
    ~CMainDlg() override;

    bool PreTranslateMessage(MSG* msg) override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void SetIcons();
    void CreatePages();
    void AddPage(const PageDefinition& definition);
    void LayoutChildren();
    void ShowPage(size_t index);
    void ApplyButton(int id, const ButtonState& state);
    void UpdateHeader();
    void Step(int delta);
    void OnNext();
    void OnCancel();
    void TearDown();
    void OpenExitPage(bool afterUninstall);
    void CloseWizard(ExitCode code);
    bool OnLastPage() const;

    // A wizard has at most kMaxWizardPages: a fixed array instantiates no
    // vector growth.
    std::unique_ptr<CBasePage> pages_[kMaxWizardPages];
    size_t pageCount_ = 0;
    CBasePage* current_ = nullptr;
    // a member, not allocated: its window lives from Initialize to TearDown
    CHeaderDlg header_;
    HWND headerSeparator_ = nullptr;
    HWND buttonSeparator_ = nullptr;
};
