// message_loop.h -- a thread's message loop with message filters and idle handlers
#pragma once

#include <windows.h>

#include "tree/pointer_slots.h"

// Sees every message of the thread before it is dispatched; true takes it.
class CMessageFilter {
public:
    virtual bool PreTranslateMessage(MSG* msg) = 0;

protected:
    ~CMessageFilter() = default;
};

// Called when the thread's queue has run empty.
class CIdleHandler {
public:
    virtual void OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMessageLoop {
public:
    // Adding a filter twice asks it twice; removal takes one registration.
    void AddMessageFilter(CMessageFilter* filter);
    bool RemoveMessageFilter(CMessageFilter* filter);
    void AddIdleHandler(CIdleHandler* handler);
    bool RemoveIdleHandler(CIdleHandler* handler);

    // Until WM_QUIT; answers its wParam.
    int Run();

    // The filters, the last added first; the first that takes the message
    // ends its processing. True when one took it.
    bool PreTranslateMessage(MSG* msg);

private:
    void RunIdleHandlers();

    // the untyped pointer list: no vector code of their own
    PointerList<CMessageFilter> filters_;
    PointerList<CIdleHandler> idleHandlers_;
};
