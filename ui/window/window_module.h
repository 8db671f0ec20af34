// window_module.h -- the module that dialogs and icons are loaded from, and each thread's message loop
#pragma once

#include <windows.h>

#include "tree/pointer_slots.h"

class CMessageLoop;

// One per process (WindowModule()). The instance defaults to the executable
// itself, so a program that never calls Init still finds its templates.
class CWindowModule {
public:
    void Init(HINSTANCE instance) { instance_ = instance; }
    HINSTANCE Instance() const;

    // One loop per thread; adding again for the same thread replaces it.
    void AddMessageLoop(CMessageLoop* loop);
    // Removes the calling thread's loop.
    void RemoveMessageLoop();
    // The loop of the calling thread, or null.
    CMessageLoop* GetMessageLoop() const;
    CMessageLoop* GetMessageLoop(DWORD threadId) const;

private:
    struct ThreadLoop {
        DWORD threadId;
        CMessageLoop* loop;
    };

    HINSTANCE instance_ = nullptr;
    // The worker thread may ask while the user-interface thread registers.
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    OwnedList<ThreadLoop> loops_;
};

CWindowModule& WindowModule();
