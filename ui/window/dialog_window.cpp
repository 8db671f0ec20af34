// dialog_window.cpp -- the base of every dialog and page: created from a template, bound to one object
#include "ui/window/dialog_window.h"

#include "ui/window/window_helpers.h"
#include "ui/window/window_module.h"

namespace {

// Messages whose result is the dialog procedure's return value itself
// rather than DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT msg) {
    switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return true;
        default:
            return false;
    }
}

}  // namespace

CDialogWindow::~CDialogWindow() {
    // A window outliving its object would call into freed memory: unbind
    // first, so its last messages find no object.
    if (hwnd_) {
        HWND window = hwnd_;
        SetWindowLongPtrW(window, DWLP_USER, 0);
        hwnd_ = nullptr;
        ::DestroyWindow(window);
    }
}

INT_PTR CDialogWindow::DoModal(HWND owner, LPARAM param) {
    if (hwnd_) return -1;
    initParam_ = param;
    return DialogBoxParamW(WindowModule().Instance(), MAKEINTRESOURCEW(templateId_), owner,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CDialogWindow::Create(HWND ownerOrParent, LPARAM param) {
    if (hwnd_) return nullptr;
    initParam_ = param;
    HWND window = CreateDialogParamW(WindowModule().Instance(), MAKEINTRESOURCEW(templateId_),
                                     ownerOrParent, DialogProc, reinterpret_cast<LPARAM>(this));
    // Wine hands back the handle of a dialog that destroyed itself while it
    // initialised; Windows reports no window, and callers rely on that.
    return window && IsWindow(window) ? window : nullptr;
}

bool CDialogWindow::EndDialog(INT_PTR result) {
    return hwnd_ && ::EndDialog(hwnd_, result);
}

bool CDialogWindow::DestroyWindow() {
    return hwnd_ && ::DestroyWindow(hwnd_);
}

HWND CDialogWindow::GetItem(int id) const {
    return GetDlgItem(hwnd_, id);
}

void CDialogWindow::SetItemText(int id, const VN::WString& text) {
    UI::SetWindowString(GetItem(id), text);
}

VN::WString CDialogWindow::GetItemText(int id) const {
    return UI::GetWindowString(GetItem(id));
}

void CDialogWindow::SetCaption(const VN::WString& text) {
    UI::SetWindowString(hwnd_, text);
}

void CDialogWindow::CenterWindow() {
    UI::CenterWindow(hwnd_);
}

bool CDialogWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

INT_PTR CALLBACK CDialogWindow::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CDialogWindow* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogWindow*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
        lParam = self->initParam_;
    } else {
        self = reinterpret_cast<CDialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // Messages before WM_INITDIALOG (WM_SETFONT) and after unbinding.
    if (!self) return FALSE;

    // A handler may destroy the window, and with it the object, so only the
    // locals are used once it has run.
    LRESULT result = 0;
    bool handled = self->HandleMessage(msg, wParam, lParam, result);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        self->OnFinalMessage();
    }
    if (!handled) {
        // The usual focus on the first tab stop for a dialog that does not
        // initialise itself.
        return msg == WM_INITDIALOG ? TRUE : FALSE;
    }
    if (ReturnsResultDirectly(msg)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}
