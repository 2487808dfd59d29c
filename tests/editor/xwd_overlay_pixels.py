#!/usr/bin/env python3
"""xwd_overlay_pixels.py: the statistics overlay in XWD dumps of the game's window (layout units are
window pixels times HEIGHT / 720). Text is drawn white: a text pixel is one whose channels are all
at least 200.
    readout DUMP MIN   at least MIN text pixels in (4..30, 2..20); MIN 0: none there
    bands BEFORE AFTER  F1's six lines: from 240 units above the bottom (20 more with the readout
                        on), 20 units apart, from x 20: each band gains at least 10 text pixels"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def is_text(p):
    return min(p[0], p[1], p[2]) >= 200


def count(pixel, x0, y0, x1, y1, width, height):
    return sum(1 for y in range(max(0, y0), min(height, y1)) for x in range(max(0, x0), min(width, x1))
               if is_text(pixel(x, y)))


def readout(path, least):
    width, height, pixel = read_pixels(path)
    s = height / 720.0
    n = count(pixel, int(4 * s), int(2 * s), int(30 * s) + 1, int(20 * s) + 1, width, height)
    print("readout box: %d text pixels" % n)
    if (least == 0 and n != 0) or n < least:
        sys.exit("the readout box holds %d text pixels (wanted %s)" % (n, "none" if least == 0 else ">= %d" % least))


def bands(before, after):
    wa, ha, a = read_pixels(before)
    wb, hb, b = read_pixels(after)
    if (wa, ha) != (wb, hb):
        sys.exit("the dumps differ in size")
    s = ha / 720.0
    bad = False
    for line in range(6):
        top = int((720 - 240 + 20 + 20 * line) * s)
        bottom = int((720 - 240 + 20 + 20 * (line + 1)) * s)
        gained = sum(1 for y in range(top, min(ha, bottom)) for x in range(int(20 * s), wa)
                     if is_text(b(x, y)) and not is_text(a(x, y)))
        print("line %d (y %d..%d): %d new text pixels" % (line + 1, top, bottom, gained))
        bad = bad or gained < 10
    if bad:
        sys.exit("a line band of the overlay shows no text")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "readout":
        readout(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "bands":
        bands(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
