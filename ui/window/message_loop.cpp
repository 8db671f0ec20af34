// message_loop.cpp -- a thread's message loop with message filters and idle handlers
#include "ui/window/message_loop.h"

void CMessageLoop::AddMessageFilter(CMessageFilter* filter) {
    filters_.push_back(filter);
}

bool CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) {
    return filters_.RemoveLast(filter);
}

void CMessageLoop::AddIdleHandler(CIdleHandler* handler) {
    idleHandlers_.push_back(handler);
}

bool CMessageLoop::RemoveIdleHandler(CIdleHandler* handler) {
    return idleHandlers_.RemoveLast(handler);
}

bool CMessageLoop::PreTranslateMessage(MSG* msg) {
    // A filter may remove itself or others while it handles the message
    // (the wizard destroys itself on its last command), so the list is
    // walked by index and checked on every step.
    for (size_t i = filters_.size(); i-- > 0;) {
        if (i >= filters_.size()) continue;
        if (filters_[i]->PreTranslateMessage(msg)) return true;
    }
    return false;
}

void CMessageLoop::RunIdleHandlers() {
    for (size_t i = 0; i < idleHandlers_.size(); ++i) idleHandlers_[i]->OnIdle();
}

int CMessageLoop::Run() {
    MSG msg = {};
    for (;;) {
        if (!idleHandlers_.empty() && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            RunIdleHandlers();
        }
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) continue;  // an invalid message, not the end of the loop
        if (!got) break;
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
