#!/usr/bin/env python3
"""png_box_differs.py FIRST SECOND X Y HALF MIN: the mean absolute difference of the pixels of the square of
half-side HALF around (X, Y) between two PNG captures is at least MIN in some channel (MIN negative:
at most -MIN in every channel, the square unchanged)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from png_pixel import read_png  # noqa: E402


def main():
    first, second = sys.argv[1], sys.argv[2]
    x, y, half = (int(v) for v in sys.argv[3:6])
    least = float(sys.argv[6])
    wa, ha, a = read_png(first)
    wb, hb, b = read_png(second)
    if (wa, ha) != (wb, hb):
        sys.exit("the captures differ in size")
    total, n = [0, 0, 0], 0
    for py in range(max(0, y - half), min(ha, y + half)):
        for px in range(max(0, x - half), min(wa, x + half)):
            for c in range(3):
                total[c] += abs(a[py][px * 4 + c] - b[py][px * 4 + c])
            n += 1
    if n == 0:
        sys.exit("the square around %d,%d lies outside the captures" % (x, y))
    means = [t / n for t in total]
    print("around %d,%d the captures differ by %s" % (x, y, [round(m, 1) for m in means]))
    if least >= 0 and max(means) < least:
        sys.exit("changed less than %s" % least)
    if least < 0 and max(means) > -least:
        sys.exit("changed more than %s" % -least)


main()
