#!/usr/bin/env python3
"""Counts the test cases of one or more build trees and prints the totals.

Each tree's ctest runs leave JUnit reports (ctest.xml, and ctest-NAME.xml for
a run of a part of the tree) with one entry per ctest test; a ctest test that runs a GoogleTest executable also leaves that
executable's own report (test-results/NAME.xml), whose cases are counted
instead of the single ctest entry.

    summarize-tests.py LABEL=BUILD_DIR [LABEL=BUILD_DIR ...] [--skipped LABEL=REASON ...]

A tree named with --skipped ran only part of its tests (a machine that cannot
run them all): the rest are counted as skipped, with the reason. What the
tree holds is read from the build itself: ctest's list of entries, and the
GoogleTest cases in the test sources it compiled (compile_commands.json).
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

GTEST_CASE = re.compile(r"^\s*TEST(?:_F)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.MULTILINE)
GTEST_FLAG = "--gtest_output="


def case_outcome(case):
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.get("result") == "skipped" or case.find("skipped") is not None:
        return "skipped"
    return "passed"


def count_gtest(path):
    outcomes = [case_outcome(case) for case in ET.parse(path).getroot().iter("testcase")]
    return outcomes.count("passed"), outcomes.count("failed"), outcomes.count("skipped")


def case_names(path):
    """The names of a report's cases, as Suite.Name."""
    return {f"{case.get('classname')}.{case.get('name')}"
            for case in ET.parse(path).getroot().iter("testcase")}


def ctest_entries(build_dir):
    """Every ctest entry of the tree, run or not: {name: command words}."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    return {test["name"]: test.get("command", []) for test in json.loads(listing)["tests"]}


def compiled_gtest_cases(build_dir):
    """The GoogleTest cases in the test sources the tree compiled."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        sources = {entry["file"] for entry in json.load(f)}
    cases = set()
    for source in sources:
        if f"{os.sep}tests{os.sep}" not in source or not os.path.exists(source):
            continue
        with open(source, errors="replace") as f:
            for suite, name in GTEST_CASE.findall(f.read()):
                if not name.startswith("DISABLED_"):
                    cases.add(f"{suite}.{name}")
    return cases


def junit_reports(build_dir):
    """The tree's ctest reports: ctest.xml and those of partial runs."""
    return sorted(os.path.join(build_dir, name) for name in os.listdir(build_dir)
                  if re.fullmatch(r"ctest(-[\w-]+)?\.xml", name))


def count_not_run(build_dir):
    """How many of the tree's tests did not run: GoogleTest cases of the
    compiled sources that no report holds, and other ctest entries (each one
    test) that ctest did not run."""
    ran_entries = {case.get("name") for junit in junit_reports(build_dir)
                   for case in ET.parse(junit).getroot().iter("testcase")
                   if case.get("status") != "notrun"}
    results = os.path.join(build_dir, "test-results")
    gtest_ran, other_not_run = set(), 0
    for name, command in ctest_entries(build_dir).items():
        report = os.path.join(results, name + ".xml")
        if not any(word.startswith(GTEST_FLAG) for word in command):
            other_not_run += name not in ran_entries
        elif name in ran_entries and os.path.exists(report):
            gtest_ran |= case_names(report)
    return len(compiled_gtest_cases(build_dir) - gtest_ran) + other_not_run


def count_tree(build_dir):
    reports = junit_reports(build_dir)
    if not reports:
        return None
    counts = [0, 0, 0]
    for junit in reports:
        counts = [t + c for t, c in zip(counts, count_report(build_dir, junit))]
    return tuple(counts)


def count_report(build_dir, junit):
    passed = failed = skipped = 0
    results = os.path.join(build_dir, "test-results")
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


def main(args):
    trees, reasons = [], {}
    while args:
        arg = args.pop(0)
        if arg == "--skipped":
            label, reason = args.pop(0).split("=", 1)
            reasons[label] = reason
        else:
            trees.append(arg.split("=", 1))
    total = [0, 0, 0]
    for label, build_dir in trees:
        counts = count_tree(build_dir)
        reason = reasons.get(label)
        if reason is not None:
            # A machine's limitation is neither a failure nor "no results".
            passed, failed, skipped = counts or (0, 0, 0)
            counts = (passed, failed, skipped + count_not_run(build_dir))
        elif counts is None:
            print(f"{label}: no test results")
            total[1] += 1
            continue
        line = f"{label}: {counts[0]} passed, {counts[1]} failed, {counts[2]} skipped"
        print(f"{line} ({reason})" if reason else line)
        total = [t + c for t, c in zip(total, counts)]
    print(f"{total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
