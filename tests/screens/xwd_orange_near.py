#!/usr/bin/env python3
"""xwd_orange_near.py FILE X Y WHAT: an XWD dump's 41 x 41 square around window (X, Y) holds at least
40 orange pixels, the installed tint (1, 0.6, 0.1) over a light icon: red 150 or more, green between
0.45 and 0.75 of red, blue at most 0.3 of red. Prints the count; exits 1 below it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    path, what = sys.argv[1], sys.argv[4]
    x0, y0 = int(sys.argv[2]), int(sys.argv[3])
    width, height, pixel = read_pixels(path)
    count = 0
    for y in range(max(0, y0 - 20), min(height, y0 + 21)):
        for x in range(max(0, x0 - 20), min(width, x0 + 21)):
            r, g, b = pixel(x, y)[:3]
            if r >= 150 and 0.45 * r <= g <= 0.75 * r and b <= 0.3 * r:
                count += 1
    print("%s: %d orange pixels around (%d, %d)" % (what, count, x0, y0))
    if count < 40:
        sys.exit("%s is not orange" % what)


if __name__ == "__main__":
    main()
