#!/usr/bin/env python3
"""Plays full-size animation sets in the real plug-in under Wine.

Run inside scripts/with-wine.sh (which `make bench` does). For each set it
writes a data folder whose frames are hard links to a few distinct pictures
(no disk to speak of, but every frame has its real sides, so the memory
estimate and the streaming are real), plays it in vishost.exe and in
vishost-2gb.exe (no large-address flag) with --trace-pixels and
--trace-memory, and prints per set and host: the mode the plug-in chooses,
Init, Render median / p99, the host's peak memory, frames whose centre pixel
was black, boxes other than the fullscreen question, and whether Quit was
clean. Figures are printed, never judged: the run fails only when the
benchmark itself cannot work.

  big_set_wine_bench.py --build BUILD_DIR [--check KELVARA_CHECK] [--work DIR]

Environment: KELVARA_BIG_SET_FRAMES (Render calls per run, default 500),
KELVARA_BIG_SETS (a comma-separated choice of the sets' names, e.g. 256,1024),
KELVARA_BIG_SET_TIMEOUT (seconds a host may take, default 1800),
KELVARA_BIG_SET_BUDGET (MiB: a [Memory] Budget for every set, so that a few
frames fill the streaming cache and show its ceiling; default none),
KELVARA_WINE_EMULATED=1 (32-bit programs run through an emulator: a hidden
host is kept running for the whole run, so that Wine's desktop process stays
up between two hosts).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time

# The goals' sets: name, animations, frames per animation, side.
SETS = [
    ("256", 4, 700, 256),
    ("512", 10, 120, 512),
    ("1024", 4, 100, 1024),
    ("2048", 4, 100, 2048),
]
HOSTS = ["vishost.exe", "vishost-2gb.exe"]
# Distinct pictures per set: each frame is a hard link to one of them.
PICTURES = 8
DEFAULT_FRAMES = 500
DEFAULT_TIMEOUT = 1800
FULLSCREEN_QUESTION = ("Kelvara", "Run fullscreen?")
ANIMATION_INI = "[FPS]\r\nLow=25\r\nNormal=25\r\nHigh=25\r\n[Animate]\r\nPauseChance=0\r\n"


def bmp24(side, colour):
    """A side x side 24-bit bitmap of one colour (r, g, b), bottom-up."""
    r, g, b = colour
    row = bytes((b, g, r)) * side  # 3 * side is a multiple of 4 for these sides
    pixels = row * side
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def picture_colour(index):
    """A bright colour of its own for each picture: never black, never grey."""
    return (80 + (index * 53) % 170, 255 - (index * 37) % 120, 60 + (index * 91) % 190)


def make_set(folder, animations, frames, side, dll, budget=None):
    """Writes the data folder PLUGINS/Kelvara beside a copy of the plug-in;
    returns the plug-in's path. Frames of animation a are pictures
    (a + i) % PICTURES, so that consecutive frames differ. A budget (MiB)
    goes into settings.ini's [Memory] section."""
    plugins = os.path.join(folder, "Plugins")
    data = os.path.join(plugins, "Kelvara")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(data)
    pictures = []
    for p in range(PICTURES):
        path = os.path.join(folder, "picture%d.bmp" % p)
        with open(path, "wb") as out:
            out.write(bmp24(side, picture_colour(p)))
        pictures.append(path)
    listing = "[Animations]\r\n"
    for a in range(animations):
        name = "a%d" % (a + 1)
        listing += "anim%d=%s\r\n" % (a + 1, name)
        os.makedirs(os.path.join(data, "animations", name))
        for i in range(1, frames + 1):
            os.link(pictures[(a + i) % PICTURES],
                    os.path.join(data, "animations", name, "%s%d.bmp" % (name, i)))
        with open(os.path.join(data, "animations", name, name + ".ini"), "w", newline="") as out:
            out.write(ANIMATION_INI)
    if budget is not None:
        listing += "[Memory]\r\nBudget=%d\r\n" % budget
    with open(os.path.join(data, "settings.ini"), "w", newline="") as out:
        out.write(listing)
    target = os.path.join(plugins, "zar_ovededa.dll")
    shutil.copyfile(dll, target)
    return target


def windows_path(path):
    """Wine's drive Z: is the root of the Unix file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def parse_log(text):
    """The host's log: one event a line, `event name=value ...`, text values
    quoted with backslash escapes. Returns [(event, {name: value})]."""
    events = []
    for line in text.splitlines():
        line = line.rstrip("\r")
        if not line:
            continue
        event, _, rest = line.partition(" ")
        fields = {}
        for match in re.finditer(r'(\S+?)=("(?:[^"\\]|\\.)*"|\S*)', rest):
            value = match.group(2)
            if value.startswith('"'):
                value = re.sub(r"\\(.)", r"\1", value[1:-1])
            fields[match.group(1)] = value
        events.append((event, fields))
    return events


def first(events, kind):
    for event, fields in events:
        if event == kind:
            return fields
    return None


def summarise(events, exit_code):
    """What one host run showed, from its log."""
    result = {"exit": exit_code}
    init = first(events, "init") or {}
    timing = first(events, "timing") or {}
    memory = first(events, "memory") or {}
    result["init_result"] = init.get("result", "-")
    result["init_ms"] = float(init["ms"]) if "ms" in init else None
    result["median_ms"] = float(timing["render-median-ms"]) if "render-median-ms" in timing else None
    result["p99_ms"] = float(timing["render-p99-ms"]) if "render-p99-ms" in timing else None
    pixels = [fields.get("rgb", "") for event, fields in events if event == "pixel"]
    result["frames"] = len(pixels)
    # 0xffffffff: the host found no window to read.
    result["black"] = sum(1 for rgb in pixels if rgb in ("0x0", "0xffffffff"))
    result["colours"] = len(set(pixels))
    result["boxes"] = [
        (fields.get("caption", ""), fields.get("text", ""))
        for event, fields in events
        if event == "box" and (fields.get("caption"), fields.get("text")) != FULLSCREEN_QUESTION
    ]
    after = first(events, "after-quit") or {}
    result["quit_clean"] = (
        first(events, "quit") is not None
        and after.get("windows") == "0"
        and after.get("gl-context") == "0"
        and exit_code == 0
    )
    kib = lambda name: int(memory[name]) if name in memory else None
    result["before_init_kib"] = kib("before-init-kib")
    result["peak_kib"] = kib("peak-private-kib")
    result["peak_ws_kib"] = kib("peak-working-set-kib")
    return result


def check_memory(check, folder):
    """The memory the set needs and the mode, as kelvara-check works them out
    with the plug-in's own planning code: (needs MiB, "stream"/"preload")."""
    if not check:
        return None, "?"
    data = os.path.join(folder, "Plugins", "Kelvara")
    out = subprocess.run([check, "folder", data], capture_output=True, text=True).stdout
    needs = re.search(r"textures need (\d+) MiB", out)
    mode = "stream" if "would stream" in out else "preload" if "would preload" in out else "?"
    return (int(needs.group(1)) if needs else None), mode


def estimate_mib(animations, frames, side):
    """4 bytes a pixel and a third more for mipmaps (sides are powers of two)."""
    return -(-animations * frames * side * side * 4 * 4 // 3 // (1 << 20))


def run_host(exe, dll, folder, frames, timeout):
    log = os.path.join(folder, "vishost.log")
    if os.path.exists(log):
        os.remove(log)
    command = ["wine", exe, "--log", "vishost.log", "--answer", "no", "--trace-pixels",
               "--trace-memory", "--frames", str(frames), "--timeout", str(timeout),
               windows_path(dll)]
    start = time.time()
    with open(os.path.join(folder, "stdout.txt"), "wb") as out, \
            open(os.path.join(folder, "stderr.txt"), "wb") as err:
        try:
            code = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err, timeout=timeout + 120).returncode
        except subprocess.TimeoutExpired:
            code = "killed"
    with open(log, errors="replace") if os.path.exists(log) else open(os.devnull) as f:
        events = parse_log(f.read())
    result = summarise(events, code)
    result["wall_s"] = time.time() - start
    return result


def fmt(value, pattern="%.1f"):
    return "-" if value is None else pattern % value


def row(name, shape, host, needs, mode, r):
    animations, frames, side = shape
    peak = r["peak_kib"] / 1024 if r["peak_kib"] is not None else None
    grew = (r["peak_kib"] - r["before_init_kib"]) / 1024 if r["peak_kib"] is not None else None
    boxes = "; ".join("%s: %s" % box for box in r["boxes"]) or "none"
    memory = "-" if peak is None else "%.0f (+%.0f)" % (peak, grew)
    return ("| %d x %d x %d\u00b2 | %s | %s | %s | %s | %s / %s | %s | %d / %d | %d | %s | %s | %.0f |"
            % (animations, frames, side, host, fmt(needs, "%d"), mode, fmt(r["init_ms"]),
               fmt(r["median_ms"], "%.2f"), fmt(r["p99_ms"], "%.2f"), memory, r["black"],
               r["frames"], r["colours"], boxes,
               "yes" if r["quit_clean"] else "NO (exit %s)" % r["exit"], r.get("wall_s", 0)))


HEADER = ("| set | host | needs MiB | mode | Init ms | Render median / p99 ms "
          "| peak private MiB (+ over before Init) | black / frames | colours | boxes "
          "| clean Quit | host run s |\n|---|---|---|---|---|---|---|---|---|---|---|---|")


def hold_desktop(build, timeout):
    """Emulated, Wine's desktop process leaves when no window is left on it,
    and the next host's window is refused while a new one starts: a hidden
    host that never finishes keeps it up. Returns the process, or None."""
    fake = os.path.join(build, "tests", "e2e", "fakes", "fake_vis_hangs.dll")
    if not os.path.exists(fake):
        print("(no %s: no desktop hold)" % fake)
        return None
    holder = subprocess.Popen(
        ["wine", os.path.join(build, "host", "vishost", "vishost.exe"), "--answer", "no",
         "--frames", "100000", "--timeout", str(timeout), windows_path(fake)],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(150)
    return holder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the Windows tree")
    parser.add_argument("--check", default="", help="a native kelvara-check, for the mode")
    parser.add_argument("--work", default="", help="where the sets are written")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work or os.path.join(build, "big-sets"))
    frames = int(os.environ.get("KELVARA_BIG_SET_FRAMES", DEFAULT_FRAMES))
    timeout = int(os.environ.get("KELVARA_BIG_SET_TIMEOUT", DEFAULT_TIMEOUT))
    chosen = [s for s in os.environ.get("KELVARA_BIG_SETS", "").split(",") if s]
    budget = os.environ.get("KELVARA_BIG_SET_BUDGET")
    budget = int(budget) if budget else None
    dll = os.path.join(build, "Plugins", "zar_ovededa.dll")
    check = args.check if args.check and os.access(args.check, os.X_OK) else ""
    emulated = os.environ.get("KELVARA_WINE_EMULATED") == "1"
    print("Big sets in the real plug-in under Wine: %d Render calls a run%s" %
          (frames, "; emulated, so times are the emulator's, not the player's" if emulated else ""))
    print("Budget: %s" % ("%d MiB ([Memory] Budget)" % budget if budget else "the default"))
    print("Mode from %s" % (check or "the plug-in's estimate (no kelvara-check given): *"))
    holder = hold_desktop(build, timeout * 8) if emulated else None
    try:
        print(HEADER)
        sys.stdout.flush()
        for name, animations, per_animation, side in SETS:
            if chosen and name not in chosen:
                continue
            folder = os.path.join(work, name)
            plugin = make_set(folder, animations, per_animation, side, dll, budget)
            needs, mode = check_memory(check, folder)
            if needs is None:
                needs = estimate_mib(animations, per_animation, side)
                mode = ("stream*" if needs > (budget or 384) else "preload*") if mode == "?" else mode
            for host in HOSTS:
                exe = os.path.join(build, "host", "vishost", host)
                result = run_host(exe, plugin, folder, frames, timeout)
                print(row(name, (animations, per_animation, side), host, needs, mode, result))
                sys.stdout.flush()
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        if holder is not None:
            holder.kill()
            holder.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
