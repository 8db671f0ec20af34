#!/usr/bin/env python3
"""install_report.py -- the table of install_bench.sh: medians, ratios and targets; exit 1 when a target is missed.

    install_report.py RESULTS.tsv RUNS

RESULTS.tsv has one measurement a line: payload, tool, metric, value.
"""
import collections
import statistics
import sys

PAYLOADS = [("a", "(a)"), ("b", "(b)"), ("b2", "(b')")]
TARGETED = ("a", "b")
# /quiet against NSIS's /S: at most 0.8 of its time on (a), at most its time on (b)
INSTALL_TIME_LIMIT = {"a": 0.8, "b": 1.0}
LINEARITY_LIMIT = 10.5
MEMORY_LIMIT_MB = 32
CHECK_SHARE_LIMIT = 0.10


def load(path):
    values = collections.defaultdict(list)
    with open(path) as f:
        for line in f:
            payload, tool, metric, value = line.rstrip("\n").split("\t")
            values[(payload, tool, metric)].append(float(value))
    return values


def main():
    values = load(sys.argv[1])
    runs = sys.argv[2]
    verdicts = []

    def median(payload, tool, metric):
        found = values.get((payload, tool, metric))
        return statistics.median(found) if found else float("nan")

    def peak(payload, tool, metric):
        return max(values.get((payload, tool, metric), [float("nan")]))

    def row(label, ours, theirs, unit, scale, targeted, limit=1.0):
        ratio = ours / theirs if theirs else float("nan")
        verdict = ""
        if targeted:
            met = ratio <= limit
            verdict = "<= %.2f  " % limit + ("met" if met else "MISSED")
            verdicts.append(met)
        print("  %-22s %10.3f %-2s %10.3f %-2s %8.2f   %s" % (label, ours / scale, unit, theirs / scale, unit, ratio,
                                                          verdict))

    print("Install benchmark: median of %s runs each; Wine 8.0 (wine64), every installation in a fresh prefix"
          % runs)
    print("under Xvfb; x86_64 installers: vnis setup started with /quiet, NSIS 3.08 (amd64-unicode, zlib) with")
    print("/S. Install time and memory are measured inside Wine by bench_launch.exe (process start to exit;")
    print("working set sampled every 5 ms); packaging time is the wall time of vnpack build / makensis. The")
    print("payload check (the whole archive against its CRC-32, part of the install time) is timed alone inside")
    print("Wine by payload_check.exe: the fastest of 5 checks, on the same setup, after packaging.")
    print()
    print("  %-22s %13s %13s %8s   %s" % ("", "vnis", "NSIS", "ratio", "target"))
    for payload, title in PAYLOADS:
        print("%s %.0f files, %.1f MB" % (title, median(payload, "payload", "files"),
                                        median(payload, "payload", "bytes") / 1e6))
        targeted = payload in TARGETED
        for tool in ("vnis", "nsis"):
            wrong = sum(values.get((payload, tool, "files_wrong"), [1]))
            if wrong:
                print("  %s: %d runs left files missing or different; their times do not count" %
                      (tool, int(wrong)))
                if tool == "vnis":
                    verdicts.append(False)
        row("install time", median(payload, "vnis", "elapsed_ms"), median(payload, "nsis", "elapsed_ms"), "s",
            1000, targeted, INSTALL_TIME_LIMIT.get(payload, 1.0))
        install = median(payload, "vnis", "elapsed_ms")
        check = median(payload, "vnis", "crc_ms")
        share = check / install
        met = share <= CHECK_SHARE_LIMIT
        if targeted:
            verdicts.append(met)
        print("  %-22s %10.3f s  %s %6.1f%% of vnis's install time   <= %d%%  %s" % (
            "payload check", check / 1000, " " * 9, share * 100, CHECK_SHARE_LIMIT * 100,
            ("met" if met else "MISSED") if targeted else ""))
        print("  %-22s %10.3f s  %s %6.1f%% (setups without a recorded CRC-32)" % (
            "  member by member", median(payload, "vnis", "members_ms") / 1000, " " * 9,
            median(payload, "vnis", "members_ms") / install * 100))
        row("setup size", median(payload, "vnis", "size"), median(payload, "nsis", "size"), "MB", 1e6, targeted)
        row("packaging time", median(payload, "vnis", "pack_ms"), median(payload, "nsis", "pack_ms"), "s", 1000,
            targeted)
        ws = peak(payload, "vnis", "peak_ws_kb") / 1024
        private = peak(payload, "vnis", "peak_private_kb") / 1024
        met = ws < MEMORY_LIMIT_MB
        verdicts.append(met)
        print("  %-22s %10.1f MB %10.1f MB %8.2f   < %d MB  %s" % (
            "peak working set", ws, peak(payload, "nsis", "peak_ws_kb") / 1024,
            ws / (peak(payload, "nsis", "peak_ws_kb") / 1024), MEMORY_LIMIT_MB, "met" if met else "MISSED"))
        print("  %-22s %10.1f MB %10.1f MB" % ("peak private bytes", private,
                                                peak(payload, "nsis", "peak_private_kb") / 1024))

    print("(an idle Wine process that made one window peaked at %.1f MB working set)" %
          (median("b", "idle", "peak_ws_kb") / 1024))
    ours = median("b", "vnis", "elapsed_ms") / median("b2", "vnis", "elapsed_ms")
    theirs = median("b", "nsis", "elapsed_ms") / median("b2", "nsis", "elapsed_ms")
    met = ours <= LINEARITY_LIMIT
    verdicts.append(met)
    print("linearity: install time (b) / (b')  vnis %.2f   NSIS %.2f   target <= %.1f  %s" % (
        ours, theirs, LINEARITY_LIMIT, "met" if met else "MISSED"))
    missed = verdicts.count(False)
    print()
    if missed:
        print("install bench: %d target(s) MISSED" % missed)
        return 1
    print("install bench: every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
