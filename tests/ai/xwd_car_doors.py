#!/usr/bin/env python3
"""xwd_car_doors.py BEFORE AFTER MIN: finds the police car (its dark blue body, the largest patch of
that colour) in two XWD dumps of the running game and compares the squares around it, aligned on
the body's box and 25 pixels wider: the mean absolute difference must be at least MIN in some
channel (the doors open in one dump and shut in the other)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402

MARGIN = 25


def body_box(path):
    width, height, pixel = read_pixels(path)
    points = []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            r, g, b = pixel(x, y)[:3]
            if r < 80 and g < 90 and b > r + 40 and b > 80:
                points.append((x, y))
    if len(points) < 200:
        sys.exit("%s: no police car on the screen (%d body pixels)" % (path, len(points)))
    xs = sorted(p[0] for p in points)
    ys = sorted(p[1] for p in points)
    cx, cy = xs[len(xs) // 2], ys[len(ys) // 2]
    near = [p for p in points if abs(p[0] - cx) < 130 and abs(p[1] - cy) < 130]
    box = (min(p[0] for p in near), min(p[1] for p in near), max(p[0] for p in near), max(p[1] for p in near))
    return width, height, pixel, box


def main():
    least = float(sys.argv[3])
    w0, h0, a, box_a = body_box(sys.argv[1])
    w1, h1, b, box_b = body_box(sys.argv[2])
    size_x = max(box_a[2] - box_a[0], box_b[2] - box_b[0]) + 2 * MARGIN
    size_y = max(box_a[3] - box_a[1], box_b[3] - box_b[1]) + 2 * MARGIN
    total, n = [0, 0, 0], 0
    for dy in range(size_y):
        for dx in range(size_x):
            xa, ya = box_a[0] - MARGIN + dx, box_a[1] - MARGIN + dy
            xb, yb = box_b[0] - MARGIN + dx, box_b[1] - MARGIN + dy
            if not (0 <= xa < w0 and 0 <= ya < h0 and 0 <= xb < w1 and 0 <= yb < h1):
                continue
            pa, pb = a(xa, ya), b(xb, yb)
            for c in range(3):
                total[c] += abs(pa[c] - pb[c])
            n += 1
    means = [t / max(n, 1) for t in total]
    print("the car's body at %s and %s; around it the dumps differ by %s" %
          (box_a, box_b, [round(m, 1) for m in means]))
    if max(means) < least:
        sys.exit("the car's doors look the same in both dumps")


main()
