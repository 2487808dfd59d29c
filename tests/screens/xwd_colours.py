#!/usr/bin/env python3
"""xwd_colours.py FILE X0 Y0 X1 Y1 COUNT WHAT: the window area [X0, X1) x [Y0, Y1) of an XWD dump holds
at least COUNT colours, each over 2 % of its pixels (channels taken in steps of 32, so a picture's
soft edges and the dump's rounding make no colours of their own)."""
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    path, what = sys.argv[1], sys.argv[7]
    x0, y0, x1, y1, count = (int(v) for v in sys.argv[2:7])
    width, height, pixel = read_pixels(path)
    counts = collections.Counter()
    for y in range(max(0, y0), min(height, y1)):
        for x in range(max(0, x0), min(width, x1)):
            counts[tuple(c // 32 for c in pixel(x, y)[:3])] += 1
    total = sum(counts.values())
    colours = [c for c, n in counts.items() if total and n > 0.02 * total]
    if len(colours) < count:
        sys.exit("%s holds %d colours (%s), fewer than %d" % (what, len(colours),
                                                               [[v * 32 for v in c] for c in colours], count))
    print("%s holds %d colours" % (what, len(colours)))


if __name__ == "__main__":
    main()
