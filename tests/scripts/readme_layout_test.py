"""The README's source-layout table: a row for every folder of the tree
(src/, host/ and tools/ one sub-folder a row), and none for a folder that is
not there."""
import re
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
# Folders whose sub-folders have rows of their own.
SPLIT = ("src", "host", "tools")


def table_folders():
    section = (ROOT / "README.md").read_text().split("\n## Source layout\n", 1)[1]
    names = []
    for line in section.split("\n## ", 1)[0].splitlines():
        first = re.match(r"\| ([^|]*) \|", line)
        if first:
            names += re.findall(r"`([^`]+)`", first.group(1))
    return names


def tracked_folders():
    try:
        files = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True,
                               check=True).stdout.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        pytest.skip("not a git checkout")
    folders = set()
    for parts in (name.split("/") for name in files):
        if parts[0] in SPLIT and len(parts) > 2:
            folders.add("/".join(parts[:2]))
        elif parts[0] not in SPLIT and len(parts) > 1:
            folders.add(parts[0])
    return folders


def test_every_folder_has_one_row_and_every_row_a_folder():
    names = table_folders()
    assert len(names) == len(set(names)), "a folder with two rows"
    assert sorted(names) == sorted(tracked_folders())
