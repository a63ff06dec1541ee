#!/usr/bin/env python3
"""Counts the test cases of one or more build trees and prints the totals.

Each tree's ctest run leaves a JUnit report (ctest.xml) with one entry per
ctest test; a ctest test that runs a GoogleTest executable also leaves that
executable's own report (test-results/NAME.xml), whose cases are counted
instead of the single ctest entry.

    summarize-tests.py LABEL=BUILD_DIR [LABEL=BUILD_DIR ...]
"""
import os
import sys
import xml.etree.ElementTree as ET


def count_gtest(path):
    root = ET.parse(path).getroot()
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def count_tree(build_dir):
    passed = failed = skipped = 0
    results = os.path.join(build_dir, "test-results")
    junit = os.path.join(build_dir, "ctest.xml")
    if not os.path.exists(junit):
        return None
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        bad = case.find("failure") is not None or case.get("status") == "fail"
        report = os.path.join(results, name + ".xml")
        if os.path.exists(report) and os.path.getmtime(report) >= os.path.getmtime(junit) - 3600:
            p, f, s = count_gtest(report)
            # A crashed executable may leave a report without its failure.
            if bad and f == 0:
                f = 1
            passed, failed, skipped = passed + p, failed + f, skipped + s
        elif case.get("status") == "notrun" or case.find("skipped") is not None:
            skipped += 1
        elif bad:
            failed += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    total = [0, 0, 0]
    for arg in sys.argv[1:]:
        label, build_dir = arg.split("=", 1)
        counts = count_tree(build_dir)
        if counts is None:
            print(f"{label}: no test results")
            total[1] += 1
            continue
        print(f"{label}: {counts[0]} passed, {counts[1]} failed, {counts[2]} skipped")
        total = [t + c for t, c in zip(total, counts)]
    print(f"{total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main())
