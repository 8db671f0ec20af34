// bench_launch.cpp -- starts one installer, waits for it and prints its wall time and peak memory.
//
//   bench_launch.exe PROGRAM.exe [ARGS...]
//   -> "elapsed_ms=N exit=N peak_ws_kb=N peak_private_kb=N"
//
// Timing from inside Wine leaves out the start of Wine itself, which costs
// both installers the same and would blur the linearity check. Wine answers
// memory queries from the live process only, so the counters are sampled
// while the installer runs: the working-set peak is a high-water mark, the
// private bytes are kept as the largest sample.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct MemoryPeak {
    SIZE_T workingSet = 0;
    SIZE_T privateBytes = 0;
};

void Sample(HANDLE process, MemoryPeak& peak) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(process, &counters, sizeof(counters))) return;
    if (counters.PeakWorkingSetSize > peak.workingSet) peak.workingSet = counters.PeakWorkingSetSize;
    if (counters.PagefileUsage > peak.privateBytes) peak.privateBytes = counters.PagefileUsage;
    if (counters.PeakPagefileUsage > peak.privateBytes) peak.privateBytes = counters.PeakPagefileUsage;
}

std::wstring QuotedCommandLine(int argc, wchar_t** argv) {
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += L' ';
        bool quote = std::wcschr(argv[i], L' ') != nullptr;
        if (quote) line += L'"';
        line += argv[i];
        if (quote) line += L'"';
    }
    return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_launch PROGRAM.exe [ARGS...]\n");
        return 2;
    }
    std::wstring line = QuotedCommandLine(argc, argv);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(argv[1], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "bench_launch: cannot start %ls (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    MemoryPeak peak;
    while (WaitForSingleObject(info.hProcess, 5) == WAIT_TIMEOUT) Sample(info.hProcess, peak);
    QueryPerformanceCounter(&end);
    Sample(info.hProcess, peak);  // succeeds on Windows, where the counters outlive the process
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    std::printf("elapsed_ms=%.1f exit=%lu peak_ws_kb=%llu peak_private_kb=%llu\n", ms, exitCode,
                (unsigned long long)(peak.workingSet / 1024), (unsigned long long)(peak.privateBytes / 1024));
    return 0;
}
