#!/usr/bin/env python3
"""How much of what a picture shows inside a box is near a colour, as a glow check reads it:
png_colour_share.py FILE X0 Y0 X1 Y1 R,G,B DISTANCE
Counts the pixels of the box (x0 <= x < x1, y0 <= y < y1) that are not the clear colour (0 0 0)
and, of those, the ones whose r, g, b lie within DISTANCE of R,G,B (Euclidean); prints
"drawn N near M share S" (S = M / N, 0 when nothing is drawn)."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixel import read_png  # noqa: E402


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    width, height, rows = read_png(sys.argv[1])
    x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
    target = [int(v) for v in sys.argv[6].split(",")]
    distance = float(sys.argv[7])
    drawn = near = 0
    for y in range(max(0, y0), min(height, y1)):
        row = rows[y]
        for x in range(max(0, x0), min(width, x1)):
            r, g, b = row[x * 4:x * 4 + 3]
            if r == 0 and g == 0 and b == 0:
                continue
            drawn += 1
            if math.sqrt((r - target[0]) ** 2 + (g - target[1]) ** 2 + (b - target[2]) ** 2) <= distance:
                near += 1
    print("drawn %d near %d share %.4f" % (drawn, near, near / drawn if drawn else 0.0))


if __name__ == "__main__":
    main()
