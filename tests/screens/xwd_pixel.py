#!/usr/bin/env python3
"""xwd_pixel.py FILE X Y R G B TOLERANCE WHAT: the pixel at window (X, Y) of an XWD dump is (R, G, B)
within TOLERANCE per channel."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_grain_check import read_pixels  # noqa: E402


def main():
    path, what = sys.argv[1], sys.argv[8]
    x, y, r, g, b, tolerance = (int(v) for v in sys.argv[2:8])
    _, _, pixel = read_pixels(path)
    p = pixel(x, y)
    if any(abs(p[c] - (r, g, b)[c]) > tolerance for c in range(3)):
        sys.exit("%s (%d, %d) is %s, not %s" % (what, x, y, p, [r, g, b]))


if __name__ == "__main__":
    main()
