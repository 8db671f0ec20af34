// installing_page.cpp -- the page on which the run works: a progress bar, a status line and every action
#include "ui/installing_page.h"

#include <commctrl.h>

#include "ui/resources/resource_ids.h"
#include "ui/window/window_helpers.h"

namespace {

// wParam: step (0 or 1); lParam: the line's text, a const VN::WString*.
constexpr UINT kAddLine = WM_APP + 1;

constexpr int kColumnWidth = 420;

}  // namespace

CBasePage* NewInstallingPage(const PageDefinition& page) { return new CInstallingPage(page); }

CInstallingPage::~CInstallingPage() { SetProgressReceiver(nullptr); }

bool CInstallingPage::OnShow() {
    StartRun(this);
    // the buttons are all disabled: the focus stays where it is
    return true;
}

bool CInstallingPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case kAddLine:
            AppendLine(*reinterpret_cast<const VN::WString*>(lParam), wParam != 0);
            return true;
    }
    return false;
}

void CInstallingPage::Initialize() {
    progress_ = GetItem(IDC_INSTALLING_PROGRESS);
    list_ = GetItem(IDC_INSTALLING_LIST);
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = kColumnWidth;
    column.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    status_ = GetItem(IDC_INSTALLING_STATUS);
}

void CInstallingPage::SetRange(uint32_t total) {
    SetProgressRange(progress_, shown_, total);
}

void CInstallingPage::AddLine(const VN::WString& text, bool step) {
    SendMessageW(Handle(), kAddLine, step ? 1 : 0, reinterpret_cast<LPARAM>(&text));
}

void CInstallingPage::End() { PressNext(); }

void CInstallingPage::AppendLine(const VN::WString& text, bool step) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)) + 1;
    item.pszText = const_cast<wchar_t*>(VN::WidePtr(text));
    LRESULT index = SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    if (shown_.Changes(uint32_t(steps_))) SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(steps_), 0);
    UI::SetWindowString(status_, text);
    if (step) ++steps_;
}
