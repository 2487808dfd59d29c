#!/usr/bin/env python3
"""xwd_red_near.py FILE X Y [X Y ...]: how many pixels of an XWD dump's 41 x 41 square around each
point are the aim's red (red 200 or more, green and blue 80 or less), one count a line."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def main():
    width, height, pixel = read_pixels(sys.argv[1])
    points = [int(v) for v in sys.argv[2:]]
    for x0, y0 in zip(points[0::2], points[1::2]):
        count = 0
        for y in range(max(0, y0 - 20), min(height, y0 + 21)):
            for x in range(max(0, x0 - 20), min(width, x0 + 21)):
                r, g, b = pixel(x, y)[:3]
                count += r >= 200 and g <= 80 and b <= 80
        print(count)


if __name__ == "__main__":
    main()
