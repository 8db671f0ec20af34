// process_start.h -- starting a program by its full path, without the shell
#pragma once

#include <cstdint>

#include "tree/text_convert.h"

#ifdef _WIN32
// CreateProcessW of `program` with `arguments` behind its quoted path, in
// `workFolder`, with extra creation flags (such as CREATE_NO_WINDOW). The
// handles are closed at once. Answers 0 or the system error code.
uint32_t StartProcess(const VN::WString& program, const VN::WString& arguments, const VN::WString& workFolder,
                      uint32_t flags);
// The same, keeping the process's handle for WaitForProcess.
uint32_t StartProcess(const VN::WString& program, const VN::WString& arguments, const VN::WString& workFolder,
                      uint32_t flags, void** process);
// Waits for the process to end, closes its handle and answers its exit
// code (1603, a fatal error, when it cannot be read).
uint32_t WaitForProcess(void* process);

// A file in System32 (GetSystemDirectoryW); empty on failure.
VN::WString SystemFile(const char16_t* name);
#endif
