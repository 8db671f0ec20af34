// driver_windows.cpp -- what the test driver reads from and does to another process's windows
#include "tests/driver/driver_windows.h"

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

bool Matches(HWND window, const WindowQuery& query, const std::wregex* titlePattern) {
    if (!IsWindowVisible(window)) return false;
    if (query.owner && GetWindow(window, GW_OWNER) != query.owner) return false;
    if (query.pid) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid != query.pid) return false;
    }
    if (!query.className.empty() && ClassOf(window) != query.className) return false;
    if (query.title.empty() && !titlePattern) return true;
    std::wstring title = ReadText(window);
    if (!query.title.empty() && title != query.title) return false;
    return !titlePattern || std::regex_search(title, *titlePattern);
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

bool FindTopLevel(const WindowQuery& query, std::vector<HWND>& found, std::wstring& error) {
    std::wregex pattern;
    if (!query.titleRegex.empty()) {
        // The driver is a test tool: exceptions stay inside this function.
        try {
            pattern.assign(query.titleRegex, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            error = L"invalid title pattern: " + query.titleRegex;
            return false;
        }
    }
    found.clear();
    for (HWND window : TopLevelWindows()) {
        if (Matches(window, query, query.titleRegex.empty() ? nullptr : &pattern)) found.push_back(window);
    }
    return true;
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

}  // namespace Driver
