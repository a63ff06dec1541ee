"""The static checks of the built plug-in DLL: the real one passes, and DLLs
that a host could not use are refused for the right reason."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-dll.py"
sys.path.insert(0, str(SCRIPT.parent))
check_dll = __import__("check-dll")


def run_check(path):
    result = subprocess.run([sys.executable, str(SCRIPT), str(path)],
                            capture_output=True, text=True, check=False)
    return result.returncode, result.stdout


def bad(name):
    return Path(os.environ["KELVARA_BAD_DLLS"]) / name


def test_the_plugin_passes_every_check():
    status, out = run_check(os.environ["KELVARA_DLL"])
    assert status == 0, out
    assert "exports winampVisGetHeader\n" in out
    assert "OK" in out.splitlines()[-1]


@pytest.mark.parametrize("name, problem", [
    ("bad_two_exports.dll", "exports ['secondEntry', 'winampVisGetHeader']"),
    ("bad_foreign_import.dll", "imports from non-system DLLs: bad_not_system.dll"),
])
def test_dlls_a_host_cannot_use_fail(name, problem):
    status, out = run_check(bad(name))
    assert status == 1, out
    assert problem in out


def test_a_file_that_is_not_a_dll_fails(tmp_path):
    text = tmp_path / "notes.dll"
    text.write_bytes(b"MZ but nothing else")
    status, out = run_check(text)
    assert status == 1 and "not a readable PE file" in out


def splash_dib(width=290, height=98, bits=4, palette=None):
    palette = palette or check_dll.STANDARD_PALETTE
    row = ((width * bits + 31) // 32) * 4
    header = check_dll.struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                                   row * abs(height), 0, 0, 16, 16)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + bytes(row * abs(height))


def test_splash_bitmap_shape():
    assert check_dll.check_splash(splash_dib()) == []
    assert check_dll.check_splash(None) == ["no bitmap resource 102 (the splash picture)"]
    assert "not 290 x 98" in check_dll.check_splash(splash_dib(height=-98))[0]
    assert "8 bits per pixel" in check_dll.check_splash(splash_dib(bits=8))[0]
    assert "bytes, " in check_dll.check_splash(splash_dib()[:-1])[0]
    grey = list(reversed(check_dll.STANDARD_PALETTE))
    assert "palette" in check_dll.check_splash(splash_dib(palette=grey))[0]
