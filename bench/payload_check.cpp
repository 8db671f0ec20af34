// payload_check.cpp -- times the setup's whole-payload check on a built setup, as the setup makes it at start.
//
//   payload_check.exe SETUP.exe [RUNS]
//   -> "crc_ms=N members_ms=N" (the fastest of RUNS, default 5)
//
// crc_ms: the archive's bytes against the trailer's CRC-32, what a setup of
// today checks; members_ms: every member decoded against its own CRC-32,
// what a setup built before the CRC-32 was recorded gets instead. Timed
// inside Wine, like the installation it is compared with.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "engine/payload_location.h"
#include "engine/zip_archive.h"

namespace {

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The fastest of `runs` checks, each on a freshly opened archive; -1 when
// the check fails.
double FastestCheck(const wchar_t* path, bool recorded, int runs) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        VN::FileStream file;
        PayloadLocation where;
        ZipArchive archive;
        double start = Now();
        if (!file.Open(VN::FromWide(path), true) || LocatePayload(file.GetHandle(), &where) != LocateStatus::Ok ||
            !archive.Open(file.GetHandle(), where))
            return -1;
        if (archive.VerifyPayload(recorded ? where.trailer.archiveCrc : 0) != ExtractStatus::Ok) return -1;
        double ms = Now() - start;
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: payload_check SETUP.exe [RUNS]\n");
        return 2;
    }
    int runs = argc > 2 ? _wtoi(argv[2]) : 5;
    double crc = FastestCheck(argv[1], true, runs);
    double members = FastestCheck(argv[1], false, runs);
    if (crc < 0 || members < 0) {
        std::fprintf(stderr, "payload_check: %ls is refused\n", argv[1]);
        return 1;
    }
    std::printf("crc_ms=%.1f members_ms=%.1f\n", crc, members);
    return 0;
}
