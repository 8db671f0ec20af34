// window_helpers.cpp -- small window operations shared by the dialogs and pages
#include "ui/window/window_helpers.h"

namespace UI {

namespace {

Rect ToRect(const RECT& r) {
    return Rect{static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

// Null tells CenterWindow to fall back to the monitor's work area.
HWND CentringReference(HWND window) {
    HWND owner = GetWindow(window, GW_OWNER);
    // a minimised window has WS_MINIMIZE, which is all IsIconic reads
    if (owner && (!IsWindowVisible(owner) || (GetWindowLongPtrW(owner, GWL_STYLE) & WS_MINIMIZE))) owner = nullptr;
    return owner;
}

}  // namespace

VN::WString GetWindowString(HWND window) {
    // what GetWindowTextLengthW sends, without importing it
    int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    if (length <= 0) return VN::WString();
    // One slot more than the text, because GetWindowTextW counts the terminating null in the size
    // it is given.
    VN::WString text(static_cast<size_t>(length) + 1, u'\0');
    int copied = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    // The reported length may exceed the real one, so the copied count decides: length 5 gives 6
    // slots, and 4 copied leaves 4. A failed copy gives an empty string.
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void SetWindowString(HWND window, const VN::WString& text) {
    SetWindowTextW(window, VN::WidePtr(text));
}

void CenterWindow(HWND window) {
    HWND reference = CentringReference(window);
    HMONITOR monitor = MonitorFromWindow(reference ? reference : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    // GetMonitorInfoW fails unless the size is set first.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return;

    RECT centring = info.rcWork;
    if (reference) GetWindowRect(reference, &centring);
    RECT own;
    GetWindowRect(window, &own);
    // With an owner spanning 100 to 500 and a window 200 wide, x is 300 - 100 = 200, then clamped
    // to the work area.
    Point p = CenteredPosition(ToRect(centring), ToRect(info.rcWork),
                               own.right - own.left, own.bottom - own.top);
    // SWP_NOSIZE makes the two -1 sizes ignored.
    SetWindowPos(window, nullptr, p.x, p.y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reads the style first so the bits already set survive.
void AddWindowStyle(HWND window, LONG_PTR style) {
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | style);
}

// TRUE marks wParam as a control handle; FALSE would make it a next/previous direction.
void FocusControl(HWND dialog, HWND control) {
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void MoveWindowTo(HWND window, const Rect& r) {
    if (!window) return;
    // SetWindowPos wants a size, not the far corner.
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace UI
