"""The probe that tells how this machine runs 32-bit programs: natively,
through a registered emulator, or not at all."""
import os
import subprocess
from pathlib import Path

import pytest

LIBRARY = Path(__file__).resolve().parents[2] / "scripts" / "i386.sh"


def probe(tmp_path, program, entry=None, override=None, prepare=False):
    binfmt = tmp_path / "binfmt"
    binfmt.mkdir(exist_ok=True)
    if entry is not None:
        (binfmt / "qemu-i386").write_text(entry)
    env = dict(os.environ, KELVARA_BINFMT_DIR=str(binfmt), KELVARA_I386_PROGRAM=str(program))
    env.pop("KELVARA_I386", None)
    if override is not None:
        env["KELVARA_I386"] = override
    steps = "i386_prepare" if prepare else "i386_probe && echo \"$I386_MODE\" && i386_describe"
    script = f'. "{LIBRARY}" && {steps}'
    result = subprocess.run(["bash", "-c", script], env=env, capture_output=True, text=True,
                            check=False)
    return result.returncode, result.stdout.splitlines(), result.stderr


@pytest.fixture
def runs(tmp_path):
    program = tmp_path / "runs"
    program.write_text("#!/bin/sh\nexit 0\n")
    program.chmod(0o755)
    return program


@pytest.fixture
def cannot_exec(tmp_path):
    # An ELF header for a machine this kernel has no loader for.
    program = tmp_path / "foreign"
    program.write_bytes(b"\x7fELF\x01\x01\x01" + bytes(9) + b"\x02\x00\x03\x00" + bytes(40))
    program.chmod(0o755)
    return program


def test_native_when_the_program_runs(tmp_path, runs):
    status, out, _ = probe(tmp_path, runs)
    assert status == 0
    assert out == ["native", "32-bit programs: native (the kernel runs them)"]


def test_none_when_the_kernel_cannot_load_it(tmp_path, cannot_exec):
    status, out, _ = probe(tmp_path, cannot_exec)
    assert status == 0 and out[0] == "none"
    assert out[1].startswith("32-bit programs: cannot run (") and "does not start" in out[1]


def test_a_registered_emulator_wins_over_the_kernel(tmp_path, runs, cannot_exec):
    entry = "enabled\ninterpreter /usr/bin/qemu-i386-static\nflags: F\n"
    assert probe(tmp_path, runs, entry)[1][0] == "emulated"
    assert probe(tmp_path, cannot_exec, entry)[1][0] == "emulated"
    # A disabled entry is not consulted.
    assert probe(tmp_path, runs, "disabled\n")[1][0] == "native"


def test_the_override_decides_and_is_checked(tmp_path, runs):
    assert probe(tmp_path, runs, override="none")[1] == [
        "none", "32-bit programs: cannot run (set by KELVARA_I386)"]
    assert probe(tmp_path, runs, override="emulated")[1][0] == "emulated"
    status, out, err = probe(tmp_path, runs, override="maybe")
    assert status != 0 and out == []
    assert "KELVARA_I386 must be native, emulated or none" in err


def test_an_emulator_under_which_wine_does_not_start_is_not_used(tmp_path, runs, cannot_exec):
    entry = "enabled\ninterpreter /usr/bin/qemu-i386-static\nflags: F\n"
    assert probe(tmp_path, runs, entry, prepare=True)[1] == [
        "32-bit programs: emulated (qemu-i386 is registered in binfmt_misc)"]
    status, out, _ = probe(tmp_path, cannot_exec, entry, prepare=True)
    assert status == 0
    assert out == [f"32-bit programs: cannot run ({cannot_exec} does not start under the emulator)"]
