#!/usr/bin/env python3
"""Counts the pixels that differ between two captures of a person drawn by the probe's "model" verb
in the boxes where only the legs reach: ahead of and behind the body, across the width of the hips.
legs_moved.py FIRST SECOND CX CY, CX and CY the centre the verb logged. The people are 90 units
high, drawn 400 / 90 = 4.4 pixels a unit and seen from above, facing +x (right): the boxes span 10
to 27 units ahead of and behind the centre (the torso and the coat end before 10) and 9 units to
either side (the arms start at 11). A pixel differs when red, green or blue differs by more than
8 (dark boots on the black clear colour differ by little more). Prints the count."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixel import read_png  # noqa: E402


def main():
    first, second, cx, cy = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    w1, h1, a = read_png(first)
    w2, h2, b = read_png(second)
    if (w1, h1) != (w2, h2):
        sys.exit("sizes differ")
    near, far, side = 44, 120, 40
    differing = 0
    for y in range(max(0, cy - side), min(h1, cy + side + 1)):
        for x in list(range(cx + near, cx + far)) + list(range(cx - far, cx - near)):
            if not 0 <= x < w1:
                continue
            i = x * 4
            if max(abs(a[y][i + k] - b[y][i + k]) for k in range(3)) > 8:
                differing += 1
    print(differing)


if __name__ == "__main__":
    main()
