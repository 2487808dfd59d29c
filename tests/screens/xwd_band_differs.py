#!/usr/bin/env python3
"""xwd_band_differs.py FIRST SECOND X0 X1 Y0 Y1 MIN: the mean absolute difference of the pixels of the
rectangle [X0, X1) x [Y0, Y1) between two XWD dumps is at least MIN in some channel (a banner shown in
the first and gone in the second)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    first, second = sys.argv[1], sys.argv[2]
    x0, x1, y0, y1, least = (int(v) for v in sys.argv[3:8])
    _, _, a = read_pixels(first)
    _, _, b = read_pixels(second)
    total = [0, 0, 0]
    for y in range(y0, y1):
        for x in range(x0, x1):
            pa, pb = a(x, y), b(x, y)
            for c in range(3):
                total[c] += abs(pa[c] - pb[c])
    n = float((x1 - x0) * (y1 - y0))
    means = [t / n for t in total]
    if max(means) < least:
        sys.exit("the banner's place (%d..%d, %d..%d) hardly changed: %s" % (x0, x1, y0, y1, means))
    print("the banner's place changed by %s" % [round(m, 1) for m in means])


main()
