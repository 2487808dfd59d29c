#!/usr/bin/env python3
"""xwd_barrel_gone.py BEFORE AFTER X Y HALF: in two XWD dumps of the running game, counts the pixels of
a barrel's brown body in the square of half-size HALF around (X, Y): the first dump must show a barrel
there (at least 300 such pixels), the second at most a third of them (it has blown up)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def brown(path, cx, cy, half):
    width, height, pixel = read_pixels(path)
    n = 0
    for y in range(max(0, cy - half), min(height, cy + half)):
        for x in range(max(0, cx - half), min(width, cx + half)):
            r, g, b = pixel(x, y)[:3]
            if r > 60 and r > g + 15 and g > b + 15:
                n += 1
    return n


def main():
    cx, cy, half = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    before = brown(sys.argv[1], cx, cy, half)
    after = brown(sys.argv[2], cx, cy, half)
    print("barrel pixels around (%d, %d): %d before, %d after" % (cx, cy, before, after))
    if before < 300:
        sys.exit("no barrel around (%d, %d) in %s" % (cx, cy, sys.argv[1]))
    if after * 3 > before:
        sys.exit("the barrel around (%d, %d) is still there in %s" % (cx, cy, sys.argv[2]))


if __name__ == "__main__":
    main()
