"""The full-size set benchmark's own parts: the sets it writes, what it reads
from the host's log and how a run is summed up. The Wine runs themselves are
`make bench`'s."""
import os
import stat
import struct
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import big_set_wine_bench as bench  # noqa: E402


def bmp_header(path):
    with open(path, "rb") as f:
        head = f.read(54)
    magic, size, _, _, offset = struct.unpack("<2sIHHI", head[:14])
    width, height, planes, bits, compression = struct.unpack("<iiHHI", head[18:34])
    return magic, size, offset, width, height, bits, compression


class TestMakeSet:
    def test_frames_are_hard_links_with_the_real_sides(self, tmp_path):
        dll = tmp_path / "plugin.dll"
        dll.write_bytes(b"MZ fake")
        plugin = bench.make_set(str(tmp_path / "set"), 3, 10, 256, str(dll))
        assert Path(plugin).read_bytes() == b"MZ fake"
        assert Path(plugin).name == "zar_ovededa.dll"
        data = tmp_path / "set" / "Plugins" / "Kelvara"
        assert (data / "settings.ini").read_bytes() == (
            b"[Animations]\r\nanim1=a1\r\nanim2=a2\r\nanim3=a3\r\n")
        for a in range(1, 4):
            folder = data / "animations" / f"a{a}"
            frames = sorted(p.name for p in folder.glob("*.bmp"))
            assert len(frames) == 10
            assert (folder / f"a{a}.ini").read_bytes() == bench.ANIMATION_INI.encode()
            first = folder / f"a{a}1.bmp"
            # A link to one of the few pictures, with every side as given.
            assert os.stat(first).st_nlink > 1
            magic, size, offset, width, height, bits, compression = bmp_header(first)
            assert (magic, offset, width, height, bits, compression) == (
                b"BM", 54, 256, 256, 24, 0)
            assert size == 54 + 256 * 256 * 3 == os.path.getsize(first)
            # Consecutive frames are different pictures, so that a series
            # that stops shows as a centre colour that stops changing.
            for i in range(1, 10):
                assert not os.path.samefile(folder / f"a{a}{i}.bmp", folder / f"a{a}{i + 1}.bmp")
        inodes = {os.stat(p).st_ino for p in data.rglob("*.bmp")}
        assert len(inodes) == bench.PICTURES

    def test_pictures_are_never_black_or_grey(self):
        for index in range(bench.PICTURES):
            colour = bench.picture_colour(index)
            assert max(colour) >= 128
            assert len(set(colour)) > 1, colour
        pixels = bench.bmp24(4, (1, 2, 3))[54:]
        assert pixels == bytes((3, 2, 1)) * 16

    def test_a_second_run_writes_the_set_afresh(self, tmp_path):
        dll = tmp_path / "plugin.dll"
        dll.write_bytes(b"MZ")
        folder = str(tmp_path / "set")
        bench.make_set(folder, 2, 5, 256, str(dll))
        bench.make_set(folder, 1, 3, 256, str(dll), budget=8)
        animations = sorted(p.name for p in (tmp_path / "set/Plugins/Kelvara/animations").iterdir())
        assert animations == ["a1"]
        # A budget for the bench's runs goes where the plug-in reads it.
        assert (tmp_path / "set/Plugins/Kelvara/settings.ini").read_bytes() == (
            b"[Animations]\r\nanim1=a1\r\n[Memory]\r\nBudget=8\r\n")


LOG = "\n".join([
    'plugin path="Z:\\\\sets\\\\Plugins\\\\zar_ovededa.dll"',
    'box caption="Kelvara" text="Run fullscreen?" style=0x24 answer=no queued=1',
    'init result=0 ms=812.341',
    'pixel frame=0 audio-ms=10.000 rgb=0x50ff3c',
    'pixel frame=1 audio-ms=50.000 rgb=0x0',
    'pixel frame=2 audio-ms=90.000 rgb=0xffffffff',
    'pixel frame=3 audio-ms=130.000 rgb=0x85da71',
    'box caption="Error" text="Frame .\\\\a\\\\a2.bmp says \\"no\\"" style=0x30 answer=ok',
    'stop reason="frames" renders=4',
    'quit ms=20.5',
    'after-quit windows=0 gl-context=0',
    'memory before-init-kib=102400 after-init-kib=153600 after-quit-kib=110000 '
    'peak-private-kib=409600 peak-working-set-kib=420000 samples=5',
    'timing init-ms=812.341 renders=4 render-median-ms=9.500 render-p99-ms=30.250 '
    'render-max-ms=30.250 quit-ms=20.500',
    'exit status=0',
]) + "\n"


class TestHostLog:
    def test_quoted_values_are_read_back(self):
        events = bench.parse_log(LOG)
        assert events[0] == ("plugin", {"path": "Z:\\sets\\Plugins\\zar_ovededa.dll"})
        assert bench.first(events, "box") == {
            "caption": "Kelvara", "text": "Run fullscreen?", "style": "0x24", "answer": "no",
            "queued": "1"}

    def test_a_run_is_summed_up(self):
        result = bench.summarise(bench.parse_log(LOG), 0)
        assert result["init_result"] == "0"
        assert result["init_ms"] == pytest.approx(812.341)
        assert (result["median_ms"], result["p99_ms"]) == (9.5, 30.25)
        # A black centre and a frame without a window both count.
        assert (result["frames"], result["black"], result["colours"]) == (4, 2, 4)
        # The fullscreen question is expected; any other box is listed.
        assert result["boxes"] == [("Error", 'Frame .\\a\\a2.bmp says "no"')]
        assert result["quit_clean"]
        assert (result["before_init_kib"], result["peak_kib"], result["peak_ws_kib"]) == (
            102400, 409600, 420000)

    @pytest.mark.parametrize("change", [
        ("after-quit windows=0 gl-context=0", "after-quit windows=1 gl-context=0"),
        ("after-quit windows=0 gl-context=0", "after-quit windows=0 gl-context=1"),
        ("quit ms=20.5\n", ""),
    ])
    def test_quit_is_clean_only_with_nothing_left(self, change):
        events = bench.parse_log(LOG.replace(*change))
        assert not bench.summarise(events, 0)["quit_clean"]

    def test_a_host_that_failed_or_left_no_log(self):
        assert not bench.summarise(bench.parse_log(LOG), 3)["quit_clean"]
        empty = bench.summarise([], "killed")
        assert (empty["frames"], empty["black"], empty["init_ms"], empty["peak_kib"]) == (
            0, 0, None, None)
        assert not empty["quit_clean"]
        line = bench.row("256", (4, 700, 256), "vishost.exe", 934, "stream", empty)
        assert "NO (exit killed)" in line
        assert "| - | 0 / 0 | 0 | none |" in line
        assert line.count("|") == bench.HEADER.split("\n")[0].count("|")

    def test_the_row_shows_memory_in_mib_and_its_growth(self):
        result = bench.summarise(bench.parse_log(LOG), 0)
        line = bench.row("1024", (4, 100, 1024), "vishost-2gb.exe", 2134, "stream", result)
        assert line.startswith("| 4 x 100 x 1024\u00b2 | vishost-2gb.exe | 2134 | stream | 812.3 |")
        assert "| 9.50 / 30.25 |" in line
        assert "| 400 (+300) |" in line
        assert "| 2 / 4 | 4 |" in line
        assert line.endswith("| yes | 0 |")


class TestMode:
    def test_the_checker_names_the_mode_and_the_need(self, tmp_path):
        checker = tmp_path / "kelvara-check"
        checker.write_text(
            "#!/bin/sh\n"
            "[ \"$1\" = folder ] || exit 2\n"
            "echo \"checked $2\"\n"
            "echo '  textures need 934 MiB for 2800 frame(s), budget 384 MiB'\n"
            "echo '  the plug-in would stream: the first frame of each animation at start'\n")
        checker.chmod(checker.stat().st_mode | stat.S_IEXEC)
        assert bench.check_memory(str(checker), str(tmp_path)) == (934, "stream")

    def test_without_a_checker_the_mode_is_unknown(self, tmp_path):
        assert bench.check_memory("", str(tmp_path)) == (None, "?")

    def test_the_estimate_counts_mipmaps(self):
        # 4 bytes a pixel and a third more, rounded up to whole MiB.
        assert bench.estimate_mib(4, 700, 256) == 934
        assert bench.estimate_mib(10, 120, 512) == 1600
        assert bench.estimate_mib(4, 100, 2048) == 8534
        assert bench.estimate_mib(1, 1, 1024) == 6
