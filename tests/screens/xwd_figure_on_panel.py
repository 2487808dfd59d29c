#!/usr/bin/env python3
"""xwd_figure_on_panel.py FILE X0 Y0 X1 Y1 LEAST WHAT: at least LEAST pixels of the window area
[X0, X1) x [Y0, Y1) of an XWD dump differ from the area's most frequent colour (the flat panel behind)
by more than 8 in some channel: a figure is drawn there, however dark. Prints the count."""
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    path, what = sys.argv[1], sys.argv[7]
    x0, y0, x1, y1, least = (int(v) for v in sys.argv[2:7])
    width, height, pixel = read_pixels(path)
    colours = [tuple(pixel(x, y)[:3]) for y in range(max(0, y0), min(height, y1))
               for x in range(max(0, x0), min(width, x1))]
    if not colours:
        sys.exit("%s: the area lies outside the %dx%d dump" % (what, width, height))
    panel = collections.Counter(colours).most_common(1)[0][0]
    count = sum(1 for c in colours if max(abs(a - b) for a, b in zip(c, panel)) > 8)
    print("%s: %d pixels off the panel's colour %s" % (what, count, list(panel)))
    if count < least:
        sys.exit("%s: fewer than %d pixels drawn over the panel" % (what, least))


if __name__ == "__main__":
    main()
