// window_module.cpp -- the module that dialogs and icons are loaded from, and each thread's message loop
#include "ui/window/window_module.h"

HINSTANCE CWindowModule::Instance() const {
    return instance_ ? instance_ : GetModuleHandleW(nullptr);
}

void CWindowModule::AddMessageLoop(CMessageLoop* loop) {
    DWORD thread = GetCurrentThreadId();
    AcquireSRWLockExclusive(&lock_);
    bool replaced = false;
    for (ThreadLoop* entry : loops_) {
        if (entry->threadId == thread) {
            entry->loop = loop;
            replaced = true;
        }
    }
    if (!replaced) loops_.push_back(std::unique_ptr<ThreadLoop>(new ThreadLoop{thread, loop}));
    ReleaseSRWLockExclusive(&lock_);
}

void CWindowModule::RemoveMessageLoop() {
    DWORD thread = GetCurrentThreadId();
    AcquireSRWLockExclusive(&lock_);
    for (size_t i = 0; i < loops_.size(); ++i) {
        if (loops_[i]->threadId == thread) {
            loops_.erase(i);
            break;
        }
    }
    ReleaseSRWLockExclusive(&lock_);
}

CMessageLoop* CWindowModule::GetMessageLoop() const {
    return GetMessageLoop(GetCurrentThreadId());
}

// Exclusive like the writers: a look-up takes a moment and the threads
// rarely meet here, and the shared pair would be two more imports.
CMessageLoop* CWindowModule::GetMessageLoop(DWORD threadId) const {
    CMessageLoop* found = nullptr;
    AcquireSRWLockExclusive(&lock_);
    for (const ThreadLoop* entry : loops_) {
        if (entry->threadId == threadId) found = entry->loop;
    }
    ReleaseSRWLockExclusive(&lock_);
    return found;
}

namespace {
CWindowModule theModule;
}

CWindowModule& WindowModule() {
    return theModule;
}
