// driver_windows.cpp -- what the test driver reads from and does to another process's windows
#include "tests/driver/driver_windows.h"

#include <cstring>
#include <regex>

namespace Driver {

namespace {

const UINT kReplyTimeoutMs = 3000;

LRESULT SendWithTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, kReplyTimeoutMs, &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

int CheckState(HWND window, const std::wstring& className) {
    if (_wcsicmp(className.c_str(), L"Button") != 0) return -1;
    switch (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return static_cast<int>(SendWithTimeout(window, BM_GETCHECK, 0, 0));
        default:
            return -1;
    }
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

bool Matches(HWND window, const WindowQuery& query) {
    if (!IsWindowVisible(window)) return false;
    if (query.owner && GetWindow(window, GW_OWNER) != query.owner) return false;
    if (query.pid) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != query.pid) return false;
    }
    if (!query.className.empty() && ClassOf(window) != query.className) return false;
    if (query.title.empty() && !query.hasTitlePattern) return true;
    std::wstring title = ReadText(window);
    if (!query.title.empty() && title != query.title) return false;
    return !query.hasTitlePattern || std::regex_search(title, query.titlePattern);
}

std::vector<std::wstring> ReadItems(HWND control, UINT countMsg, UINT lengthMsg, UINT textMsg,
                                    UINT selectionMsg, int& selected) {
    std::vector<std::wstring> items;
    selected = static_cast<int>(SendWithTimeout(control, selectionMsg, 0, 0));
    LRESULT count = SendWithTimeout(control, countMsg, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendWithTimeout(control, lengthMsg, static_cast<WPARAM>(i), 0);
        std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
        LRESULT copied = SendWithTimeout(control, textMsg, static_cast<WPARAM>(i),
                                         reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
        items.push_back(text);
    }
    return items;
}

}  // namespace

std::wstring ReadText(HWND window) {
    LRESULT length = SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

WindowInfo Describe(HWND window) {
    WindowInfo info;
    info.hwnd = window;
    GetWindowThreadProcessId(window, &info.pid);
    info.className = ClassOf(window);
    // An icon or picture static holds a resource id, not text.
    LONG_PTR kind = GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK;
    bool picture = _wcsicmp(info.className.c_str(), L"Static") == 0 && (kind == SS_ICON || kind == SS_BITMAP);
    if (!picture) info.text = ReadText(window);
    info.id = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(window) : 0;
    info.enabled = IsWindowEnabled(window) != FALSE;
    info.visible = IsWindowVisible(window) != FALSE;
    info.checked = CheckState(window, info.className);
    info.style = GetWindowLongPtrW(window, GWL_STYLE);
    info.exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    GetWindowRect(window, &info.rect);
    MapWindowPoints(nullptr, GetAncestor(window, GA_ROOT), reinterpret_cast<POINT*>(&info.rect), 2);
    return info;
}

std::vector<HWND> FindTopLevel(const WindowQuery& query) {
    std::vector<HWND> found;
    for (HWND window : TopLevelWindows())
        if (Matches(window, query)) found.push_back(window);
    return found;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> list;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> list;
    EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
}

HWND FindControl(HWND window, int id) {
    HWND hidden = nullptr;
    for (HWND child : Descendants(window)) {
        if (GetDlgCtrlID(child) != id) continue;
        if (IsWindowVisible(child)) return child;
        if (!hidden) hidden = child;
    }
    return hidden;
}

HWND FindChildWithControl(HWND window, const std::wstring& className, int id) {
    HWND hidden = nullptr;
    for (HWND child : Descendants(window)) {
        if (!className.empty() && ClassOf(child) != className) continue;
        HWND control = GetDlgItem(child, id);
        if (!control || GetParent(control) != child) continue;
        if (IsWindowVisible(child)) return child;
        if (!hidden) hidden = child;
    }
    return hidden;
}

std::wstring MessageText(HWND box) {
    for (HWND child : Descendants(box)) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0) continue;
        LONG_PTR kind = GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK;
        if (kind == SS_ICON || kind == SS_BITMAP) continue;
        std::wstring text = ReadText(child);
        if (!text.empty()) return text;
    }
    return std::wstring();
}

std::vector<std::wstring> ComboItems(HWND combo, int& selected) {
    return ReadItems(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, selected);
}

std::vector<std::wstring> ListBoxItems(HWND list, int& selected) {
    return ReadItems(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, selected);
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
    return window;
}

namespace {

// The control's process, opened for reading and writing its memory.
class ControlProcess {
public:
    explicit ControlProcess(HWND control) {
        DWORD pid = 0;
        GetWindowThreadProcessId(control, &pid);
        handle_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    }
    ~ControlProcess() {
        if (handle_) CloseHandle(handle_);
    }
    ControlProcess(const ControlProcess&) = delete;
    ControlProcess& operator=(const ControlProcess&) = delete;
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

const int kTextChars = 1024;

// The text the remote buffer holds, up to its first null.
std::wstring ReadRemoteText(HANDLE process, void* buffer) {
    std::wstring text(kTextChars, L'\0');
    if (!ReadProcessMemory(process, buffer, text.data(), kTextChars * sizeof(wchar_t), nullptr)) return {};
    text.resize(wcsnlen(text.data(), kTextChars));
    return text;
}

std::wstring CheckOfTreeItem(const TVITEMW& item, bool hasPictures) {
    static const wchar_t* const kPictures[] = {L"unchecked", L"checked", L"unchecked-greyed", L"checked-greyed"};
    UINT stateImage = (item.state & TVIS_STATEIMAGEMASK) >> 12;
    if (stateImage == 1 || stateImage == 2) return kPictures[stateImage - 1];
    if (hasPictures && item.iImage >= 0 && item.iImage < 4) return kPictures[item.iImage];
    return std::wstring();
}

HTREEITEM NextTreeItem(HWND tree, UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendWithTimeout(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

void CollectTreeItems(HWND tree, HTREEITEM first, std::vector<HTREEITEM>& handles) {
    for (HTREEITEM item = first; item && item != reinterpret_cast<HTREEITEM>(-1);
         item = NextTreeItem(tree, TVGN_NEXT, item)) {
        handles.push_back(item);
        CollectTreeItems(tree, NextTreeItem(tree, TVGN_CHILD, item), handles);
    }
}

void SendMouse(POINT screen, DWORD buttons) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // absolute coordinates run from 0 to 65535 across the primary screen
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    SendInput(1, &input, sizeof(input));
}

}  // namespace

bool ListViewItems(HWND list, std::vector<ItemInfo>& items) {
    items.clear();
    ControlProcess process(list);
    if (!process.Handle()) return false;
    RemoteBuffer request(process.Handle(), sizeof(LVITEMW));
    RemoteBuffer text(process.Handle(), kTextChars * sizeof(wchar_t));
    if (!request.Data() || !text.Data()) return false;
    LRESULT count = SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = static_cast<wchar_t*>(text.Data());
        item.cchTextMax = kTextChars;
        if (!WriteProcessMemory(process.Handle(), request.Data(), &item, sizeof(item), nullptr)) return false;
        SendWithTimeout(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(request.Data()));
        ItemInfo info;
        info.text = ReadRemoteText(process.Handle(), text.Data());
        info.selected = SendWithTimeout(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) != 0;
        items.push_back(info);
    }
    return true;
}

bool TreeViewItems(HWND tree, std::vector<ItemInfo>& items, std::vector<HTREEITEM>* handles) {
    items.clear();
    ControlProcess process(tree);
    if (!process.Handle()) return false;
    RemoteBuffer request(process.Handle(), sizeof(TVITEMW));
    RemoteBuffer text(process.Handle(), kTextChars * sizeof(wchar_t));
    if (!request.Data() || !text.Data()) return false;
    std::vector<HTREEITEM> order;
    CollectTreeItems(tree, NextTreeItem(tree, TVGN_ROOT, nullptr), order);
    HTREEITEM caret = NextTreeItem(tree, TVGN_CARET, nullptr);
    bool hasPictures = SendWithTimeout(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0) != 0;
    for (HTREEITEM handle : order) {
        TVITEMW item = {};
        item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
        item.hItem = handle;
        item.stateMask = TVIS_STATEIMAGEMASK;
        item.pszText = static_cast<wchar_t*>(text.Data());
        item.cchTextMax = kTextChars;
        if (!WriteProcessMemory(process.Handle(), request.Data(), &item, sizeof(item), nullptr) ||
            !SendWithTimeout(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(request.Data())) ||
            !ReadProcessMemory(process.Handle(), request.Data(), &item, sizeof(item), nullptr))
            return false;
        ItemInfo info;
        info.text = ReadRemoteText(process.Handle(), text.Data());
        info.selected = handle == caret;
        info.check = CheckOfTreeItem(item, hasPictures);
        items.push_back(info);
    }
    if (handles) *handles = order;
    return true;
}

bool TreeItemLabelRect(HWND tree, HTREEITEM item, RECT& rect) {
    ControlProcess process(tree);
    if (!process.Handle()) return false;
    RemoteBuffer remote(process.Handle(), sizeof(RECT));
    // the request carries the item's handle in the rectangle's place
    RECT request = {};
    std::memcpy(&request, &item, sizeof(item));
    return remote.Data() && WriteProcessMemory(process.Handle(), remote.Data(), &request, sizeof(request), nullptr) &&
           SendWithTimeout(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote.Data())) > 0 &&
           ReadProcessMemory(process.Handle(), remote.Data(), &rect, sizeof(rect), nullptr);
}

void MoveMouse(POINT screen) { SendMouse(screen, 0); }

void ClickMouse(POINT screen) {
    SendMouse(screen, 0);
    // a hand rests a moment before it presses: the target sees the move
    // (and its hover) before the button
    Sleep(100);
    SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
    SendMouse(screen, MOUSEEVENTF_LEFTUP);
}

}  // namespace Driver
