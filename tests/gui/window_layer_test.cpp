// window_layer_test.cpp -- the message loop, the module's loop registry and the dialog base on real windows
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "ui/window/dialog_window.h"
#include "ui/window/message_loop.h"
#include "ui/window/window_geometry.h"
#include "ui/window/window_helpers.h"
#include "ui/window/window_module.h"

namespace {

const UINT kPopupTemplate = 901;
const UINT kChildTemplate = 902;
const UINT kAskResult = WM_USER + 5;

// Records the order in which filters are asked; takes the messages it is told to.
class RecordingFilter : public CMessageFilter {
public:
    RecordingFilter(std::vector<int>& log, int name, UINT takes) : log_(log), name_(name), takes_(takes) {}
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message < WM_USER) return false;
        log_.push_back(name_);
        if (removeFrom) removeFrom->RemoveMessageFilter(this);
        return msg->message == takes_;
    }
    CMessageLoop* removeFrom = nullptr;

private:
    std::vector<int>& log_;
    int name_;
    UINT takes_;
};

TEST(MessageLoop, AsksTheLastFilterFirstAndStopsAtTheOneThatTakes) {
    std::vector<int> log;
    RecordingFilter first(log, 1, WM_USER + 1), second(log, 2, WM_USER + 2), third(log, 3, 0);
    CMessageLoop loop;
    loop.AddMessageFilter(&first);
    loop.AddMessageFilter(&second);
    loop.AddMessageFilter(&third);

    MSG msg = {};
    msg.message = WM_USER + 2;
    EXPECT_TRUE(loop.PreTranslateMessage(&msg));
    EXPECT_EQ(log, (std::vector<int>{3, 2}));

    log.clear();
    msg.message = WM_USER + 9;
    EXPECT_FALSE(loop.PreTranslateMessage(&msg));
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));

    log.clear();
    EXPECT_TRUE(loop.RemoveMessageFilter(&second));
    EXPECT_FALSE(loop.RemoveMessageFilter(&second));
    loop.PreTranslateMessage(&msg);
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
}

TEST(MessageLoop, AFilterMayRemoveItselfWhileAsked) {
    std::vector<int> log;
    RecordingFilter stays(log, 1, 0), leaves(log, 2, 0);
    CMessageLoop loop;
    loop.AddMessageFilter(&stays);
    loop.AddMessageFilter(&leaves);
    leaves.removeFrom = &loop;

    MSG msg = {};
    msg.message = WM_USER + 1;
    loop.PreTranslateMessage(&msg);
    loop.PreTranslateMessage(&msg);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 1}));
}

// Ends the loop the first time the queue runs empty.
class QuittingIdle : public CIdleHandler {
public:
    void OnIdle() override {
        if (++calls == 1) PostQuitMessage(7);
    }
    int calls = 0;
};

TEST(MessageLoop, RunsIdleHandlersWhenEmptyAndEndsWithTheQuitCode) {
    std::vector<int> log;
    RecordingFilter filter(log, 1, WM_USER + 1);
    QuittingIdle idle;
    CMessageLoop loop;
    loop.AddMessageFilter(&filter);
    loop.AddIdleHandler(&idle);

    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0);
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(idle.calls, 1);
}

DWORD WINAPI FindLoopOfThread(void* threadId) {
    CMessageLoop* ownLoop = WindowModule().GetMessageLoop();
    CMessageLoop* uiLoop = WindowModule().GetMessageLoop(*static_cast<DWORD*>(threadId));
    return ownLoop == nullptr && uiLoop != nullptr ? 0 : 1;
}

TEST(WindowModule, KeepsOneLoopPerThread) {
    CMessageLoop loop, replacement;
    WindowModule().AddMessageLoop(&loop);
    EXPECT_EQ(WindowModule().GetMessageLoop(), &loop);

    DWORD self = GetCurrentThreadId();
    HANDLE other = CreateThread(nullptr, 0, FindLoopOfThread, &self, 0, nullptr);
    ASSERT_NE(other, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD otherResult = 1;
    GetExitCodeThread(other, &otherResult);
    CloseHandle(other);
    EXPECT_EQ(otherResult, 0u) << "another thread has no loop of its own but finds this one by id";

    WindowModule().AddMessageLoop(&replacement);
    EXPECT_EQ(WindowModule().GetMessageLoop(), &replacement);
    WindowModule().RemoveMessageLoop();
    EXPECT_EQ(WindowModule().GetMessageLoop(), nullptr);
}

// A dialog that records what reaches it and does what the test asks at
// initialisation.
class ProbeDialog : public CDialogWindow {
public:
    enum class OnInit { Nothing, EndWithParam, DestroySelf };

    explicit ProbeDialog(UINT templateId, OnInit onInit = OnInit::Nothing)
        : CDialogWindow(templateId), onInit_(onInit) {}

    LPARAM initParam = -1;
    HWND handleAtInit = nullptr;
    int finalMessages = 0;
    HBRUSH brush = nullptr;

protected:
    bool HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) override {
        switch (msg) {
            case WM_INITDIALOG:
                initParam = lParam;
                handleAtInit = Handle();
                if (onInit_ == OnInit::EndWithParam) EndDialog(lParam);
                if (onInit_ == OnInit::DestroySelf) DestroyWindow();
                result = TRUE;
                return true;
            case kAskResult:
                result = 42;
                return true;
            case WM_CTLCOLORDLG:
                result = reinterpret_cast<LRESULT>(brush);
                return true;
        }
        return false;
    }
    void OnFinalMessage() override { ++finalMessages; }

private:
    OnInit onInit_;
};

TEST(DialogWindow, ModalDialogGetsItsParamAndEndsWithItsResult) {
    ProbeDialog dialog(kPopupTemplate, ProbeDialog::OnInit::EndWithParam);
    EXPECT_EQ(dialog.DoModal(nullptr, 17), 17);
    EXPECT_EQ(dialog.initParam, 17);
    EXPECT_NE(dialog.handleAtInit, nullptr);
    EXPECT_EQ(dialog.Handle(), nullptr) << "unbound once the window is gone";
    EXPECT_EQ(dialog.finalMessages, 1);
}

TEST(DialogWindow, MissingTemplateFails) {
    ProbeDialog modal(999);
    EXPECT_EQ(modal.DoModal(nullptr), -1);
    ProbeDialog modeless(999);
    EXPECT_EQ(modeless.Create(nullptr), nullptr);
    EXPECT_EQ(modeless.finalMessages, 0);
}

TEST(DialogWindow, ModelessDialogAnswersMessagesUntilDestroyed) {
    ProbeDialog dialog(kPopupTemplate);
    HWND window = dialog.Create(nullptr, 5);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.Handle(), window);
    EXPECT_EQ(dialog.initParam, 5);

    // An ordinary result travels through DWLP_MSGRESULT, a brush directly.
    EXPECT_EQ(SendMessageW(window, kAskResult, 0, 0), 42);
    dialog.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SendMessageW(window, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(dialog.brush));

    dialog.SetItemText(1006, u"Grüße");
    EXPECT_EQ(dialog.GetItemText(1006), u"Grüße");
    dialog.SetCaption(u"Заголовок");
    EXPECT_EQ(UI::GetWindowString(window), u"Заголовок");

    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(dialog.finalMessages, 1);
    EXPECT_FALSE(dialog.DestroyWindow());
}

TEST(DialogWindow, DialogThatDestroysItselfWhileInitialisingReportsNoWindow) {
    ProbeDialog dialog(kPopupTemplate, ProbeDialog::OnInit::DestroySelf);
    EXPECT_EQ(dialog.Create(nullptr), nullptr);
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(dialog.finalMessages, 1);
}

TEST(DialogWindow, PageIsAChildOfItsParentAndDiesWithItsObject) {
    ProbeDialog frame(kPopupTemplate);
    ASSERT_NE(frame.Create(nullptr), nullptr);
    HWND pageWindow = nullptr;
    {
        ProbeDialog page(kChildTemplate);
        pageWindow = page.Create(frame.Handle());
        ASSERT_NE(pageWindow, nullptr);
        EXPECT_EQ(GetParent(pageWindow), frame.Handle());
        EXPECT_EQ(page.GetItemText(1003), u"Page");
    }
    EXPECT_FALSE(IsWindow(pageWindow)) << "an object must not leave its window behind";
    frame.DestroyWindow();
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

UI::Rect ToRect(const RECT& r) {
    return UI::Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                    static_cast<int>(r.bottom)};
}

UI::Point ExpectedCentre(HWND window, const RECT& centring) {
    RECT own;
    GetWindowRect(window, &own);
    return UI::CenteredPosition(ToRect(centring), ToRect(WorkAreaOf(window)), own.right - own.left,
                                own.bottom - own.top);
}

TEST(CenterWindow, CentresOnAVisibleOwnerElseOnTheWorkArea) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 40, 30, 500, 400, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ProbeDialog dialog(kPopupTemplate);
    ASSERT_NE(dialog.Create(owner), nullptr);

    // Hidden owner: the work area.
    dialog.CenterWindow();
    RECT placed;
    GetWindowRect(dialog.Handle(), &placed);
    UI::Point expected = ExpectedCentre(dialog.Handle(), WorkAreaOf(dialog.Handle()));
    EXPECT_EQ(placed.left, expected.x);
    EXPECT_EQ(placed.top, expected.y);

    ShowWindow(owner, SW_SHOWNOACTIVATE);
    dialog.CenterWindow();
    RECT ownerRect;
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(dialog.Handle(), &placed);
    expected = ExpectedCentre(dialog.Handle(), ownerRect);
    EXPECT_EQ(placed.left, expected.x);
    EXPECT_EQ(placed.top, expected.y);
    EXPECT_NE(expected.x, ExpectedCentre(dialog.Handle(), WorkAreaOf(dialog.Handle())).x)
        << "the owner must be placed away from the work area's centre for this test";

    dialog.DestroyWindow();
    DestroyWindow(owner);
}

}  // namespace
