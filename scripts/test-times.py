#!/usr/bin/env python3
"""test-times.py [--top N] BUILD... -- the slowest tests of the last ctest runs, against their timeouts

Reads BUILD/Testing/junit.xml (ctest --output-junit Testing/junit.xml, as
`make test` runs it) and each test's TIMEOUT (ctest --show-only=json-v1), and
prints the N slowest tests of all builds (default 12), each with its share of
its timeout. A test that needed more than half of its timeout is marked: on a
busy machine it is the next to time out. The exit code is 0 unless a build
has no results to read; slowness alone never fails (speed goals are
benchmarks, `make bench`).
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path



def timeouts(build):
    shown = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                           capture_output=True, text=True)
    if shown.returncode != 0:
        return {}
    limits = {}
    for test in json.loads(shown.stdout).get("tests", []):
        limit = None  # ctest sets no limit of its own
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                limit = float(prop["value"])
        limits[test["name"]] = limit
    return limits


def results(build):
    """(name, seconds, status) of each test of the build's last run."""
    report = Path(build) / "Testing" / "junit.xml"
    root = ElementTree.parse(report).getroot()
    return [(case.get("name"), float(case.get("time", "0")), case.get("status", ""))
            for case in root.iter("testcase")]


def main(args):
    top = 12
    if args[:1] == ["--top"] and len(args) >= 2:
        top, args = int(args[1]), args[2:]
    if not args:
        raise SystemExit(__doc__)
    rows, missing = [], []
    for build in args:
        try:
            cases = results(build)
        except (OSError, ElementTree.ParseError) as error:
            missing.append(f"{build}: no test results ({error})")
            continue
        limits = timeouts(build)
        name = Path(build).name
        for test, seconds, status in cases:
            rows.append((seconds, name, test, limits.get(test), status))
    rows.sort(reverse=True)
    print("slowest tests (wall time of the last run, share of the test's timeout):")
    for seconds, build, test, limit, status in rows[:top]:
        state = "" if status in ("run", "") else f"  ({status})"
        if limit is None:
            print(f"  {build:6} {test:36} {seconds:7.1f} s, no timeout{state}")
            continue
        share = seconds / limit
        mark = "  MORE THAN HALF ITS TIMEOUT" if share > 0.5 else ""
        print(f"  {build:6} {test:36} {seconds:7.1f} s of {limit:5.0f} s  {share:4.0%}{mark}{state}")
    over = [row for row in rows if row[3] is not None and row[0] / row[3] > 0.5]
    print(f"tests over half their timeout: {len(over)} of {len(rows)}")
    for line in missing:
        print("test-times: " + line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
