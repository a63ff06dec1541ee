"""The closing counts of `make test`: full runs as ctest and GoogleTest report
them; partial runs with the tests that did not run counted as skipped."""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "summarize-tests.py"
REASON = "this machine runs no 32-bit programs; ran the emulated smoke set"


def gtest_report(cases):
    """A GoogleTest report: cases as (suite, name, failed)."""
    body = "".join(
        f'<testcase name="{name}" classname="{suite}">'
        + ('<failure message="x"/>' if failed else "") + "</testcase>"
        for suite, name, failed in cases)
    return f'<testsuites><testsuite name="all">{body}</testsuite></testsuites>'


class Tree:
    """A made-up build tree: compiled test sources, ctest entries, results."""

    def __init__(self, root):
        self.dir = root / "build"
        (self.dir / "test-results").mkdir(parents=True)
        self.sources = root / "tests"
        self.sources.mkdir()
        self.entries = {}

    def source(self, name, text):
        (self.sources / name).write_text(text)
        commands = [{"file": str(path)} for path in self.sources.iterdir()]
        (self.dir / "compile_commands.json").write_text(json.dumps(commands))

    def entry(self, name, gtest=True):
        flag = f"--gtest_output=xml:{name}.xml" if gtest else "--check"
        self.entries[name] = ["runner.exe", flag]

    def ran(self, statuses, reports=None, junit="ctest.xml"):
        """ctest's own report ({entry: status}) and GoogleTest reports."""
        body = "".join(f'<testcase name="{name}" status="{status}">'
                       + ('<failure message="x"/>' if status == "fail" else "") + "</testcase>"
                       for name, status in statuses.items())
        (self.dir / junit).write_text(f"<testsuite>{body}</testsuite>")
        for name, cases in (reports or {}).items():
            (self.dir / "test-results" / f"{name}.xml").write_text(gtest_report(cases))

    def summarize(self, *extra):
        # ctest itself is stood in for: it lists the tree's entries.
        bin_dir = self.dir.parent / "bin"
        bin_dir.mkdir(exist_ok=True)
        listing = {"tests": [{"name": n, "command": c} for n, c in self.entries.items()]}
        fake = bin_dir / "ctest"
        fake.write_text(f"#!/bin/sh\ncat <<'EOF'\n{json.dumps(listing)}\nEOF\n")
        fake.chmod(0o755)
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
        result = subprocess.run([sys.executable, str(SCRIPT), f"win32={self.dir}", *extra],
                                env=env, capture_output=True, text=True, check=False)
        return result.returncode, result.stdout.splitlines()


@pytest.fixture
def tree(tmp_path):
    tree = Tree(tmp_path)
    tree.source("area_test.cpp", "TEST(Area, One) {}\nTEST_F(Area, Two) {}\n"
                "  TEST(Area, DISABLED_Off) {}\n// TEST(Not, Counted) is a comment\n")
    tree.source("e2e_test.cpp", "TEST(SampleSet, Plays) {}\nTEST(SampleSet, Breaks) {}\n")
    tree.entry("area")
    tree.entry("e2e")
    tree.entry("e2e_smoke")
    tree.entry("samples_check", gtest=False)
    return tree


def test_a_full_run_counts_the_reports_cases(tree):
    tree.ran({"area": "pass", "e2e": "fail", "samples_check": "pass"},
             {"area": [("Area", "One", False), ("Area", "Two", False)],
              "e2e": [("SampleSet", "Plays", False), ("SampleSet", "Breaks", True)]})
    status, out = tree.summarize()
    assert out == ["win32: 4 passed, 1 failed, 0 skipped", "4 passed, 1 failed, 0 skipped"]
    assert status == 1


def test_a_full_run_without_results_fails(tree):
    status, out = tree.summarize()
    assert status == 1 and out[0] == "win32: no test results"


def test_a_partial_run_counts_what_did_not_run_as_skipped(tree):
    tree.ran({"e2e_smoke": "pass"}, {"e2e_smoke": [("SampleSet", "Plays", False)]})
    status, out = tree.summarize("--skipped", f"win32={REASON}")
    # Area.One, Area.Two, SampleSet.Breaks and the plain samples_check entry.
    assert out == [f"win32: 1 passed, 0 failed, 4 skipped ({REASON})",
                   "1 passed, 0 failed, 4 skipped"]
    assert status == 0


def test_a_failure_among_what_ran_still_fails(tree):
    tree.ran({"e2e_smoke": "fail"}, {"e2e_smoke": [("SampleSet", "Plays", True)]})
    status, out = tree.summarize("--skipped", f"win32={REASON}")
    assert out[0] == f"win32: 0 passed, 1 failed, 4 skipped ({REASON})"
    assert status == 1


def test_nothing_run_at_all_is_all_skipped(tree):
    status, out = tree.summarize("--skipped", f"win32={REASON}")
    assert out[0] == f"win32: 0 passed, 0 failed, 5 skipped ({REASON})"
    assert status == 0


def test_a_run_in_parts_counts_every_part(tree):
    # The static checks run apart from the smoke set, each with its report.
    tree.ran({"samples_check": "pass"}, junit="ctest-static.xml")
    tree.ran({"e2e_smoke": "pass"}, {"e2e_smoke": [("SampleSet", "Plays", False)]})
    status, out = tree.summarize("--skipped", f"win32={REASON}")
    assert out[0] == f"win32: 2 passed, 0 failed, 3 skipped ({REASON})"
    assert status == 0
