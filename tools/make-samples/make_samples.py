#!/usr/bin/env python3
"""Builds Kelvara's sample data folder.

Copies the committed text files (settings.ini, ReadMe.txt and each
animation's INI file) from the data sources and draws every animation's
frames, so that OUT holds a complete data folder:

    OUT/settings.ini
    OUT/ReadMe.txt
    OUT/animations/NAME/NAME.ini
    OUT/animations/NAME/NAME1.bmp, NAME2.bmp, ...

The frames are drawn procedurally, deterministically, with nothing but the
standard library, and come in the .bmp layouts the plug-in reads: 24-bit,
8-bit with a 256-colour palette and 4-bit with a 16-colour palette, in sizes
that are and are not powers of two.

    make_samples.py --data DATA_DIR --out OUT_DIR [--stamp FILE]
"""

import argparse
import math
import os
import random
import re
import struct
import sys

TAU = 2 * math.pi


def bmp_bytes(width, height, bits, rows, palette=None, important=0):
    """A BITMAPFILEHEADER + BITMAPINFOHEADER file. `rows` are the packed
    pixel rows, bottom row first, without padding; `palette` a list of
    (r, g, b) for 4- and 8-bit files, of which `important` are marked
    important (0: all). The splash generator writes its picture with it too."""
    stride = (width * bits + 7) // 8
    padded = (stride + 3) & ~3
    pad = b"\0" * (padded - stride)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in (palette or []))
    offset = 14 + 40 + len(table)
    data = b"".join(bytes(row) + pad for row in rows)
    assert len(rows) == height and all(len(row) == stride for row in rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette or []), important)
    return header + info + table + data


def channel_tables(palette):
    """Three 256-byte translation tables (blue, green, red) for bytes.translate."""
    padded = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    return (bytes(c[2] for c in padded), bytes(c[1] for c in padded),
            bytes(c[0] for c in padded))


def to_bgr(indices, tables):
    """Palette indices (bytes) to packed 24-bit blue-green-red pixels."""
    blue, green, red = tables
    out = bytearray(len(indices) * 3)
    out[0::3] = indices.translate(blue)
    out[1::3] = indices.translate(green)
    out[2::3] = indices.translate(red)
    return out


def cyclic_palette(phases, floor=0.0):
    """256 colours going once round a smooth loop: each channel a sine wave
    with its own phase, so index 255 runs smoothly into index 0."""
    palette = []
    for i in range(256):
        a = TAU * i / 256
        palette.append(tuple(int(255 * (floor + (1 - floor) * (0.5 + 0.5 * math.sin(a + p))))
                             for p in phases))
    return palette


def sine_table(amplitude):
    return [int(amplitude * (0.5 + 0.5 * math.sin(TAU * i / 256))) for i in range(256)]


def plasma(frames=32, width=256, height=256):
    """Four interfering sine fields whose phases all come round after the last
    frame, coloured through a cycling palette: a seamless loop."""
    wave = sine_table(63)
    radius = [[int(math.hypot(x - width * 0.6, y - height * 0.4) * 1.6) & 255
               for x in range(width)] for y in range(height)]
    tables = channel_tables(cyclic_palette((0.0, 2.1, 4.2), floor=0.05))
    for f in range(frames):
        step = 256 * f // frames
        p1, p2, p3, p4 = step, (2 * step) & 255, (256 - step) & 255, (3 * step) & 255
        across = [wave[(2 * x + p1) & 255] for x in range(width)]
        rows = []
        for y in range(height):
            down = wave[(3 * y + p2) & 255]
            diagonal = y + p3
            ring = radius[y]
            values = bytes(((across[x] + down + wave[(x + diagonal) & 255] +
                             wave[(ring[x] + p4) & 255]) >> 1) & 255 for x in range(width))
            rows.append(to_bgr(values.translate(SHIFT[step]), tables))
        yield bmp_bytes(width, height, 24, rows)


SHIFT = [bytes((i + s) & 255 for i in range(256)) for s in range(256)]


def rings(frames=24, width=300, height=200):
    """Two sets of rings spreading from two centres, interfering. Played
    ping-pong, they breathe out and back in."""
    wave = sine_table(127)
    centres = ((width * 0.33, height * 0.45), (width * 0.7, height * 0.6))
    distance = []
    for y in range(height):
        distance.append([[int(math.hypot(x - cx, y - cy) * 4.0) for x in range(width)]
                         for cx, cy in centres])
    # Midnight blue through azure and cyan to a warm white and orange.
    stops = ((0.0, (8, 6, 50)), (0.3, (40, 50, 210)), (0.55, (50, 200, 235)),
             (0.78, (250, 240, 210)), (1.0, (255, 120, 30)))
    palette = []
    for i in range(256):
        t = i / 255
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t <= t1:
                k = (t - t0) / (t1 - t0)
                palette.append(tuple(int(a + (b - a) * k) for a, b in zip(c0, c1)))
                break
    tables = channel_tables(palette)
    for f in range(frames):
        shift = 256 - (256 * f // frames)
        rows = []
        for y in range(height):
            near, far = distance[y]
            values = bytes(wave[(a + shift) & 255] + wave[(b + shift) & 255]
                           for a, b in zip(near, far))
            rows.append(to_bgr(values, tables))
        yield bmp_bytes(width, height, 24, rows)


def tunnel(frames=32, width=256, height=256):
    """The classic tunnel: an XOR texture mapped by depth and angle, flying
    in and turning, with the far end in darkness. 8-bit: 16 hues in 16 shades;
    each palette index is shade * 16 + hue."""
    cx, cy = width / 2, height / 2
    depth, angle, shade = [], [], []
    for y in range(height):
        for x in range(width):
            d = math.hypot(x - cx + 0.5, y - cy + 0.5)
            depth.append(int(4096 / (d + 8)) & 255)
            angle.append(int((math.atan2(y - cy + 0.5, x - cx + 0.5) / TAU + 0.5) * 256) & 255)
            shade.append(min(15, int(d * 16 / 150)) * 16)
    hues = []
    for h in range(16):
        a = TAU * h / 16
        hues.append((0.55 + 0.45 * math.sin(a), 0.45 + 0.45 * math.sin(a + 2.4),
                     0.6 + 0.4 * math.sin(a + 4.4)))
    palette = [tuple(int(255 * c * (s + 1) / 16) for c in hues[h])
               for s in range(16) for h in range(16)]
    pixels = list(zip(depth, angle, shade))
    for f in range(frames):
        fly, turn = 256 * f // frames, (512 * f // frames) & 255
        values = bytes(s + ((((2 * d + fly) & 255) ^ ((4 * a + turn) & 255)) >> 4)
                       for d, a, s in pixels)
        rows = [values[y * width:(y + 1) * width] for y in range(height)]
        yield bmp_bytes(width, height, 8, rows, palette)


def sparks(frames=16, width=160, height=120, seed=1913):
    """Points of light over a dusky glow. 4-bit, 16 colours: 0-7 the glow
    from indigo to violet, 8-15 the sparks from blue to white. Each frame is
    a fresh scatter, made to be shown in random order."""
    palette = []
    for i in range(8):
        t = i / 7
        palette.append((int(40 + 110 * t), int(20 + 40 * t), int(90 + 120 * t)))
    for i in range(8):
        t = i / 7
        palette.append((int(120 + 135 * t), int(160 + 95 * t), 255))
    base = []
    for y in range(height):
        row = []
        for x in range(width):
            glow = 1 - math.hypot((x - width / 2) / width, (y - height * 0.4) / height) * 1.6
            ripple = 0.08 * math.sin(x * 0.09 + y * 0.05)
            row.append(max(0, min(7, int((glow + ripple) * 8))))
        base.append(row)
    rng = random.Random(seed)
    for _ in range(frames):
        image = [list(row) for row in base]
        for _ in range(70):
            x, y = rng.randrange(width), rng.randrange(height)
            size = rng.choice((1, 1, 2, 2, 3, 4))
            for dy in range(-size, size + 1):
                for dx in range(-size, size + 1):
                    reach = abs(dx) + abs(dy)
                    # A four-pointed star: bright centre, arms fading out.
                    if (dx and dy) and reach > 1:
                        continue
                    px, py = x + dx, y + dy
                    if 0 <= px < width and 0 <= py < height:
                        level = 15 - reach * (7 // max(1, size))
                        image[py][px] = max(image[py][px], max(8, level))
        rows = [bytes((row[x] << 4) | row[x + 1] for x in range(0, width, 2)) for row in image]
        yield bmp_bytes(width, height, 4, rows, palette)


GENERATORS = {"plasma": plasma, "rings": rings, "tunnel": tunnel, "sparks": sparks}


def animation_names(settings_text):
    """The values of anim1, anim2, ... in order, up to the first gap."""
    values = dict(re.findall(r"(?im)^\s*(anim\d+)\s*=\s*(.*?)\s*$", settings_text))
    names = []
    n = 1
    while values.get("anim%d" % n):
        names.append(values["anim%d" % n])
        n += 1
    return names


def copy_text(source, target):
    """Copies a text file with Windows line endings, as the files are read on
    Windows and shown in Notepad."""
    with open(source, "r", encoding="latin-1", newline=None) as f:
        text = f.read()
    write_if_changed(target, text.replace("\n", "\r\n").encode("latin-1"))


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="folder with settings.ini, ReadMe.txt, "
                        "animations/NAME/NAME.ini")
    parser.add_argument("--out", required=True, help="data folder to build")
    parser.add_argument("--stamp", help="file to touch when done")
    args = parser.parse_args()

    with open(os.path.join(args.data, "settings.ini"), encoding="latin-1") as f:
        names = animation_names(f.read())
    unknown = [name for name in names if name not in GENERATORS]
    if not names or unknown:
        sys.exit("make_samples: settings.ini lists %s; frames can be drawn for %s"
                 % (names or "no animations", sorted(GENERATORS)))

    os.makedirs(args.out, exist_ok=True)
    copy_text(os.path.join(args.data, "settings.ini"), os.path.join(args.out, "settings.ini"))
    copy_text(os.path.join(args.data, "ReadMe.txt"), os.path.join(args.out, "ReadMe.txt"))
    for name in names:
        folder = os.path.join(args.out, "animations", name)
        os.makedirs(folder, exist_ok=True)
        # Frames left over from a longer series would be played too.
        for entry in os.listdir(folder):
            if re.fullmatch(re.escape(name) + r"\d+\.bmp", entry):
                os.remove(os.path.join(folder, entry))
        copy_text(os.path.join(args.data, "animations", name, name + ".ini"),
                  os.path.join(folder, name + ".ini"))
        for number, data in enumerate(GENERATORS[name](), start=1):
            with open(os.path.join(folder, "%s%d.bmp" % (name, number)), "wb") as f:
                f.write(data)
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
