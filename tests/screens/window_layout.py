#!/usr/bin/env python3
"""window_layout.py MENU_A MENU_B HUB_A HUB_B...: window dumps (XWD) of the main menu and of the hub
taken in windows of different sizes show one layout. In each menu the three buttons of the bottom
row (orange, on the row at 0.86 of the height) start and end at the layout's places relative to the
window (centres 0.16, 0.5, 0.84, each a quarter of the width wide: 320 of 1280), and the backdrop
reaches every corner (no black left undrawn). The hubs' pictures, reduced to a 32 x 18 grid of
average colours, match the first hub's in all but a tenth of the cells (animations move a little)
and no hub leaves a black corner."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402

BUTTONS = [(0.16, 0.25), (0.5, 0.25), (0.84, 0.25)]
GRID_W, GRID_H = 32, 18


def orange(p):
    return p[0] > 170 and 90 < p[1] < 150 and p[2] < 80


def runs_on_row(width, height, pixel, fraction):
    y = int(height * fraction)
    runs, start = [], None
    for x in range(width):
        if orange(pixel(x, y)):
            if start is None:
                start = x
        elif start is not None:
            runs.append((start, x))
            start = None
    if start is not None:
        runs.append((start, width))
    # A label splits its button's run: gaps narrower than a label's letters are closed.
    merged = []
    for a, b in runs:
        if merged and a - merged[-1][1] < width // 12:
            merged[-1] = (merged[-1][0], b)
        else:
            merged.append((a, b))
    return [(a / width, b / width) for a, b in merged if b - a > width // 50]


def black_corners(width, height, pixel):
    corners = [(2, 2), (width - 3, 2), (2, height - 3), (width - 3, height - 3)]
    return [c for c in corners if max(pixel(*c)[:3]) < 8]


def grid(width, height, pixel):
    cells = []
    for gy in range(GRID_H):
        for gx in range(GRID_W):
            total = [0, 0, 0]
            n = 0
            for sy in range(4):
                for sx in range(4):
                    x = int((gx + (sx + 0.5) / 4) * width / GRID_W)
                    y = int((gy + (sy + 0.5) / 4) * height / GRID_H)
                    p = pixel(x, y)
                    for c in range(3):
                        total[c] += p[c]
                    n += 1
            cells.append([t / n for t in total])
    return cells


def check_menu(path):
    width, height, pixel = read_pixels(path)
    errors = []
    found = runs_on_row(width, height, pixel, 0.86)
    if len(found) != len(BUTTONS):
        return ["%s (%dx%d): %d buttons on the bottom row, not 3: %s" % (path, width, height, len(found), found)]
    for (a, b), (centre, size) in zip(found, BUTTONS):
        if abs((a + b) / 2 - centre) > 0.012 or abs((b - a) - size) > 0.012:
            errors.append("%s (%dx%d): a button spans %.3f..%.3f of the width, not %.3f wide at %.3f" %
                          (path, width, height, a, b, size, centre))
    corners = black_corners(width, height, pixel)
    if corners:
        errors.append("%s (%dx%d): black (undrawn) corners %s" % (path, width, height, corners))
    return errors


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    menus, hubs = sys.argv[1:3], sys.argv[3:]
    errors = []
    for m in menus:
        errors += check_menu(m)
    first = None
    for h in hubs:
        width, height, pixel = read_pixels(h)
        corners = black_corners(width, height, pixel)
        if corners:
            errors.append("%s (%dx%d): black (undrawn) corners %s" % (h, width, height, corners))
        cells = grid(width, height, pixel)
        if first is None:
            first = cells
            continue
        differ = sum(1 for a, b in zip(first, cells) if max(abs(a[c] - b[c]) for c in range(3)) > 40)
        if differ > len(cells) // 10:
            errors.append("%s (%dx%d): %d of %d cells differ from %s" % (h, width, height, differ, len(cells), hubs[0]))
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
