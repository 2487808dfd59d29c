#!/usr/bin/env python3
"""xwd_box_differs.py [--over N] FIRST SECOND HALF MIN X,Y...: for each place X,Y, the pixels of the
square of half-side HALF around it that differ between two XWD dumps of the running game by more than N
(40 unless given) in some channel are at least MIN (MIN negative: at most -MIN, the square unchanged). A
place X,Y/X2,Y2 is X,Y in the first dump and X2,Y2 in the second (the view moved between them)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    args = sys.argv[1:]
    over = 40
    if args[:1] == ["--over"]:
        over = int(args[1])
        args = args[2:]
    wa, ha, a = read_pixels(args[0])
    wb, hb, b = read_pixels(args[1])
    if (wa, ha) != (wb, hb):
        sys.exit("the dumps differ in size")
    half, least = int(args[2]), int(args[3])
    bad = False
    for place in args[4:]:
        first, _, second = place.partition("/")
        x, y = (int(round(float(v))) for v in first.split(","))
        x2, y2 = (int(round(float(v))) for v in (second or first).split(","))
        changed, n = 0, 0
        for py in range(max(0, y - half, y - y2), min(ha, y + half, ha - (y2 - y))):
            for px in range(max(0, x - half, x - x2), min(wa, x + half, wa - (x2 - x))):
                pa, pb = a(px, py), b(px + x2 - x, py + y2 - y)
                if max(abs(pa[c] - pb[c]) for c in range(3)) > over:
                    changed += 1
                n += 1
        if n == 0:
            print("the square around %d,%d lies outside the dumps" % (x, y))
            bad = True
            continue
        print("around %d,%d %d of %d pixels differ" % (x, y, changed, n))
        if (least >= 0 and changed < least) or (least < 0 and changed > -least):
            bad = True
    if bad:
        sys.exit("a square did not change as it should (%d)" % least)


if __name__ == "__main__":
    main()
