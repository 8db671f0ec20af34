// sleeper_win32.cpp -- a process that just stays running, for the running-program check
#include <windows.h>

int main() {
    Sleep(60000);
    return 0;
}
