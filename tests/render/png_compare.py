#!/usr/bin/env python3
"""Compares two 8-bit RGBA PNGs of the same size (as the capture verb writes them):
png_compare.py PICTURE GOLDEN [--channel N] [--share PERCENT]. A pixel differs when any of red,
green and blue differs by more than N (default 4); the pictures match when at most PERCENT
(default 1) of the pixels differ. Prints the count and share of differing pixels; exits 1 when they
do not match, 2 when the pictures cannot be compared."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixel import read_png  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("picture")
    parser.add_argument("golden")
    parser.add_argument("--channel", type=int, default=4)
    parser.add_argument("--share", type=float, default=1.0)
    args = parser.parse_args()
    w1, h1, a = read_png(args.picture)
    w2, h2, b = read_png(args.golden)
    if (w1, h1) != (w2, h2):
        print("sizes differ: %dx%d against %dx%d" % (w1, h1, w2, h2))
        sys.exit(2)
    limit = args.channel
    differing = 0
    for y in range(h1):
        ra, rb = a[y], b[y]
        if ra == rb:
            continue
        for x in range(0, w1 * 4, 4):
            if (abs(ra[x] - rb[x]) > limit or abs(ra[x + 1] - rb[x + 1]) > limit or
                    abs(ra[x + 2] - rb[x + 2]) > limit):
                differing += 1
    share = 100.0 * differing / (w1 * h1)
    print("%d of %d pixels differ (%.3f%%)" % (differing, w1 * h1, share))
    sys.exit(0 if share <= args.share else 1)


if __name__ == "__main__":
    main()
