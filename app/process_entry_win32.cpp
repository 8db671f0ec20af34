// process_entry_win32.cpp -- where the process starts: static constructors, then wWinMain, then the exit
//
// The C runtime's own start-up prepares what a C program may need (argument
// vectors, stdio modes, math error hooks, signal emulation, exit handlers)
// and links printf for its messages: about 6 KB that the setup program never
// uses. msvcrt.dll initialises itself when it loads, so its allocation works
// without that start-up. The process ends by ExitProcess, as exit() ended
// it; no destructor of ours runs then, and none has more to do than free
// memory or close handles, which the end of the process does.
#include <windows.h>

#include "app/command_line.h"

// The linker's list of static constructors: -1, the functions, then 0.
extern "C" void (*__CTOR_LIST__[])();

namespace {

// In reverse, as the runtime did: constructors of one module run in their
// order of definition however the list holds them.
void RunStaticConstructors() {
    size_t count = 0;
    while (__CTOR_LIST__[count + 1]) ++count;
    for (size_t i = count; i > 0; --i) __CTOR_LIST__[i]();
}

int ShowCommand() {
    STARTUPINFOW startup;
    GetStartupInfoW(&startup);
    return startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

// Named to the linker by -e (cmake/setup-program.cmake). The 32-bit system
// calls it with the stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer, noreturn)) void WINAPI SetupProcessEntry() {
    RunStaticConstructors();
    PWSTR line = GetCommandLineW();
    PWSTR tail = line + TailStart(std::u16string_view(reinterpret_cast<const char16_t*>(line)));
    ExitProcess(UINT(wWinMain(GetModuleHandleW(nullptr), nullptr, tail, ShowCommand())));
}
