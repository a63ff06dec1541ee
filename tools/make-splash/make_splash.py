#!/usr/bin/env python3
"""Draws the splash picture shown while the animations load.

    tools/make-splash/make_splash.py [OUTPUT]   (default: resources/splash.bmp)

The picture is a 290 x 98, 4-bit, uncompressed, bottom-up BMP with the
standard 16-colour palette. The two texts are rendered by ImageMagick with
anti-aliasing off (the palette has no half-tones between white and grey) from
DejaVu Sans Bold, and laid out here by their ink boxes.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "make-samples"))
from make_samples import bmp_bytes  # noqa: E402  (the one .bmp writer of the generators)

WIDTH, HEIGHT = 290, 98
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# The standard 16-colour palette, in its usual index order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, LIGHT_GREY, MID_GREY, WHITE = 0, 7, 8, 15

TITLE = "Kelvara"
TITLE_POINTS = 30          # ink about 22 pixels high
TITLE_LEFT, TITLE_TOP = 6, 6
RULE_ROW = 32              # rows from the top edge
CAPTION = "Loading graphics..."
CAPTION_POINTS = 13        # ink about 13 pixels high, descenders included
CAPTION_RIGHT_GAP, CAPTION_BOTTOM_GAP = 6, 4


def render_text(text, points):
    """Returns the text's ink as rows of booleans, trimmed to its ink box."""
    pgm = subprocess.run(
        ["convert", "-size", "600x120", "xc:black", "+antialias", "-fill", "white",
         "-font", FONT, "-pointsize", str(points), "-annotate", "+20+80", text,
         "-trim", "+repage", "-depth", "8", "pgm:-"],
        check=True, stdout=subprocess.PIPE).stdout
    fields = pgm.split(maxsplit=4)
    assert fields[0] == b"P5" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return [[pixels[y * width + x] >= 128 for x in range(width)] for y in range(height)]


def stamp(canvas, ink, left, top, colour):
    for dy, row in enumerate(ink):
        for dx, on in enumerate(row):
            if on:
                canvas[top + dy][left + dx] = colour


def draw():
    canvas = [[MID_GREY] * WIDTH for _ in range(HEIGHT)]
    for x in range(WIDTH):
        canvas[0][x] = canvas[HEIGHT - 1][x] = BLACK
        canvas[1][x] = canvas[HEIGHT - 2][x] = LIGHT_GREY
    for y in range(HEIGHT):
        canvas[y][0] = canvas[y][WIDTH - 1] = BLACK
        if 0 < y < HEIGHT - 1:
            canvas[y][1] = canvas[y][WIDTH - 2] = LIGHT_GREY
    for x in range(2, WIDTH - 2):
        canvas[RULE_ROW][x] = WHITE

    title = render_text(TITLE, TITLE_POINTS)
    stamp(canvas, title, TITLE_LEFT, TITLE_TOP, WHITE)
    caption = render_text(CAPTION, CAPTION_POINTS)
    stamp(canvas, caption, WIDTH - CAPTION_RIGHT_GAP - len(caption[0]),
          HEIGHT - CAPTION_BOTTOM_GAP - len(caption), WHITE)
    return canvas


def encode_bmp(canvas):
    rows = []
    for row in reversed(canvas):  # bottom-up, two pixels a byte
        padded = row + [0] * (len(row) % 2)
        rows.append(bytes(padded[x] << 4 | padded[x + 1] for x in range(0, WIDTH, 2)))
    return bmp_bytes(WIDTH, HEIGHT, 4, rows, PALETTE, important=16)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "splash.bmp")
    with open(out, "wb") as f:
        f.write(encode_bmp(draw()))


if __name__ == "__main__":
    main()
