// window_helpers.h -- small window operations shared by the dialogs and pages
#pragma once

#include <windows.h>

#include "tree/text_convert.h"
#include "ui/window/window_geometry.h"

namespace UI {

VN::WString GetWindowString(HWND window);
void SetWindowString(HWND window, const VN::WString& text);

// Centres a window on its owner, or on the work area of its monitor when it
// has no owner or the owner is hidden or minimised, and keeps it inside that
// work area. Moves it without activating it or changing its size.
void CenterWindow(HWND window);

void AddWindowStyle(HWND window, LONG_PTR style);

// Moves a dialog's focus to `control` the way the dialog manager does
// (WM_NEXTDLGCTL: default button and edit selection follow).
void FocusControl(HWND dialog, HWND control);

// Places a window at r in its parent's client area without activating it or
// changing its Z order; a null window is left alone.
void MoveWindowTo(HWND window, const Rect& r);

}  // namespace UI
