// bench_app.cpp -- the benchmark payload's application, which exits at once; "warm" makes a window first.
//
// An update starts the application at its end. The benchmark also starts it
// with "warm" in every fresh prefix before timing an installer: Wine's first
// window in a prefix starts its desktop process, a cost of Wine, not of the
// installer that happens to come first.
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    if (std::wcscmp(commandLine, L"warm") == 0) {
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (window) DestroyWindow(window);
    }
    return 0;
}
