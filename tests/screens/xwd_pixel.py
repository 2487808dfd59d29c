#!/usr/bin/env python3
"""xwd_pixel.py FILE X Y R G B TOLERANCE WHAT [RADIUS]: the colour at window (X, Y) of an XWD dump is
(R, G, B) within TOLERANCE per channel. With RADIUS, the most frequent colour of the square of that
radius around the point counts (a label drawn over a button's centre leaves the button's colour the
most frequent)."""
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    path, what = sys.argv[1], sys.argv[8]
    x, y, r, g, b, tolerance = (int(v) for v in sys.argv[2:8])
    radius = int(sys.argv[9]) if len(sys.argv) > 9 else 0
    width, height, pixel = read_pixels(path)
    counts = collections.Counter()
    for py in range(max(0, y - radius), min(height, y + radius + 1)):
        for px in range(max(0, x - radius), min(width, x + radius + 1)):
            counts[tuple(pixel(px, py)[:3])] += 1
    found = counts.most_common(1)[0][0]
    if any(abs(found[c] - (r, g, b)[c]) > tolerance for c in range(3)):
        sys.exit("%s (%d, %d) is %s, not %s" % (what, x, y, list(found), [r, g, b]))


if __name__ == "__main__":
    main()
