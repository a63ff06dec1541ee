"""The Wine runner never waits without a bound: every Wine step and the
command itself run under a time limit, and one that runs out stops the run
with a message naming the step. Stand-in Wine programs on the PATH play the
part of an emulated Wine whose service processes never leave."""
import os
import subprocess
import time
from pathlib import Path

import pytest

RUNNER = Path(__file__).resolve().parents[2] / "scripts" / "with-wine.sh"


def stand_in(bin_dir, name, body):
    program = bin_dir / name
    program.write_text("#!/bin/sh\n" + body + "\n")
    program.chmod(0o755)


@pytest.fixture
def wine(tmp_path):
    """A Wine whose programs all return at once; tests replace one of them."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name in ("wine", "wineboot", "wineserver"):
        stand_in(bin_dir, name, f'echo "{name} $*" >> "{tmp_path}/calls"')
    return bin_dir


def run(tmp_path, bin_dir, command, emulated=True, **limits):
    build = tmp_path / "build"
    build.mkdir(exist_ok=True)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}",
               KELVARA_WINE_EMULATED="1" if emulated else "0",
               KELVARA_USE_DISPLAY="1", DISPLAY=":stand-in")
    env.update({key: str(value) for key, value in limits.items()})
    began = time.monotonic()
    result = subprocess.run(["bash", str(RUNNER), str(build), *command], env=env,
                            capture_output=True, text=True, timeout=120, check=False)
    return result, time.monotonic() - began, build


def test_a_wine_step_that_never_ends_is_cut_off_and_named(tmp_path, wine):
    stand_in(wine, "wineboot", "exec sleep 1000")
    result, took, build = run(tmp_path, wine, ["true"], KELVARA_WINE_STEP_LIMIT=2)
    assert result.returncode != 0
    assert "wineboot -i did not finish within 2 s; stopping" in result.stderr
    assert took < 60
    # The half-made prefix is not taken as made: the next run makes it again.
    assert not (build / "wine" / ".made").exists()


def test_service_processes_are_ended_rather_than_waited_for(tmp_path, wine):
    # `wineserver -w` would wait for ever while the services live; -k ends them.
    stand_in(wine, "wineserver",
             f'echo "wineserver $*" >> "{tmp_path}/calls"\n'
             '[ "$1" = -w ] && [ ! -e "$WINEPREFIX/killed" ] && exec sleep 1000\n'
             '[ "$1" = -k ] && touch "$WINEPREFIX/killed"\nexit 0')
    result, _, build = run(tmp_path, wine, ["true"], emulated=False, KELVARA_WINE_STEP_LIMIT=20)
    assert result.returncode == 0, result.stderr
    assert (build / "wine" / ".made").exists()
    calls = (tmp_path / "calls").read_text().splitlines()
    assert calls.index("wineserver -k") < calls.index("wineserver -w")


def test_emulated_the_set_ups_session_serves_the_command(tmp_path, wine):
    # A second session start would cost minutes: nothing is ended or started
    # between the prefix's set-up and the command.
    result, _, build = run(tmp_path, wine, ["sh", "-c", f'echo command >> "{tmp_path}/calls"'])
    assert result.returncode == 0, result.stderr
    assert (build / "wine" / ".made").exists()
    calls = (tmp_path / "calls").read_text().splitlines()
    before = calls[:calls.index("command")]
    assert before[0] == "wineboot -i"
    assert not [c for c in before if c.startswith("wineserver") or c == "wine cmd /c exit"]
    # Emulated, each step says how long it took.
    assert "with-wine.sh: wineboot -i: " in result.stdout
    assert "with-wine.sh: Wine's desktop process: " in result.stdout


def test_emulated_services_gone_from_the_session_are_started_again_without_its_streams(
        tmp_path, wine):
    # The set-up leaves its server running but no service process: the
    # runner starts them itself, or the command's first program would, with
    # the caller's pipe.
    stand_in(wine, "wineboot",
             f'echo "wineboot $*" >> "{tmp_path}/calls"\n'
             'bash -c "exec -a wineserver sleep 60" >/dev/null 2>&1 </dev/null &\n'
             f'echo $! > "{tmp_path}/server.pid"')
    result, _, _ = run(tmp_path, wine, ["sh", "-c", f'echo command >> "{tmp_path}/calls"'])
    try:
        os.kill(int((tmp_path / "server.pid").read_text()), 9)
    except ProcessLookupError:
        pass  # the runner may have ended it with the session
    assert result.returncode == 0, result.stderr
    calls = (tmp_path / "calls").read_text().splitlines()
    assert "wine cmd /c exit" in calls[:calls.index("command")]
    assert "with-wine.sh: starting Wine's services again: " in result.stdout


def test_a_command_that_never_ends_is_cut_off(tmp_path, wine):
    result, took, _ = run(tmp_path, wine, ["sleep", "1000"], KELVARA_WINE_COMMAND_LIMIT=3)
    assert result.returncode != 0
    assert "the command (sleep) did not finish within 3 s; stopping" in result.stderr
    assert took < 60


def test_the_command_status_comes_back(tmp_path, wine):
    result, _, _ = run(tmp_path, wine, ["sh", "-c", "exit 3"])
    assert result.returncode == 3


def test_the_command_waits_until_the_prefixs_set_up_has_finished(tmp_path, wine):
    # wineboot returns while another wineboot process goes on setting the
    # prefix up, as Wine's loader lets it when the set-up takes minutes.
    stand_in(wine, "wineboot",
             "sh -c 'sleep 4; touch \"$WINEPREFIX/set-up\"' wineboot-init >/dev/null 2>&1 &")
    result, _, _ = run(tmp_path, wine, ["sh", "-c", 'test -e "$WINEPREFIX/set-up"'],
                       KELVARA_WINE_STEP_LIMIT=30)
    assert result.returncode == 0, result.stderr
    assert "with-wine.sh: the prefix's set-up: " in result.stdout


def test_a_wine_step_that_fails_stops_the_run_and_names_itself(tmp_path, wine):
    stand_in(wine, "wineserver", '[ "$1" = -p ] && exit 3\nexit 0')
    result, _, _ = run(tmp_path, wine, ["true"], emulated=False)
    assert result.returncode == 3
    assert "with-wine.sh: starting wineserver exited with status 3" in result.stderr


def test_a_new_prefix_on_xvfb_has_its_window_mode_before_wine_starts(tmp_path, wine):
    # Emulated, a `wine reg` after the set-up would be one more start of minutes.
    stand_in(wine, "wineboot", f'cat "$WINEPREFIX/user.reg" >> "{tmp_path}/calls"')
    result, _, _ = run(tmp_path, wine, ["true"], KELVARA_USE_DISPLAY="0")
    assert result.returncode == 0, result.stderr
    calls = (tmp_path / "calls").read_text()
    assert '[Software\\\\Wine\\\\X11 Driver]' in calls and '"Managed"="N"' in calls
    assert "wine reg" not in calls


def test_a_set_up_that_stops_moving_is_stopped_with_the_reason(tmp_path, wine):
    # Two copies of a service waiting for each other: nothing uses the processor.
    stand_in(wine, "wineboot", "sh -c 'sleep 1000' wineboot-init >/dev/null 2>&1 &")
    result, took, build = run(tmp_path, wine, ["true"], KELVARA_WINE_STALL_LIMIT=6)
    assert result.returncode != 0
    assert "the prefix's set-up stopped moving" in result.stderr
    assert took < 60
    assert not (build / "wine" / ".made").exists()


TEST_RUNNER = RUNNER.parent / "wine-test.sh"


def test_a_test_program_returns_when_it_ends_though_its_helpers_stay(tmp_path, wine):
    # The program starts a helper that keeps its streams and outlives it, as
    # Wine's services and desktop process do: the caller, reading through a
    # pipe as ctest does, still gets the whole output and status at once.
    stand_in(wine, "wine",
             f'sleep 300 & echo $! > "{tmp_path}/helper"\n'
             'echo "out: $*"; echo "err" >&2; exit 3')
    env = dict(os.environ, PATH=f"{wine}:{os.environ['PATH']}")
    try:
        result = subprocess.run([str(TEST_RUNNER), "tests.exe", "--flag"], env=env,
                                capture_output=True, text=True, timeout=30, check=False)
    finally:
        helper = tmp_path / "helper"
        if helper.exists():
            subprocess.run(["kill", helper.read_text().strip()], check=False)
    assert result.returncode == 3
    assert result.stdout == "out: tests.exe --flag\nerr\n"
