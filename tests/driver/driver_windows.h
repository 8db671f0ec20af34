// driver_windows.h -- what the test driver reads from and does to another process's windows
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Driver {

struct WindowQuery {
    std::wstring className;   // exact; empty: any
    std::wstring title;       // exact; empty: any
    std::wstring titleRegex;  // ECMAScript, searched in the title; empty: any
    DWORD pid = 0;            // 0: any
    HWND owner = nullptr;     // null: any
};

struct WindowInfo {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    std::wstring className;
    std::wstring text;
    int id = 0;
    bool enabled = false;
    bool visible = false;
    int checked = -1;  // -1: not a check box or radio button
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    RECT rect = {};  // in pixels of the top-level window's client area
};

// The text through WM_GETTEXT, which reaches controls that keep their own
// text (edit, combo box) where GetWindowTextW of another process does not.
std::wstring ReadText(HWND window);
WindowInfo Describe(HWND window);

// Visible top-level windows matching the query, in z-order. False and a
// message when the regular expression is invalid.
bool FindTopLevel(const WindowQuery& query, std::vector<HWND>& found, std::wstring& error);
std::vector<HWND> TopLevelWindows();
// Every descendant, parents before their children.
std::vector<HWND> Descendants(HWND window);
// The visible descendant with this id, else a hidden one, else null: pages
// that share a template share ids, and the one shown is the one meant.
HWND FindControl(HWND window, int id);

// A descendant of `window` of the class (empty: any) that has a direct
// child with this id: the visible one, else a hidden one, else null. Finds
// a page of a wizard by a control only that page has.
HWND FindChildWithControl(HWND window, const std::wstring& className, int id);

// The text of a message box: its first static that is not an icon.
std::wstring MessageText(HWND box);

std::vector<std::wstring> ComboItems(HWND combo, int& selected);
std::vector<std::wstring> ListBoxItems(HWND list, int& selected);

// The window that has the keyboard focus in the thread owning `window`.
HWND FocusOf(HWND window);

}  // namespace Driver
