// main_dialog.cpp -- the wizard frame: header panel, pages, Back/Next/Cancel, the exit code
#include "ui/main_dialog.h"

#include <objbase.h>
#include <shellapi.h>

#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/text_lookup.h"
#include "ui/page_table.h"
#include "ui/resources/resource_ids.h"
#include "ui/update_dialog.h"
#include "ui/window/window_helpers.h"
#include "ui/window/window_module.h"

namespace {

void ShowEnabled(HWND window, bool shown) {
    ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(window, shown);
}

}  // namespace

CMainDlg::CMainDlg() : CDialogWindow(IDD_WIZARD) {}

CMainDlg::~CMainDlg() {
    // Through WM_DESTROY while still bound, so the filter is removed and the
    // pages go before their parent.
    DestroyWindow();
}

bool CMainDlg::PreTranslateMessage(MSG* msg) {
    return Handle() && IsDialogMessageW(Handle(), msg);
}

bool CMainDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_DESTROY:
            TearDown();
            return true;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: OnNext(); return true;
                case IDCANCEL: OnCancel(); return true;
                case IDC_BACK: Step(-1); return true;
            }
            return false;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(Handle(), &paint);
            EndPaint(Handle(), &paint);
            return true;
        }
    }
    return false;
}

void CMainDlg::Initialize() {
    CenterWindow();
    SetIcons();
    if (CMessageLoop* loop = WindowModule().GetMessageLoop()) loop->AddMessageFilter(this);
    const SetupState& state = GetSetupState();
    if (state.updateMode) {
        // An update shows no pages; the hidden frame only owns the update
        // dialog, and ends the run as soon as it is over.
        CUpdateDlg update;
        update.DoModal(Handle());
        DestroyWindow();
        PostQuitMessage(0);
        return;
    }
    SetCaption(GetText(state.uninstallMode ? "titleU" : "title"));
    CreatePages();
    header_.Create(Handle());
    headerSeparator_ = GetItem(IDC_HEADER_SEPARATOR);
    buttonSeparator_ = GetItem(IDC_BUTTON_SEPARATOR);
    UI::AddWindowStyle(headerSeparator_, SS_ETCHEDHORZ);
    UI::AddWindowStyle(buttonSeparator_, SS_ETCHEDHORZ);
    LayoutChildren();
    for (size_t i = 0; i < pageCount_; ++i) pages_[i]->LoadTexts();
    ShowPage(0);
}

void CMainDlg::SetIcons() {
    // ICON_SMALL is 0, ICON_BIG 1; the metrics of a size lie one apart
    static_assert(SM_CYICON == SM_CXICON + 1 && SM_CYSMICON == SM_CXSMICON + 1, "width, then height");
    static constexpr int kWidthMetric[] = {SM_CXSMICON, SM_CXICON};
    HINSTANCE instance = WindowModule().Instance();
    for (int kind = ICON_BIG; kind >= ICON_SMALL; --kind) {
        int width = GetSystemMetrics(kWidthMetric[kind]);
        int height = GetSystemMetrics(kWidthMetric[kind] + 1);
        HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, width, height, LR_DEFAULTCOLOR);
        SendMessageW(Handle(), WM_SETICON, WPARAM(kind), reinterpret_cast<LPARAM>(icon));
    }
}

void CMainDlg::CreatePages() {
    WizardPages sequence = PagesOf(WizardRun{GetSetupState().uninstallMode, OffersFolderChoice()});
    for (size_t i = 0; i < sequence.count; ++i) AddPage(*sequence.rows[i]);
}

// A page whose window cannot be created keeps its place; showing it then
// shows nothing.
void CMainDlg::AddPage(const PageDefinition& definition) {
    std::unique_ptr<CBasePage> page(definition.create(definition));
    page->SetIndex(static_cast<int>(pageCount_));
    page->Create(Handle());
    pages_[pageCount_++] = std::move(page);
}

void CMainDlg::LayoutChildren() {
    RECT client = {};
    GetClientRect(Handle(), &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    FrameLayout layout = LayoutFrame(width, height);
    UI::MoveWindowTo(header_.Handle(), layout.header);
    UI::MoveWindowTo(headerSeparator_, layout.headerSeparator);
    for (size_t i = 0; i < pageCount_; ++i) {
        CBasePage* page = pages_[i].get();
        if (!page->Framed()) {
            UI::MoveWindowTo(page->Handle(), layout.fullPage);
            continue;
        }
        RECT own = {};
        GetClientRect(page->Handle(), &own);
        UI::Point at = FramedPagePosition(width, height, own.right - own.left, own.bottom - own.top);
        SetWindowPos(page->Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UI::MoveWindowTo(buttonSeparator_, layout.buttonSeparator);
}

void CMainDlg::ShowPage(size_t index) {
    if (index >= pageCount_) return;
    CBasePage* previous = current_;
    current_ = pages_[index].get();
    ShowEnabled(current_->Handle(), true);
    ShowWindow(header_.Handle(), current_->Framed() ? SW_SHOW : SW_HIDE);
    ShowWindow(headerSeparator_, current_->Framed() ? SW_SHOW : SW_HIDE);
    ApplyButton(IDOK, current_->Next());
    ApplyButton(IDC_BACK, current_->Back());
    ApplyButton(IDCANCEL, current_->Cancel());
    UpdateHeader();
    if (previous && previous != current_) ShowEnabled(previous->Handle(), false);
    if (current_->OnShow()) return;
    // While the frame is still hidden no button counts as visible: the focus
    // lands on Cancel and the dialog manager moves it on when it shows.
    HWND next = GetItem(IDOK);
    HWND target = IsWindowVisible(next) ? next : GetItem(IDCANCEL);
    UI::FocusControl(Handle(), target);
}

void CMainDlg::ApplyButton(int id, const ButtonState& state) {
    HWND button = GetItem(id);
    UI::SetWindowString(button, GetTextById(state.textKey));
    EnableWindow(button, state.enabled);
    ShowWindow(button, state.shown ? SW_SHOW : SW_HIDE);
}

void CMainDlg::UpdateHeader() {
    if (current_) header_.SetTexts(current_->HeaderText(), current_->HeaderDescription());
}

bool CMainDlg::OnLastPage() const {
    return current_ && static_cast<size_t>(current_->Index()) + 1 == pageCount_;
}

// The one way between pages. Forward the page is asked first; back it is
// not, and the Back button's state is not consulted: the command alone
// decides.
void CMainDlg::Step(int delta) {
    if (!current_) return;
    int target = current_->Index() + delta;
    if (target < 0 || static_cast<size_t>(target) >= pageCount_) return;
    if (delta > 0 && !current_->CanLeave()) return;
    ShowPage(static_cast<size_t>(target));
}

void CMainDlg::OnNext() {
    const SetupState& state = GetSetupState();
    FrameDecision decision = DecideNext(FrameState{state.updateMode, state.uninstallMode, state.running, OnLastPage()});
    switch (decision.next) {
        case NextAction::Ignore:
            return;
        case NextAction::GoNext:
            Step(+1);
            return;
        case NextAction::Close:
            if (decision.openUninstallPage) OpenExitPage(true);
            CloseWizard(decision.exitCode);
            return;
    }
}

void CMainDlg::OnCancel() {
    // Escape and the close button arrive as IDCANCEL too. The installing
    // page offers no Cancel: its run may have cleared its running flag and
    // still be about to report its end to this frame and its pages.
    if (current_ && !current_->Cancel().enabled) return;
    const SetupState& state = GetSetupState();
    FrameDecision decision =
        DecideCancel(FrameState{state.updateMode, state.uninstallMode, state.running, OnLastPage()});
    switch (decision.cancel) {
        case CancelAction::Ignore:
            return;
        case CancelAction::Ask:
            if (ShowTextMessage(Handle(), "msgCancel", "title", MB_ICONQUESTION | MB_YESNO) != IDYES) return;
            OpenExitPage(false);
            break;
        case CancelAction::Close:
            if (decision.openUninstallPage) OpenExitPage(true);
            break;
    }
    CloseWizard(decision.exitCode);
}

void CMainDlg::TearDown() {
    if (CMessageLoop* loop = WindowModule().GetMessageLoop()) loop->RemoveMessageFilter(this);
    current_ = nullptr;
    for (size_t i = 0; i < pageCount_; ++i) pages_[i]->DestroyWindow();
    for (size_t i = 0; i < pageCount_; ++i) pages_[i].reset();
    pageCount_ = 0;
    header_.DestroyWindow();
}

void CMainDlg::OpenExitPage(bool afterUninstall) {
    std::optional<VN::WString> url =
        GetSettingText(GetSetupState().settings, afterUninstall ? "url_uninst" : "url_cancel");
    if (!url) return;
    // The shell opens the browser better outside the thread's multithreaded
    // apartment.
    CoUninitialize();
    ShellExecuteW(nullptr, nullptr, VN::WidePtr(*url), nullptr, nullptr, SW_SHOWNORMAL);
}

void CMainDlg::CloseWizard(ExitCode code) {
    DestroyWindow();
    PostQuitMessage(int(code));
}
