#!/usr/bin/env python3
"""xwd_band_differs.py FIRST SECOND X0 X1 Y MIN: the mean colour of the row Y from X0 to X1 differs
between two XWD dumps by at least MIN in some channel (a plate shown in the first and gone in the
second)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def mean(path, x0, x1, y):
    _, _, pixel = read_pixels(path)
    total = [0, 0, 0]
    for x in range(x0, x1):
        for c in range(3):
            total[c] += pixel(x, y)[c]
    return [t / float(x1 - x0) for t in total]


def main():
    first, second = sys.argv[1], sys.argv[2]
    x0, x1, y, least = (int(v) for v in sys.argv[3:7])
    a, b = mean(first, x0, x1, y), mean(second, x0, x1, y)
    if max(abs(a[c] - b[c]) for c in range(3)) < least:
        sys.exit("the row %d (%d..%d) is %s then %s: no plate came and went" % (y, x0, x1, a, b))
    print("plate row %s then %s" % ([round(v) for v in a], [round(v) for v in b]))


main()
