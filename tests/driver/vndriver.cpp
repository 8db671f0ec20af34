// vndriver.cpp -- drives another program's windows like a user, for GUI tests under Wine
//
//   vndriver COMMAND [ARGS...]     one command
//   vndriver --script FILE         every line of FILE; stops at the first error
//   vndriver -                     lines from stdin; after each command "ok" or
//                                  "error<TAB>why", so a harness can converse
//
// Output is one record per line, fields separated by tabs, the record kind
// first; tabs, line breaks and backslashes inside texts are escaped (\t \n
// \r \\). Text is UTF-8. Windows are named by handle (0x1a2b), by a name
// given with --as (@dialog), or not at all: the last window found.
//
// Commands:
//   wait-window [--class C] [--title T] [--title-regex R] [--pid N]
//               [--owner W] [--timeout S] [--as NAME]
//                                              -> window  HWND PID CLASS TITLE
//   wait-child [--window W] [--class C] --with-id N [--timeout S] [--as NAME]
//                                              -> window  HWND PID CLASS TITLE
//                (a visible descendant that has a control N: a wizard page)
//   find-child [--window W] [--class C] --with-id N [--as NAME]
//                (the same at once, a hidden one when none is visible)
//   list-windows [--pid N]                     -> window  HWND PID CLASS TITLE VISIBLE
//   list-controls [--window W]                 -> control HWND PARENT ID CLASS ENABLED VISIBLE CHECKED
//                                                         STYLE EXSTYLE X Y WIDTH HEIGHT TEXT
//   get-text [--window W] [--id N]             -> text    TEXT
//   message-text [--window W]                  -> text    TEXT   (message box)
//   items [--window W] --id N                  -> item    INDEX SELECTED TEXT [CHECK]
//                (combo box, list box, list view, tree view; a tree item's CHECK is its
//                 check box: checked unchecked checked-greyed unchecked-greyed)
//   expect-item [--window W] --id N [--index I] [--check CHECK] [--timeout S] REGEX
//                (an item, the one at I when given, -1 the last, whose text matches)
//   click-item [--window W] --id N [--on label|icon|right] INDEX
//                (a real mouse click on a tree item)
//   move-mouse [--window W] [--id N] --x X --y Y   (the real mouse, to X, Y of the client area)
//   expect-text [--window W] [--id N] [--timeout S] TEXT
//   expect-match [--window W] [--id N] [--timeout S] REGEX
//   expect-message [--window W] [--timeout S] TEXT    (the text of a message box)
//   expect-message-match [--window W] [--timeout S] REGEX
//   expect-state [--window W] [--id N] [--timeout S] STATE...
//                STATE: enabled disabled visible hidden checked unchecked
//   expect-focus [--window W] --id N [--timeout S]
//   expect-ink [--window W] [--id N] --y Y (some|none) [--timeout S]
//                (whether row Y of the client area shows more than its background)
//   expect-pixel [--window W] [--id N] --x X --y Y [not] RRGGBB [--timeout S]
//                (the screen's pixel at X, Y of the client area)
//   expect-selected [--window W] --id N [--timeout S] INDEX
//   click [--window W] --id N                  (posted BM_CLICK; fails on a disabled or hidden button)
//   command [--window W] --id N                (posted WM_COMMAND with id N, as a page or a
//                                               worker sends it; whatever the button's state)
//   select-combo [--window W] --id N INDEX     (CB_SETCURSEL, then CBN_SELCHANGE to the parent)
//   type [--window W] --id N TEXT              (into an edit box as the keyboard would: its text
//                                               selected, then one posted WM_CHAR per character,
//                                               so the typed text replaces it)
//   key [--window W] [--alt 1] VK              (to the focused control: ESCAPE RETURN TAB SPACE
//                                               UP DOWN LEFT RIGHT F4, or a number; --alt
//                                               sends it as a system key, with Alt held)
//   close [--window W]                         (the close button: SC_CLOSE)
//   wait-closed [--window W] [--timeout S]
//   expect-no-window [--class C] [--title T] [--title-regex R] [--timeout S]
//                (no such visible window appears within the timeout, default 3 s)
//   expect-style [--window W] [--id N] [--ex 1] [not] MASK   (style bits all set, or none)
//   expect-progress [--window W] --id N [--timeout S] (POS MAX | full)
//   pid [--window W] [--as NAME]               -> pid     PID
//                (with --as the process is held under NAME, so that its end and
//                 its exit code can still be read after its windows are gone)
//   wait-exit (PID | --process NAME) [--timeout S] [--code N]
//                                              -> exit    CODE
//                (with --code an error unless the process ended with N)
//   expect-image --process NAME REGEX          (the path of the process's executable)
//   run-watched [--as NAME] [--all 1] [--timeout S] [--code N] [--windows none|some]
//               [--title T] (PROGRAM [ARGS...] | --command-in KEY --value NAME)
//                                              -> command LINE   (with --command-in)
//                                              -> created HWND CLASS TITLE (each window)
//                                              -> exit    CODE
//                                              -> caption TITLE  (each one seen)
//                (starts PROGRAM suspended, watches it from before its first
//                 instruction with an out-of-context WinEvent hook for
//                 EVENT_OBJECT_CREATE and EVENT_OBJECT_SHOW, resumes it and
//                 waits for its end; with --all 1 every other process's
//                 windows count too, for programs that start others. A window
//                 counts when it is top-level or already gone when its event
//                 is read, so a window made and destroyed at once still
//                 counts. --windows none fails on any, some on none. The
//                 captions of new visible top-level windows are looked at
//                 every 50 ms while it runs; --title fails unless one
//                 of them (or of the created ones) was T. With
//                 --command-in the command line is the REG_SZ value NAME of
//                 KEY (HKCU\... or HKLM\...), started as a deployment tool
//                 runs an uninstall string: CreateProcess with that line and
//                 no program name)
//   hold-file --as NAME PATH                   (opens the file for reading, sharing
//                                               reading only, so that nobody may delete
//                                               or change it until release-file NAME)
//   release-file NAME
//   expect-no-process REGEX                    (no running process's executable path matches)
//   sleep MS
//   echo TEXT                                  -> echo    TEXT
#include <windows.h>

#include <psapi.h>
#include <richedit.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/driver/driver_windows.h"

namespace {

using Driver::WindowInfo;

const double kDefaultWaitSeconds = 10;
const double kDefaultExpectSeconds = 5;
const DWORD kPollMs = 50;

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// A command's pattern, ECMAScript with `extra` flags, compiled once per
// command. The driver is a test tool: the exception stays inside here.
bool CompilePattern(const std::wstring& text, std::regex::flag_type extra, std::wregex& pattern, std::string& error) {
    try {
        pattern.assign(text, std::regex::ECMAScript | extra);
        return true;
    } catch (const std::regex_error&) {
        error = "invalid pattern: " + ToUtf8(text);
        return false;
    }
}

// The full path of a process's executable; empty when it cannot be read.
std::wstring ProcessImagePath(HANDLE process) {
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) return std::wstring();
    return std::wstring(path, size);
}

std::string Escape(const std::wstring& text) {
    std::string out;
    for (char c : ToUtf8(text)) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string HandleText(HWND window) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return text;
}

void Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// Splits a line into words: blanks separate, double quotes group, and
// inside quotes \" and \\ stand for themselves.
bool SplitWords(const std::string& line, std::vector<std::wstring>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
                word += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
                word += line[i++];
            }
        }
        words.push_back(FromUtf8(word));
    }
    return true;
}

// A command's words as options (--name value) and positional arguments.
struct Arguments {
    std::map<std::wstring, std::wstring> options;
    std::vector<std::wstring> positional;

    bool Has(const wchar_t* name) const { return options.count(name) != 0; }
    std::wstring Get(const wchar_t* name) const {
        auto it = options.find(name);
        return it == options.end() ? std::wstring() : it->second;
    }
};

// The one pattern `command` takes, compiled once for the command.
bool PatternArgument(const Arguments& args, const char* command, std::regex::flag_type extra, std::wregex& pattern,
                     std::string& error) {
    if (args.positional.size() != 1) {
        error = std::string(command) + " needs one pattern";
        return false;
    }
    return CompilePattern(args.positional[0], extra, pattern, error);
}

bool ParseArguments(const std::vector<std::wstring>& words, Arguments& args, std::string& error) {
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].size() > 2 && words[i].compare(0, 2, L"--") == 0) {
            if (i + 1 >= words.size()) {
                error = "option " + ToUtf8(words[i]) + " needs a value";
                return false;
            }
            args.options[words[i]] = words[i + 1];
            ++i;
        } else {
            args.positional.push_back(words[i]);
        }
    }
    return true;
}

bool ParseInt(const std::wstring& text, long long& value) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    value = std::wcstoll(text.c_str(), &end, 0);
    return end && *end == L'\0';
}

bool ParseSeconds(const std::wstring& text, double& seconds) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    seconds = std::wcstod(text.c_str(), &end);
    return end && *end == L'\0' && seconds >= 0;
}

using Driver::RemoteBuffer;

// An ANSI rich edit control answers WM_GETTEXT in its code page, which
// loses what the page cannot hold (Cyrillic under 1252); EM_GETTEXTEX in
// UTF-16 does not, but its arguments must live in the control's process.
bool ReadRichText(HWND control, std::wstring& text) {
    DWORD pid = 0;
    GetWindowThreadProcessId(control, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return false;
    const size_t chars = 1 << 16;
    bool ok = false;
    {
        RemoteBuffer request(process, sizeof(GETTEXTEX));
        RemoteBuffer buffer(process, chars * sizeof(wchar_t));
        GETTEXTEX get = {};
        get.cb = static_cast<DWORD>(chars * sizeof(wchar_t));
        get.flags = GT_USECRLF;
        get.codepage = 1200;
        DWORD_PTR copied = 0;
        std::wstring local(chars, L'\0');
        ok = request.Data() && buffer.Data() &&
             WriteProcessMemory(process, request.Data(), &get, sizeof(get), nullptr) &&
             SendMessageTimeoutW(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(request.Data()),
                                 reinterpret_cast<LPARAM>(buffer.Data()), SMTO_ABORTIFHUNG, 3000, &copied) &&
             copied < chars &&
             ReadProcessMemory(process, buffer.Data(), local.data(), copied * sizeof(wchar_t), nullptr);
        if (ok) text.assign(local.data(), copied);
    }
    CloseHandle(process);
    return ok;
}

std::wstring ReadControlText(HWND control) {
    std::wstring text;
    if (Driver::Describe(control).className.rfind(L"RichEdit", 0) == 0 && ReadRichText(control, text)) return text;
    return Driver::ReadText(control);
}

class Session {
public:
    // False and a message in `error` when the command failed.
    bool Execute(const std::vector<std::wstring>& words, std::string& error);

private:
    bool WaitWindow(const Arguments& args, std::string& error);
    bool FindChild(const Arguments& args, bool wait, std::string& error);
    bool ExpectFocus(const Arguments& args, std::string& error);
    bool ExpectInk(const Arguments& args, std::string& error);
    bool ExpectPixel(const Arguments& args, std::string& error);
    bool Command(const Arguments& args, std::string& error);
    bool ListWindows(const Arguments& args, std::string& error);
    bool ListControls(const Arguments& args, std::string& error);
    bool GetText(const Arguments& args, std::string& error);
    bool MessageText(const Arguments& args, std::string& error);
    bool Items(const Arguments& args, std::string& error);
    bool ExpectText(const Arguments& args, bool regex, bool messageBox, std::string& error);
    bool ExpectState(const Arguments& args, std::string& error);
    bool ExpectSelected(const Arguments& args, std::string& error);
    bool Click(const Arguments& args, std::string& error);
    bool SelectCombo(const Arguments& args, std::string& error);
    bool Key(const Arguments& args, std::string& error);
    bool Type(const Arguments& args, std::string& error);
    bool Close(const Arguments& args, std::string& error);
    bool WaitClosed(const Arguments& args, std::string& error);
    bool Pid(const Arguments& args, std::string& error);
    bool WaitExit(const Arguments& args, std::string& error);
    bool ExpectImage(const Arguments& args, std::string& error);
    // The process held by `pid --as NAME`, named by --process.
    bool ResolveProcess(const Arguments& args, HANDLE& process, std::string& error);
    bool ExpectItem(const Arguments& args, std::string& error);
    bool ClickItem(const Arguments& args, std::string& error);
    bool MoveMouseTo(const Arguments& args, std::string& error);
    bool ExpectNoWindow(const Arguments& args, std::string& error);
    bool ExpectStyle(const Arguments& args, std::string& error);
    bool ExpectProgress(const Arguments& args, std::string& error);
    bool RunWatched(const Arguments& args, std::string& error);
    bool HoldFile(const Arguments& args, std::string& error);
    bool ReleaseFile(const Arguments& args, std::string& error);
    bool ExpectNoProcess(const Arguments& args, std::string& error);
    // The window query of wait-window's options.
    bool ParseQuery(const Arguments& args, Driver::WindowQuery& query, std::string& error);

    // `mayBeGone`: a window that no longer exists is no error.
    bool ResolveWindow(const Arguments& args, HWND& window, std::string& error, bool mayBeGone = false);
    // The control named by --id inside the window, or the window itself
    // when there is no --id.
    bool ResolveTarget(const Arguments& args, HWND& target, std::string& error);
    bool ResolveControl(const Arguments& args, HWND& control, std::string& error);
    bool Timeout(const Arguments& args, double fallback, double& seconds, std::string& error);

    HWND last_ = nullptr;
    std::map<std::wstring, HWND> names_;
    // Never closed: the driver ends with the scenario.
    std::map<std::wstring, HANDLE> processes_;
    std::map<std::wstring, HANDLE> heldFiles_;
};

bool Session::Timeout(const Arguments& args, double fallback, double& seconds, std::string& error) {
    seconds = fallback;
    if (!args.Has(L"--timeout")) return true;
    if (ParseSeconds(args.Get(L"--timeout"), seconds)) return true;
    error = "--timeout needs a number of seconds";
    return false;
}

bool Session::ResolveWindow(const Arguments& args, HWND& window, std::string& error, bool mayBeGone) {
    window = last_;
    if (args.Has(L"--window")) {
        std::wstring name = args.Get(L"--window");
        long long handle = 0;
        if (!name.empty() && name[0] == L'@') {
            auto it = names_.find(name.substr(1));
            if (it == names_.end()) {
                error = "no window named " + ToUtf8(name);
                return false;
            }
            window = it->second;
        } else if (ParseInt(name, handle)) {
            window = reinterpret_cast<HWND>(static_cast<intptr_t>(handle));
        } else {
            error = "--window needs a handle or @name, not " + ToUtf8(name);
            return false;
        }
    }
    if (!window) {
        error = "no window: use wait-window first or give --window";
        return false;
    }
    if (!mayBeGone && !IsWindow(window)) {
        error = "window " + HandleText(window) + " no longer exists";
        return false;
    }
    return true;
}

bool Session::ResolveControl(const Arguments& args, HWND& control, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    long long id = 0;
    if (!ParseInt(args.Get(L"--id"), id)) {
        error = "--id needs a control id";
        return false;
    }
    control = Driver::FindControl(window, static_cast<int>(id));
    if (!control) {
        error = "no control " + std::to_string(id) + " in window " + HandleText(window);
        return false;
    }
    return true;
}

bool Session::ResolveTarget(const Arguments& args, HWND& target, std::string& error) {
    if (args.Has(L"--id")) return ResolveControl(args, target, error);
    return ResolveWindow(args, target, error);
}

bool Session::ParseQuery(const Arguments& args, Driver::WindowQuery& query, std::string& error) {
    query.className = args.Get(L"--class");
    query.title = args.Get(L"--title");
    query.hasTitlePattern = args.Has(L"--title-regex");
    if (query.hasTitlePattern && !CompilePattern(args.Get(L"--title-regex"), {}, query.titlePattern, error))
        return false;
    if (args.Has(L"--owner")) {
        Arguments ownerArgs;
        ownerArgs.options[L"--window"] = args.Get(L"--owner");
        if (!ResolveWindow(ownerArgs, query.owner, error)) return false;
    }
    if (args.Has(L"--pid")) {
        long long pid = 0;
        if (!ParseInt(args.Get(L"--pid"), pid)) {
            error = "--pid needs a number";
            return false;
        }
        query.pid = static_cast<DWORD>(pid);
    }
    return true;
}

bool Session::WaitWindow(const Arguments& args, std::string& error) {
    Driver::WindowQuery query;
    if (!ParseQuery(args, query, error)) return false;
    double seconds = 0;
    if (!Timeout(args, kDefaultWaitSeconds, seconds, error)) return false;

    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    std::vector<HWND> found;
    for (;;) {
        found = Driver::FindTopLevel(query);
        if (!found.empty() || GetTickCount64() >= deadline) break;
        Sleep(kPollMs);
    }
    if (found.empty()) {
        // What was there instead tells why a scenario went astray.
        for (HWND window : Driver::TopLevelWindows()) {
            if (!IsWindowVisible(window)) continue;
            WindowInfo info = Driver::Describe(window);
            Emit("seen\t" + HandleText(window) + "\t" + std::to_string(info.pid) + "\t" +
                 Escape(info.className) + "\t" + Escape(info.text));
        }
        error = "no visible window matches within the timeout";
        return false;
    }
    last_ = found.front();
    if (args.Has(L"--as")) names_[args.Get(L"--as")] = last_;
    WindowInfo info = Driver::Describe(last_);
    Emit("window\t" + HandleText(last_) + "\t" + std::to_string(info.pid) + "\t" + Escape(info.className) +
         "\t" + Escape(info.text));
    return true;
}

bool Session::FindChild(const Arguments& args, bool wait, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    long long id = 0;
    if (!ParseInt(args.Get(L"--with-id"), id)) {
        error = "--with-id needs a control id";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    HWND child = nullptr;
    for (;;) {
        child = Driver::FindChildWithControl(window, args.Get(L"--class"), static_cast<int>(id));
        bool found = child && (!wait || IsWindowVisible(child));
        if (found) break;
        if (!wait || GetTickCount64() >= deadline) {
            error = std::string(wait ? "no visible" : "no") + " child window with a control " + std::to_string(id);
            return false;
        }
        Sleep(kPollMs);
    }
    if (args.Has(L"--as")) names_[args.Get(L"--as")] = child;
    WindowInfo info = Driver::Describe(child);
    Emit("window\t" + HandleText(child) + "\t" + std::to_string(info.pid) + "\t" + Escape(info.className) +
         "\t" + Escape(info.text));
    return true;
}

bool Session::ExpectFocus(const Arguments& args, std::string& error) {
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND window = nullptr;
        HWND control = nullptr;
        if (!ResolveWindow(args, window, error) || !ResolveControl(args, control, error)) return false;
        HWND focus = Driver::FocusOf(window);
        if (focus == control) return true;
        if (GetTickCount64() >= deadline) {
            WindowInfo info = Driver::Describe(focus);
            error = "the focus is on control " + std::to_string(info.id) + " (" + ToUtf8(info.className) + ")";
            return false;
        }
        Sleep(kPollMs);
    }
}

// Whether a row of the control's client area holds anything but its
// background (the colour of its first pixel): a title in a large font
// reaches rows that one line of the dialog font leaves empty. Fonts
// themselves cannot be compared: WM_GETFONT answers 0 across processes.
bool Session::ExpectInk(const Arguments& args, std::string& error) {
    long long y = 0;
    bool some = args.positional.size() == 1 && args.positional[0] == L"some";
    bool none = args.positional.size() == 1 && args.positional[0] == L"none";
    if (!ParseInt(args.Get(L"--y"), y) || (!some && !none)) {
        error = "expect-ink needs --y and \"some\" or \"none\"";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND target = nullptr;
        if (!ResolveTarget(args, target, error)) return false;
        RECT client = {};
        GetClientRect(target, &client);
        POINT origin = {0, static_cast<LONG>(y)};
        ClientToScreen(target, &origin);
        HDC screen = GetDC(nullptr);
        COLORREF background = GetPixel(screen, origin.x, origin.y);
        int inked = 0;
        for (LONG x = 1; x < client.right; ++x) {
            if (GetPixel(screen, origin.x + x, origin.y) != background) ++inked;
        }
        ReleaseDC(nullptr, screen);
        if ((inked > 0) == some) return true;
        if (GetTickCount64() >= deadline) {
            error = "row " + std::to_string(y) + " has " + std::to_string(inked) + " pixels of ink";
            return false;
        }
        Sleep(kPollMs);
    }
}

bool Session::ExpectPixel(const Arguments& args, std::string& error) {
    long long x = 0;
    long long y = 0;
    bool negate = !args.positional.empty() && args.positional[0] == L"not";
    size_t colourAt = negate ? 1 : 0;
    long long rgb = 0;
    if (!ParseInt(args.Get(L"--x"), x) || !ParseInt(args.Get(L"--y"), y) ||
        args.positional.size() != colourAt + 1 || !ParseInt(L"0x" + args.positional[colourAt], rgb)) {
        error = "expect-pixel needs --x, --y and a colour RRGGBB (after \"not\" to exclude it)";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND target = nullptr;
        if (!ResolveTarget(args, target, error)) return false;
        POINT at = {static_cast<LONG>(x), static_cast<LONG>(y)};
        ClientToScreen(target, &at);
        HDC screen = GetDC(nullptr);
        COLORREF pixel = GetPixel(screen, at.x, at.y);
        ReleaseDC(nullptr, screen);
        long long seen = (GetRValue(pixel) << 16) | (GetGValue(pixel) << 8) | GetBValue(pixel);
        if (pixel != CLR_INVALID && (seen == rgb) != negate) return true;
        if (GetTickCount64() >= deadline) {
            char text[64];
            std::snprintf(text, sizeof(text), "the pixel is %06llx", seen);
            error = text;
            return false;
        }
        Sleep(kPollMs);
    }
}

bool Session::Command(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    long long id = 0;
    if (!ParseInt(args.Get(L"--id"), id)) {
        error = "--id needs a command id";
        return false;
    }
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    return true;
}

bool Session::ListWindows(const Arguments& args, std::string& error) {
    long long pid = 0;
    if (args.Has(L"--pid") && !ParseInt(args.Get(L"--pid"), pid)) {
        error = "--pid needs a number";
        return false;
    }
    for (HWND window : Driver::TopLevelWindows()) {
        WindowInfo info = Driver::Describe(window);
        if (pid && info.pid != static_cast<DWORD>(pid)) continue;
        Emit("window\t" + HandleText(window) + "\t" + std::to_string(info.pid) + "\t" +
             Escape(info.className) + "\t" + Escape(info.text) + "\t" + (info.visible ? "1" : "0"));
    }
    return true;
}

bool Session::ListControls(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    for (HWND child : Driver::Descendants(window)) {
        WindowInfo info = Driver::Describe(child);
        std::string checked = info.checked < 0 ? "-" : std::to_string(info.checked);
        char styles[64];
        std::snprintf(styles, sizeof(styles), "0x%08lx\t0x%08lx", static_cast<unsigned long>(info.style),
                      static_cast<unsigned long>(info.exStyle));
        const RECT& r = info.rect;
        std::string place = std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" +
                            std::to_string(r.right - r.left) + "\t" + std::to_string(r.bottom - r.top);
        Emit("control\t" + HandleText(child) + "\t" + HandleText(GetParent(child)) + "\t" +
             std::to_string(info.id) + "\t" + Escape(info.className) + "\t" + (info.enabled ? "1" : "0") +
             "\t" + (info.visible ? "1" : "0") + "\t" + checked + "\t" + styles + "\t" + place + "\t" +
             Escape(info.text));
    }
    return true;
}

bool Session::GetText(const Arguments& args, std::string& error) {
    HWND target = nullptr;
    if (!ResolveTarget(args, target, error)) return false;
    Emit("text\t" + Escape(ReadControlText(target)));
    return true;
}

bool Session::MessageText(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    Emit("text\t" + Escape(Driver::MessageText(window)));
    return true;
}

// The items of a combo box, list box, list view or tree view.
bool ReadItems(HWND control, std::vector<Driver::ItemInfo>& items, std::string& error) {
    std::wstring className = Driver::Describe(control).className;
    auto fromStrings = [&items](const std::vector<std::wstring>& texts, int selected) {
        items.clear();
        for (size_t i = 0; i < texts.size(); ++i) {
            Driver::ItemInfo item;
            item.text = texts[i];
            item.selected = static_cast<int>(i) == selected;
            items.push_back(item);
        }
    };
    int selected = -1;
    bool ok = true;
    if (_wcsicmp(className.c_str(), L"ComboBox") == 0) {
        std::vector<std::wstring> texts = Driver::ComboItems(control, selected);
        fromStrings(texts, selected);
    } else if (_wcsicmp(className.c_str(), L"ListBox") == 0) {
        std::vector<std::wstring> texts = Driver::ListBoxItems(control, selected);
        fromStrings(texts, selected);
    } else if (_wcsicmp(className.c_str(), WC_LISTVIEWW) == 0) {
        ok = Driver::ListViewItems(control, items);
    } else if (_wcsicmp(className.c_str(), WC_TREEVIEWW) == 0) {
        ok = Driver::TreeViewItems(control, items);
    } else {
        error = "items of a " + ToUtf8(className) + " cannot be read";
        return false;
    }
    if (!ok) error = "cannot read the items in the control's process";
    return ok;
}

int SelectedIndex(const std::vector<Driver::ItemInfo>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].selected) return static_cast<int>(i);
    return -1;
}

bool Session::Items(const Arguments& args, std::string& error) {
    HWND control = nullptr;
    if (!ResolveControl(args, control, error)) return false;
    std::vector<Driver::ItemInfo> items;
    if (!ReadItems(control, items, error)) return false;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string check = items[i].check.empty() ? "" : "\t" + ToUtf8(items[i].check);
        Emit("item\t" + std::to_string(i) + "\t" + (items[i].selected ? "1" : "0") + "\t" + Escape(items[i].text) +
             check);
    }
    return true;
}

// An item whose text matches the pattern: the one at --index (-1: the
// last), or any; with --check its check box must be in that state too.
bool Session::ExpectItem(const Arguments& args, std::string& error) {
    std::wregex pattern;
    if (!PatternArgument(args, "expect-item", {}, pattern, error)) return false;
    long long index = 0;
    bool atIndex = args.Has(L"--index");
    if (atIndex && !ParseInt(args.Get(L"--index"), index)) {
        error = "--index needs a number";
        return false;
    }
    std::wstring check = args.Get(L"--check");
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    std::string seen;
    for (;;) {
        HWND control = nullptr;
        std::vector<Driver::ItemInfo> items;
        if (!ResolveControl(args, control, error) || !ReadItems(control, items, error)) return false;
        long long first = 0, last = static_cast<long long>(items.size()) - 1;
        if (atIndex) first = last = index < 0 ? static_cast<long long>(items.size()) + index : index;
        seen.clear();
        for (long long i = std::max(first, 0LL); i <= last && i < static_cast<long long>(items.size()); ++i) {
            const Driver::ItemInfo& item = items[static_cast<size_t>(i)];
            if (std::regex_search(item.text, pattern) && (check.empty() || item.check == check)) return true;
            seen += (seen.empty() ? "" : " | ") + std::to_string(i) + ": " + Escape(item.text) +
                    (item.check.empty() ? "" : " [" + ToUtf8(item.check) + "]");
        }
        if (GetTickCount64() >= deadline) break;
        Sleep(kPollMs);
    }
    error = "no item matches \"" + Escape(args.positional[0]) + "\"" +
            (check.empty() ? "" : " with " + ToUtf8(check)) + "; seen: " + (seen.empty() ? "nothing" : seen);
    return false;
}

// A real click on a tree item: on its label (the default), on its icon
// (16 pixels left of the label), or to the right of its label.
bool Session::ClickItem(const Arguments& args, std::string& error) {
    HWND tree = nullptr;
    if (!ResolveControl(args, tree, error)) return false;
    long long index = 0;
    if (args.positional.size() != 1 || !ParseInt(args.positional[0], index)) {
        error = "click-item needs one item index";
        return false;
    }
    std::vector<Driver::ItemInfo> items;
    std::vector<HTREEITEM> handles;
    if (!Driver::TreeViewItems(tree, items, &handles)) {
        error = "cannot read the tree's items";
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= handles.size()) {
        error = "index " + std::to_string(index) + " outside the " + std::to_string(handles.size()) + " items";
        return false;
    }
    RECT label = {};
    if (!Driver::TreeItemLabelRect(tree, handles[static_cast<size_t>(index)], label)) {
        error = "the item has no rectangle (not visible?)";
        return false;
    }
    std::wstring part = args.Has(L"--on") ? args.Get(L"--on") : L"label";
    POINT at = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    if (part == L"icon") at.x = label.left - 8;
    else if (part == L"right") at.x = label.right + 12;
    else if (part != L"label") {
        error = "--on takes label, icon or right";
        return false;
    }
    ClientToScreen(tree, &at);
    Driver::ClickMouse(at);
    return true;
}

// The mouse to a point of a window's (or a control's) client area.
bool Session::MoveMouseTo(const Arguments& args, std::string& error) {
    long long x = 0, y = 0;
    if (!ParseInt(args.Get(L"--x"), x) || !ParseInt(args.Get(L"--y"), y)) {
        error = "move-mouse needs --x and --y";
        return false;
    }
    HWND target = nullptr;
    if (!ResolveTarget(args, target, error)) return false;
    POINT at = {static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(target, &at);
    Driver::MoveMouse(at);
    return true;
}

bool Session::ExpectText(const Arguments& args, bool regex, bool messageBox, std::string& error) {
    if (args.positional.size() != 1) {
        error = regex ? "expect-match needs one pattern" : "expect-text needs one text";
        return false;
    }
    const std::wstring& wanted = args.positional[0];
    std::wregex pattern;
    if (regex && !CompilePattern(wanted, {}, pattern, error)) return false;
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    std::wstring seen;
    for (;;) {
        HWND target = nullptr;
        if (!ResolveTarget(args, target, error)) return false;
        seen = messageBox ? Driver::MessageText(target) : ReadControlText(target);
        bool ok = regex ? std::regex_search(seen, pattern) : seen == wanted;
        if (ok) return true;
        if (GetTickCount64() >= deadline) break;
        Sleep(kPollMs);
    }
    error = "expected \"" + Escape(wanted) + "\", found \"" + Escape(seen) + "\"";
    return false;
}

bool Session::ExpectState(const Arguments& args, std::string& error) {
    if (args.positional.empty()) {
        error = "expect-state needs at least one state";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND control = nullptr;
        if (!ResolveTarget(args, control, error)) return false;
        WindowInfo info = Driver::Describe(control);
        std::string failed;
        for (const std::wstring& state : args.positional) {
            bool ok = false;
            if (state == L"enabled") ok = info.enabled;
            else if (state == L"disabled") ok = !info.enabled;
            else if (state == L"visible") ok = info.visible;
            else if (state == L"hidden") ok = !info.visible;
            else if (state == L"checked") ok = info.checked == BST_CHECKED;
            else if (state == L"unchecked") ok = info.checked == BST_UNCHECKED;
            else {
                error = "unknown state " + ToUtf8(state);
                return false;
            }
            if (!ok) failed += (failed.empty() ? "" : ", ") + ToUtf8(state);
        }
        if (failed.empty()) return true;
        if (GetTickCount64() >= deadline) {
            std::string what = args.Has(L"--id") ? "control " + ToUtf8(args.Get(L"--id")) : "the window";
            error = what + " is not " + failed;
            return false;
        }
        Sleep(kPollMs);
    }
}

bool Session::ExpectSelected(const Arguments& args, std::string& error) {
    long long wanted = 0;
    if (args.positional.size() != 1 || !ParseInt(args.positional[0], wanted)) {
        error = "expect-selected needs one index";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    int selected = -1;
    for (;;) {
        HWND control = nullptr;
        if (!ResolveControl(args, control, error)) return false;
        std::vector<Driver::ItemInfo> items;
        if (!ReadItems(control, items, error)) return false;
        selected = SelectedIndex(items);
        if (selected == wanted) return true;
        if (GetTickCount64() >= deadline) break;
        Sleep(kPollMs);
    }
    error = "selected index is " + std::to_string(selected) + ", expected " + std::to_string(wanted);
    return false;
}

bool Session::Click(const Arguments& args, std::string& error) {
    HWND button = nullptr;
    if (!ResolveControl(args, button, error)) return false;
    // A user cannot press what is greyed out or not shown.
    if (!IsWindowEnabled(button) || !IsWindowVisible(button)) {
        error = "control " + ToUtf8(args.Get(L"--id")) + " is disabled or hidden";
        return false;
    }
    // Posted: a click that opens a modal box would block a sender.
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool Session::SelectCombo(const Arguments& args, std::string& error) {
    HWND combo = nullptr;
    if (!ResolveControl(args, combo, error)) return false;
    long long index = 0;
    if (args.positional.size() != 1 || !ParseInt(args.positional[0], index)) {
        error = "select-combo needs one index";
        return false;
    }
    int selected = -1;
    size_t count = Driver::ComboItems(combo, selected).size();
    if (index < 0 || static_cast<size_t>(index) >= count) {
        error = "index " + std::to_string(index) + " outside the " + std::to_string(count) + " items";
        return false;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify; a user's choice does.
    int id = GetDlgCtrlID(combo);
    PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
}

bool Session::Key(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    if (args.positional.size() != 1) {
        error = "key needs one key name";
        return false;
    }
    static const struct {
        const wchar_t* name;
        UINT vk;
    } kKeys[] = {{L"ESCAPE", VK_ESCAPE}, {L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN}, {L"TAB", VK_TAB},
                 {L"SPACE", VK_SPACE},   {L"UP", VK_UP},         {L"DOWN", VK_DOWN},     {L"LEFT", VK_LEFT},
                 {L"RIGHT", VK_RIGHT}, {L"F4", VK_F4}};
    UINT vk = 0;
    for (const auto& key : kKeys) {
        if (args.positional[0] == key.name) vk = key.vk;
    }
    long long number = 0;
    if (!vk && ParseInt(args.positional[0], number)) vk = static_cast<UINT>(number);
    if (!vk) {
        error = "unknown key " + ToUtf8(args.positional[0]);
        return false;
    }
    // Posted to the focused control, as the keyboard would, so that the
    // target's own message loop (and its dialog keys) sees it. With Alt
    // held the keys are system keys: Alt+F4 asks the window to close.
    HWND target = Driver::FocusOf(window);
    bool alt = args.Has(L"--alt");
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    LPARAM context = alt ? LPARAM(1) << 29 : 0;
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | scan | context);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, 1 | scan | context | (LPARAM(3) << 30));
    return true;
}

bool Session::Type(const Arguments& args, std::string& error) {
    HWND edit = nullptr;
    if (!ResolveControl(args, edit, error)) return false;
    if (args.positional.size() != 1) {
        error = "type needs one text (quote it when it has blanks)";
        return false;
    }
    if (!IsWindowEnabled(edit) || !IsWindowVisible(edit)) {
        error = "control " + ToUtf8(args.Get(L"--id")) + " is disabled or hidden";
        return false;
    }
    // Posted after the selection, in order, through the target's own
    // message loop, as keystrokes arrive.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t c : args.positional[0]) PostMessageW(edit, WM_CHAR, c, 1);
    return true;
}

bool Session::Close(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool Session::WaitClosed(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error, true)) return false;
    double seconds = 0;
    if (!Timeout(args, kDefaultWaitSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (IsWindow(window)) {
        if (GetTickCount64() >= deadline) {
            error = "window " + HandleText(window) + " still exists";
            return false;
        }
        Sleep(kPollMs);
    }
    return true;
}

bool Session::Pid(const Arguments& args, std::string& error) {
    HWND window = nullptr;
    if (!ResolveWindow(args, window, error)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (args.Has(L"--as")) {
        // Opened while the window still exists: a process that has ended
        // and is held by no one can no longer be opened by its id.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) {
            error = "cannot open process " + std::to_string(pid);
            return false;
        }
        HANDLE& held = processes_[args.Get(L"--as")];
        if (held) CloseHandle(held);  // the name is given to another process
        held = process;
    }
    Emit("pid\t" + std::to_string(pid));
    return true;
}

bool Session::ResolveProcess(const Arguments& args, HANDLE& process, std::string& error) {
    auto it = processes_.find(args.Get(L"--process"));
    if (it == processes_.end()) {
        error = "no process named " + ToUtf8(args.Get(L"--process")) + ": use pid --as first";
        return false;
    }
    process = it->second;
    return true;
}

bool Session::WaitExit(const Arguments& args, std::string& error) {
    long long pid = 0;
    bool byName = args.Has(L"--process");
    if (byName ? !args.positional.empty()
               : args.positional.size() != 1 || !ParseInt(args.positional[0], pid)) {
        error = "wait-exit needs a process id or --process NAME";
        return false;
    }
    long long wantedCode = 0;
    if (args.Has(L"--code") && !ParseInt(args.Get(L"--code"), wantedCode)) {
        error = "--code needs a number";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultWaitSeconds, seconds, error)) return false;
    HANDLE process = nullptr;
    if (byName) {
        if (!ResolveProcess(args, process, error)) return false;
    } else {
        process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (!process) {
            error = "cannot open process " + std::to_string(pid);
            return false;
        }
    }
    DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000));
    DWORD code = 0;
    bool ok = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    if (!byName) CloseHandle(process);
    if (!ok) {
        error = "the process did not end within the timeout";
        return false;
    }
    Emit("exit\t" + std::to_string(code));
    if (args.Has(L"--code") && static_cast<long long>(code) != wantedCode) {
        error = "the process ended with " + std::to_string(code) + ", expected " + std::to_string(wantedCode);
        return false;
    }
    return true;
}

bool Session::ExpectImage(const Arguments& args, std::string& error) {
    std::wregex pattern;
    if (!PatternArgument(args, "expect-image", {}, pattern, error)) return false;
    HANDLE process = nullptr;
    if (!ResolveProcess(args, process, error)) return false;
    std::wstring path = ProcessImagePath(process);
    if (path.empty()) {
        error = "cannot read the executable's path";
        return false;
    }
    Emit("image\t" + Escape(path));
    if (std::regex_search(path, pattern)) return true;
    error = "the executable's path does not match";
    return false;
}

// That no visible window matching the query shows up during the whole
// timeout (default 3 s): a program that must not start.
bool Session::ExpectNoWindow(const Arguments& args, std::string& error) {
    Driver::WindowQuery query;
    if (!ParseQuery(args, query, error)) return false;
    double seconds = 0;
    if (!Timeout(args, 3, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        std::vector<HWND> found = Driver::FindTopLevel(query);
        if (!found.empty()) {
            WindowInfo info = Driver::Describe(found.front());
            error = "window " + HandleText(found.front()) + " \"" + Escape(info.text) + "\" is there";
            return false;
        }
        if (GetTickCount64() >= deadline) return true;
        Sleep(kPollMs);
    }
}

// The windows the watched program made, in the order their events came.
struct CreatedWindow {
    HWND window;
    std::wstring className, title;
};
std::vector<CreatedWindow> g_created;

void CALLBACK WindowEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window) return;
    // a child control is no window of its own; one that is gone already
    // cannot be asked and counts
    if (IsWindow(window) && GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return;
    // a dialog gets its caption after it is made: the one it is shown with
    // is read at its later events
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    for (auto& seen : g_created) {
        if (seen.window != window) continue;
        if (title[0]) seen.title = title;
        return;
    }
    wchar_t name[128] = L"";
    if (!GetClassNameW(window, name, 128)) lstrcpyW(name, L"(gone)");
    g_created.push_back({window, name, title});
}

// The REG_SZ value `name` of `key`, a path that starts with HKCU\ or HKLM\.
bool ReadRegistryText(const std::wstring& key, const std::wstring& name, std::wstring& text, std::string& error) {
    HKEY root = nullptr;
    if (key.compare(0, 5, L"HKCU\\") == 0) root = HKEY_CURRENT_USER;
    if (key.compare(0, 5, L"HKLM\\") == 0) root = HKEY_LOCAL_MACHINE;
    if (!root) {
        error = "--command-in takes a key below HKCU\\ or HKLM\\";
        return false;
    }
    wchar_t value[2048];
    DWORD bytes = sizeof(value);
    LONG status = RegGetValueW(root, key.c_str() + 5, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &bytes);
    if (status != ERROR_SUCCESS) {
        error = "cannot read " + ToUtf8(key) + " " + ToUtf8(name) + ": error " + std::to_string(status);
        return false;
    }
    text = value;
    return true;
}

// The captions of top-level windows that were not there when the watch
// began, looked at while the program runs: its events may be read only
// after a short-lived window is gone.
std::vector<HWND> g_before;
std::vector<std::wstring> g_captions;

BOOL CALLBACK NoteWindowBefore(HWND window, LPARAM) {
    g_before.push_back(window);
    return TRUE;
}

BOOL CALLBACK NoteNewCaption(HWND window, LPARAM) {
    if (!IsWindowVisible(window) || std::find(g_before.begin(), g_before.end(), window) != g_before.end())
        return TRUE;
    wchar_t title[256] = L"";
    if (GetWindowTextW(window, title, 256) > 0 &&
        std::find(g_captions.begin(), g_captions.end(), title) == g_captions.end())
        g_captions.push_back(title);
    return TRUE;
}

// Reads the events waiting in the thread's queue: out-of-context events
// arrive as messages of the hooking thread.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

bool Session::RunWatched(const Arguments& args, std::string& error) {
    bool registered = args.Has(L"--command-in");
    if (registered ? !args.positional.empty() || !args.Has(L"--value") : args.positional.empty()) {
        error = "run-watched needs a program, or --command-in KEY --value NAME alone";
        return false;
    }
    std::wstring expectWindows = args.Get(L"--windows");
    if (!expectWindows.empty() && expectWindows != L"none" && expectWindows != L"some") {
        error = "--windows takes none or some";
        return false;
    }
    long long wantedCode = 0;
    if (args.Has(L"--code") && !ParseInt(args.Get(L"--code"), wantedCode)) {
        error = "--code needs a number";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, 60, seconds, error)) return false;
    std::wstring commandLine, program;
    if (registered) {
        if (!ReadRegistryText(args.Get(L"--command-in"), args.Get(L"--value"), commandLine, error)) return false;
        Emit("command\t" + Escape(commandLine));
    } else {
        program = args.positional[0];
        commandLine = L"\"" + program + L"\"";
    }
    for (size_t i = 1; i < args.positional.size(); ++i) {
        const std::wstring& word = args.positional[i];
        // "/dir=C:\a b" keeps its blank inside quotes after the '='
        size_t equals = word.find(L'=');
        bool blank = word.find(L' ') != std::wstring::npos;
        if (blank && equals != std::wstring::npos)
            commandLine += L" " + word.substr(0, equals + 1) + L"\"" + word.substr(equals + 1) + L"\"";
        else if (blank)
            commandLine += L" \"" + word + L"\"";
        else
            commandLine += L" " + word;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        error = "cannot start " + ToUtf8(commandLine) + ": error " + std::to_string(GetLastError());
        return false;
    }
    bool all = args.Get(L"--all") == L"1";
    g_created.clear();
    g_before.clear();
    g_captions.clear();
    EnumWindows(NoteWindowBefore, 0);
    // not WINEVENT_SKIPOWNPROCESS: Wine 8 then delivers no event of the
    // watched process either (the driver makes no window of its own)
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, WindowEvent,
                                         all ? 0 : process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        error = "cannot watch the program's windows";
        return false;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    bool ended = false;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        DWORD wait = DWORD(std::min<ULONGLONG>(deadline - now, kPollMs));
        DWORD waited = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, wait, QS_ALLINPUT);
        PumpMessages();
        EnumWindows(NoteNewCaption, 0);
        if (waited == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    // the program queued its events here before it ended: read the rest
    PumpMessages();
    UnhookWinEvent(hook);
    for (const auto& window : g_created)
        Emit("created\t" + HandleText(window.window) + "\t" + Escape(window.className) + "\t" + Escape(window.title));
    if (args.Has(L"--as")) {
        HANDLE& held = processes_[args.Get(L"--as")];
        if (held) CloseHandle(held);
        DuplicateHandle(GetCurrentProcess(), process.hProcess, GetCurrentProcess(), &held, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!ended) {
        error = "the program did not end within the timeout";
        return false;
    }
    Emit("exit\t" + std::to_string(code));
    if (args.Has(L"--code") && static_cast<long long>(code) != wantedCode) {
        error = "the program ended with " + std::to_string(code) + ", expected " + std::to_string(wantedCode);
        return false;
    }
    if (expectWindows == L"none" && !g_created.empty()) {
        error = "the program made " + std::to_string(g_created.size()) + " window(s)";
        return false;
    }
    if (expectWindows == L"some" && g_created.empty()) {
        error = "the program made no window";
        return false;
    }
    for (const auto& window : g_created)
        if (!window.title.empty() && std::find(g_captions.begin(), g_captions.end(), window.title) == g_captions.end())
            g_captions.push_back(window.title);
    for (const std::wstring& caption : g_captions) Emit("caption\t" + Escape(caption));
    if (args.Has(L"--title") && std::find(g_captions.begin(), g_captions.end(), args.Get(L"--title")) == g_captions.end()) {
        error = "no new window showed the caption " + ToUtf8(args.Get(L"--title"));
        return false;
    }
    return true;
}

bool Session::HoldFile(const Arguments& args, std::string& error) {
    if (args.positional.size() != 1 || !args.Has(L"--as")) {
        error = "hold-file needs --as NAME and a path";
        return false;
    }
    HANDLE file = CreateFileW(args.positional[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + ToUtf8(args.positional[0]) + ": error " + std::to_string(GetLastError());
        return false;
    }
    HANDLE& held = heldFiles_[args.Get(L"--as")];
    if (held) CloseHandle(held);
    held = file;
    return true;
}

bool Session::ReleaseFile(const Arguments& args, std::string& error) {
    auto it = args.positional.size() == 1 ? heldFiles_.find(args.positional[0]) : heldFiles_.end();
    if (it == heldFiles_.end()) {
        error = "release-file needs the name of a held file";
        return false;
    }
    CloseHandle(it->second);
    heldFiles_.erase(it);
    return true;
}

bool Session::ExpectNoProcess(const Arguments& args, std::string& error) {
    std::wregex pattern;
    if (!PatternArgument(args, "expect-no-process", std::regex::icase, pattern, error)) return false;
    DWORD ids[4096];
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof(ids), &bytes)) {
        error = "cannot list the processes";
        return false;
    }
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
        if (!process) continue;
        std::wstring path = ProcessImagePath(process);
        CloseHandle(process);
        if (!path.empty() && std::regex_search(path, pattern)) {
            error = "process " + std::to_string(ids[i]) + " runs " + ToUtf8(path);
            return false;
        }
    }
    return true;
}

// Style bits of a window or control: all of MASK set, or with "not" none.
// With --ex the extended style.
bool Session::ExpectStyle(const Arguments& args, std::string& error) {
    bool negate = !args.positional.empty() && args.positional[0] == L"not";
    size_t maskAt = negate ? 1 : 0;
    long long mask = 0;
    if (args.positional.size() != maskAt + 1 || !ParseInt(args.positional[maskAt], mask) || mask == 0) {
        error = "expect-style needs a mask (0x...), after \"not\" to exclude it";
        return false;
    }
    HWND target = nullptr;
    if (!ResolveTarget(args, target, error)) return false;
    LONG_PTR style = GetWindowLongPtrW(target, args.Has(L"--ex") ? GWL_EXSTYLE : GWL_STYLE);
    LONG_PTR bits = style & static_cast<LONG_PTR>(mask);
    if (negate ? bits == 0 : bits == static_cast<LONG_PTR>(mask)) return true;
    char text[96];
    std::snprintf(text, sizeof(text), "the style is 0x%08llx", static_cast<unsigned long long>(style));
    error = text;
    return false;
}

// A progress bar's position and upper bound: POS MAX, or "full" for a bar
// whose position has reached an upper bound above 0.
bool Session::ExpectProgress(const Arguments& args, std::string& error) {
    bool full = args.positional.size() == 1 && args.positional[0] == L"full";
    long long wantedPos = 0, wantedMax = 0;
    if (!full && (args.positional.size() != 2 || !ParseInt(args.positional[0], wantedPos) ||
                  !ParseInt(args.positional[1], wantedMax))) {
        error = "expect-progress needs POS MAX or \"full\"";
        return false;
    }
    double seconds = 0;
    if (!Timeout(args, kDefaultExpectSeconds, seconds, error)) return false;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        HWND bar = nullptr;
        if (!ResolveControl(args, bar, error)) return false;
        DWORD_PTR pos = 0, max = 0;
        SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 3000, &pos);
        SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 3000, &max);
        long long p = static_cast<long long>(pos), m = static_cast<long long>(max);
        if (full ? (m > 0 && p == m) : (p == wantedPos && m == wantedMax)) return true;
        if (GetTickCount64() >= deadline) {
            error = "the bar stands at " + std::to_string(p) + " of " + std::to_string(m);
            return false;
        }
        Sleep(kPollMs);
    }
}

bool Session::Execute(const std::vector<std::wstring>& words, std::string& error) {
    Arguments args;
    if (!ParseArguments(words, args, error)) return false;
    const std::wstring& command = words[0];
    if (command == L"wait-window") return WaitWindow(args, error);
    if (command == L"wait-child") return FindChild(args, true, error);
    if (command == L"find-child") return FindChild(args, false, error);
    if (command == L"expect-focus") return ExpectFocus(args, error);
    if (command == L"expect-ink") return ExpectInk(args, error);
    if (command == L"expect-pixel") return ExpectPixel(args, error);
    if (command == L"command") return Command(args, error);
    if (command == L"list-windows") return ListWindows(args, error);
    if (command == L"list-controls") return ListControls(args, error);
    if (command == L"get-text") return GetText(args, error);
    if (command == L"message-text") return MessageText(args, error);
    if (command == L"items") return Items(args, error);
    if (command == L"expect-text") return ExpectText(args, false, false, error);
    if (command == L"expect-match") return ExpectText(args, true, false, error);
    if (command == L"expect-message") return ExpectText(args, false, true, error);
    if (command == L"expect-message-match") return ExpectText(args, true, true, error);
    if (command == L"expect-state") return ExpectState(args, error);
    if (command == L"expect-selected") return ExpectSelected(args, error);
    if (command == L"click") return Click(args, error);
    if (command == L"select-combo") return SelectCombo(args, error);
    if (command == L"key") return Key(args, error);
    if (command == L"type") return Type(args, error);
    if (command == L"close") return Close(args, error);
    if (command == L"wait-closed") return WaitClosed(args, error);
    if (command == L"pid") return Pid(args, error);
    if (command == L"wait-exit") return WaitExit(args, error);
    if (command == L"expect-image") return ExpectImage(args, error);
    if (command == L"expect-item") return ExpectItem(args, error);
    if (command == L"click-item") return ClickItem(args, error);
    if (command == L"move-mouse") return MoveMouseTo(args, error);
    if (command == L"expect-no-window") return ExpectNoWindow(args, error);
    if (command == L"expect-style") return ExpectStyle(args, error);
    if (command == L"expect-progress") return ExpectProgress(args, error);
    if (command == L"run-watched") return RunWatched(args, error);
    if (command == L"hold-file") return HoldFile(args, error);
    if (command == L"release-file") return ReleaseFile(args, error);
    if (command == L"expect-no-process") return ExpectNoProcess(args, error);
    if (command == L"sleep") {
        long long ms = 0;
        if (args.positional.size() != 1 || !ParseInt(args.positional[0], ms) || ms < 0) {
            error = "sleep needs milliseconds";
            return false;
        }
        Sleep(static_cast<DWORD>(ms));
        return true;
    }
    if (command == L"echo") {
        std::wstring text;
        for (const std::wstring& word : args.positional) text += (text.empty() ? L"" : L" ") + word;
        Emit("echo\t" + Escape(text));
        return true;
    }
    error = "unknown command " + ToUtf8(command);
    return false;
}

bool IsBlankOrComment(const std::vector<std::wstring>& words) {
    return words.empty() || words[0][0] == L'#';
}

// Script mode stops at the first failure; conversation mode answers each
// command and goes on.
int RunLines(FILE* input, bool converse) {
    Session session;
    char buffer[8192];
    int lineNumber = 0;
    while (std::fgets(buffer, sizeof(buffer), input)) {
        ++lineNumber;
        std::vector<std::wstring> words;
        std::string error;
        bool ok = SplitWords(buffer, words, error);
        if (ok && IsBlankOrComment(words)) {
            if (converse) Emit("ok");
            std::fflush(stdout);
            continue;
        }
        if (ok) ok = session.Execute(words, error);
        if (converse) {
            Emit(ok ? "ok" : "error\t" + error);
        } else if (!ok) {
            Emit("error\tline " + std::to_string(lineNumber) + ": " + error);
            std::fflush(stdout);
            return 1;
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Records end in \n alone and text stays UTF-8 on the way to the harness.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    if (argc < 2) {
        std::fputs("usage: vndriver COMMAND [ARGS...] | --script FILE | -\n", stderr);
        return 2;
    }
    if (std::wcscmp(argv[1], L"-") == 0) return RunLines(stdin, true);
    if (std::wcscmp(argv[1], L"--script") == 0) {
        if (argc != 3) {
            std::fputs("usage: vndriver --script FILE\n", stderr);
            return 2;
        }
        FILE* script = _wfopen(argv[2], L"rb");
        if (!script) {
            std::fprintf(stderr, "vndriver: cannot open script %s\n", ToUtf8(argv[2]).c_str());
            return 2;
        }
        int code = RunLines(script, false);
        std::fclose(script);
        return code;
    }
    std::vector<std::wstring> words(argv + 1, argv + argc);
    Session session;
    std::string error;
    bool ok = session.Execute(words, error);
    if (!ok) Emit("error\t" + error);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
