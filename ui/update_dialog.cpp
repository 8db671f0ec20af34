// update_dialog.cpp -- the small progress window of a silent update, which the user cannot close
#include "ui/update_dialog.h"

#include <commctrl.h>

#include "ui/base_page.h"
#include "ui/resources/resource_ids.h"

namespace {

// EndDialog belongs on the dialog's own thread, not the run's.
constexpr UINT kEndUpdate = WM_APP + 1;

}  // namespace

CUpdateDlg::CUpdateDlg() : CDialogWindow(IDD_UPDATE) {}

CUpdateDlg::~CUpdateDlg() { SetProgressReceiver(nullptr); }

bool CUpdateDlg::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case kEndUpdate:
            EndDialog(0);
            return true;
    }
    return false;
}

void CUpdateDlg::Initialize() {
    // The owner, the wizard frame, is hidden: the dialog goes to the middle
    // of its monitor's work area.
    CenterWindow();
    progress_ = GetItem(IDC_UPDATE_PROGRESS);
    ApplyControlTexts(Handle(), "DUP", true);
    StartRun(this);
}

void CUpdateDlg::SetRange(uint32_t total) {
    SetProgressRange(progress_, shown_, total);
}

// Posted, not sent: a send from the worker waits until the bar has repainted
// on the dialog's thread, which under Wine cost a third of the time of a
// 100 MB update. Posted positions keep their order, and the last one is
// shown long before the dialog ends 400 ms after it.
void CUpdateDlg::AddLine(const VN::WString&, bool step) {
    if (!step) return;
    if (shown_.Changes(uint32_t(steps_))) PostMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(steps_), 0);
    ++steps_;
}

void CUpdateDlg::End() { SendMessageW(Handle(), kEndUpdate, 0, 0); }
