#!/usr/bin/env python3
"""Checks the film grain over a flat area of an XWD window dump:
xwd_grain_check.py FILE X Y W H R G B  (the area and the flat colour under the grain).
Each channel must vary over the area (standard deviation at least 0.5) and no pixel may lie more
than 12 levels below the flat colour or more than 1 above it."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    path = sys.argv[1]
    x0, y0, w, h, r, g, b = (int(v) for v in sys.argv[2:9])
    width, height, pixel = read_pixels(path)
    if x0 + w > width or y0 + h > height:
        sys.exit("area outside the %dx%d window" % (width, height))
    flat = (r, g, b)
    sums, squares, failed = [0.0] * 3, [0.0] * 3, 0
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            p = pixel(x, y)
            for c in range(3):
                sums[c] += p[c]
                squares[c] += p[c] * p[c]
                if not flat[c] - 12 <= p[c] <= flat[c] + 1 and failed < 5:
                    print("pixel (%d, %d) is %s; the backdrop is %s" % (x, y, p, list(flat)))
                    failed += 1
    n = float(w * h)
    for c in range(3):
        deviation = math.sqrt(max(0.0, squares[c] / n - (sums[c] / n) ** 2))
        if deviation < 0.5:
            print("channel %d hardly varies: standard deviation %.3f (mean %.2f)" % (c, deviation, sums[c] / n))
            failed += 1
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
