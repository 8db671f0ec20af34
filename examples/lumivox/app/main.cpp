// main.cpp -- Lumivox, the small example application that the demo setup installs.
#include <windows.h>

namespace {

// Shows one window of fixed size with a painted band, a logo, two texts and a Close button.
// wWinMain registers the class, makes the two fonts and hands their address through
// CreateWindowExW to WM_CREATE, which keeps it in the window's user data for later messages. The
// fonts live on wWinMain's stack, so they must outlast the window. Closing the window posts the
// quit message that ends the loop.
const wchar_t kWindowClass[] = L"LumivoxMainWindow";
const wchar_t kTitle[] = L"Lumivox 2.1.2";
const wchar_t kMessage[] = L"Lumivox 2.1.2 \u2014 example application installed by vnis";
const int kCloseButtonId = 100;
const int kClientWidth = 540;
const int kClientHeight = 180;

struct WindowFonts {
    HFONT title = nullptr;
    HFONT body = nullptr;
};

// A negative height asks for a character height without the internal leading, so -26 gives larger
// letters than 26 would. The caller owns the font and must delete it.
HFONT MakeFont(int height, int weight)
{
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
}

// A light vertical band from soft blue to soft violet, drawn in strips so
// that no image library is needed.
void PaintBackground(HDC dc, const RECT& client)
{
    const int height = client.bottom - client.top;
    const int strips = 64;
    for (int i = 0; i < strips; ++i) {
        // Dividing by strips - 1 lets the last strip reach the end colour exactly: red is 232 at i
        // = 0, 237 at i = 31 and 244 at i = 63.
        const int r = 232 + (244 - 232) * i / (strips - 1);
        const int g = 238 + (234 - 238) * i / (strips - 1);
        const int b = 252 + (250 - 252) * i / (strips - 1);
        RECT strip = client;
        // One strip's bottom is the same expression as the next one's top, so rounding leaves no
        // gap. At height 180 the first strips cover 0 to 2 and 2 to 5, and the last ends at 180.
        strip.top = client.top + height * i / strips;
        strip.bottom = client.top + height * (i + 1) / strips;
        HBRUSH brush = CreateSolidBrush(RGB(r, g, b));
        FillRect(dc, &strip, brush);
        DeleteObject(brush);
    }
}

void PaintLogo(HDC dc, int x, int y, int size)
{
    HBRUSH halo = CreateSolidBrush(RGB(196, 188, 246));
    HBRUSH core = CreateSolidBrush(RGB(110, 96, 226));
    // Without the null pen, Ellipse would draw an outline around both discs.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, halo);
    Ellipse(dc, x, y, x + size, y + size);
    SelectObject(dc, core);
    // At size 40 the inset is 10, which centres a core 20 across in the halo.
    const int inset = size / 4;
    Ellipse(dc, x + inset, y + inset, x + size - inset, y + size - inset);
    // The old objects go back first, because a brush must not be deleted while it is selected into
    // a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(core);
    DeleteObject(halo);
}

void PaintWindow(HWND window, const WindowFonts& fonts)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    PaintBackground(dc, client);
    PaintLogo(dc, 24, 28, 40);

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(48, 40, 110));
    HGDIOBJ oldFont = SelectObject(dc, fonts.title);
    RECT titleRect = {80, 26, client.right - 20, 60};
    DrawTextW(dc, L"Lumivox", -1, &titleRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);

    SelectObject(dc, fonts.body);
    SetTextColor(dc, RGB(60, 60, 80));
    RECT bodyRect = {80, 64, client.right - 20, 120};
    DrawTextW(dc, kMessage, -1, &bodyRect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_CREATE has stored the pointer.
    WindowFonts* fonts = reinterpret_cast<WindowFonts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        fonts = static_cast<WindowFonts*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fonts));
        // For a child window the menu argument carries the control id, which WM_COMMAND later
        // reports. The position leaves 16 units free to the right and below: 540 - 112 + 96 is
        // 524, and 180 - 44 + 28 is 164.
        HWND button = CreateWindowExW(0, L"BUTTON", L"Close",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                      kClientWidth - 112, kClientHeight - 44, 96, 28, window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCloseButtonId)),
                                      nullptr, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(fonts->body), TRUE);
        SetFocus(button);
        return 0;
    }
    case WM_COMMAND:
        // IDCANCEL is what IsDialogMessageW sends when Escape is pressed.
        if (LOWORD(wParam) == kCloseButtonId || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT:
        if (fonts) {
            PaintWindow(window, *fonts);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, WindowFonts* fonts)
{
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The wanted client area grows to the outer frame; left and top become negative, so the
    // window's size is taken from the differences.
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    return CreateWindowExW(0, kWindowClass, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, fonts);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    if (!RegisterWindowClass(instance))
        return 1;
    WindowFonts fonts;
    fonts.title = MakeFont(-26, FW_BOLD);
    fonts.body = MakeFont(-15, FW_NORMAL);
    HWND window = CreateMainWindow(instance, &fonts);
    if (!window)
        return 1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG msg;
    // GetMessageW gives 0 for the quit message but -1 on an error, which a plain truth test would
    // take for a message.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Gives the window Tab and Escape handling like a dialog's; a message handled here must
        // not be dispatched again.
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    DeleteObject(fonts.title);
    DeleteObject(fonts.body);
    return static_cast<int>(msg.wParam);
}
