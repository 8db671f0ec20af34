// driver_windows.h -- what the test driver reads from and does to another process's windows
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <regex>
#include <string>
#include <vector>

namespace Driver {

struct WindowQuery {
    std::wstring className;   // exact; empty: any
    std::wstring title;       // exact; empty: any
    bool hasTitlePattern = false;  // false: any title
    std::wregex titlePattern;      // searched in the title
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

// Visible top-level windows matching the query, in z-order.
std::vector<HWND> FindTopLevel(const WindowQuery& query);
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

// Memory in another process, freed with the object.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size)
        : process_(process), data_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (data_) VirtualFreeEx(process_, data_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void* Data() const { return data_; }

private:
    HANDLE process_;
    void* data_;
};

// One row of a list control.
struct ItemInfo {
    std::wstring text;
    bool selected = false;
    // A tree item's check box: "checked", "unchecked", "checked-greyed",
    // "unchecked-greyed"; empty for items that show none. Read from the
    // state image (1 unchecked, 2 checked, as TVS_CHECKBOXES keeps them)
    // or, without one, from the item's image in the order unchecked,
    // checked, unchecked greyed, checked greyed: check-box pictures drawn
    // as item images.
    std::wstring check;
};

// List views and tree views keep their items in their own process: these
// read them through memory allocated there. A tree is read depth first;
// `handles` gets each item's handle in the same order. False when the
// process cannot be opened.
bool ListViewItems(HWND list, std::vector<ItemInfo>& items);
bool TreeViewItems(HWND tree, std::vector<ItemInfo>& items, std::vector<HTREEITEM>* handles = nullptr);
// The rectangle of an item's label in the tree's client area.
bool TreeItemLabelRect(HWND tree, HTREEITEM item, RECT& rect);

// Real mouse input at a point of the screen, through the input queue, as a
// user's hand would give it: the target reads the cursor position itself.
void MoveMouse(POINT screen);
void ClickMouse(POINT screen);

}  // namespace Driver
