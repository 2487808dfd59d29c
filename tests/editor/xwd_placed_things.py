#!/usr/bin/env python3
"""xwd_placed_things.py WORK: the dumps of StageEditorPlacedOutsideCheck.sh (view, deleted, undone,
redone, model .xwd in WORK, 1280 x 720) against the stage camera's projection of placed-things.xml: the
camera 1600 above the stage's middle (300, 240), looking straight down, 30 degrees of vertical
field of view; a world point (x, y) is at 640 + k (x - 300), 360 + k (y - 240), k = 360 / tan 15
/ 1600 pixels a unit."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402

K = 360.0 / math.tan(math.radians(15.0)) / 1600.0


def project(x, y):
    return 640.0 + K * (x - 300.0), 360.0 + K * (y - 240.0)


def box(x0, y0, x1, y1):
    """The window rectangle of a world rectangle."""
    a, b = project(x0, y0)
    c, d = project(x1, y1)
    return int(a), int(b), int(math.ceil(c)), int(math.ceil(d))


def count(pixel, rect, test):
    x0, y0, x1, y1 = rect
    return sum(1 for y in range(max(y0, 0), min(y1, 720)) for x in range(max(x0, 0), min(x1, 1280))
               if test(*pixel(x, y)))


def grey(r, g, b):  # the concrete's faces: no colour, neither black nor white
    return 50 < r < 230 and abs(r - g) < 14 and abs(g - b) < 14


def dark(r, g, b):  # the soldier's gear: dark, not the grass's green
    return r < 110 and g < 110 and b < 110 and not g > max(r, b) + 25


def yellow(r, g, b):  # the arrow
    return r > 170 and g > 140 and b < 90


def mean(pixel, rect):
    x0, y0, x1, y1 = rect
    total, n = [0, 0, 0], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = pixel(x, y)
            for i in range(3):
                total[i] += p[i]
            n += 1
    return [v / n for v in total]


def main():
    work = sys.argv[1]
    status = 0
    _, _, view = read_pixels(os.path.join(work, "view.xwd"))
    checks = [
        # name, world rectangle, test, least count
        ("wall", (30, 225, 210, 255), grey, 600),
        ("soldier", (400, 310, 440, 350), dark, 60),
        ("arrow decal", (400, 70, 500, 170), yellow, 800),
    ]
    for name, rect, test, least in checks:
        n = count(view, box(*rect), test)
        print("%s: %d pixels at its projected place %s" % (name, n, box(*rect)))
        if n < least:
            print("  the view does not show the %s where the stage camera puts it (fewer than %d)" % (name, least))
            status = 1
    # Nothing of the stage beside it: the stage's projected rectangle, a margin, and the panel's strip.
    stage = box(0, 0, 600, 480)
    outside = 0
    for y in range(0, 720, 2):
        for x in range(0, 1120, 2):
            if stage[0] - 6 <= x < stage[2] + 6 and stage[1] - 6 <= y < stage[3] + 6:
                continue
            r, g, b = view(x, y)
            outside += yellow(r, g, b) or g > max(r, b) + 40
    print("stage-coloured pixels outside the stage's projected rectangle %s: %d" % (stage, outside))
    if outside > 20:
        print("  a copy of the ground or a decal is drawn off the stage's place")
        status = 1
    # The ground's colours through the delete, the undo and the redo: cells without objects.
    ground = box(10, 10, 350, 150)
    before = mean(view, ground)
    print("ground %s before: rgb %.1f %.1f %.1f" % ((ground,) + tuple(before)))
    if not before[1] > before[0] + 20 or not before[1] > before[2] + 20:
        print("  the ground is not the painted grass")
        status = 1
    for name in ("deleted", "undone", "redone"):
        _, _, pixel = read_pixels(os.path.join(work, name + ".xwd"))
        after = mean(pixel, ground)
        worst = max(abs(a - b) for a, b in zip(before, after))
        print("ground %s: rgb %.1f %.1f %.1f (off by %.1f at most)" % ((name,) + tuple(after) + (worst,)))
        if worst > 6:
            print("  the ground changed colour")
            status = 1
        soldier = count(pixel, box(400, 310, 440, 350), lambda r, g, b: dark(r, g, b) or (r > 200 and 100 < g < 180 and b < 60))
        expected = name == "undone"
        print("  the soldier's place: %d pixels of it" % soldier)
        if (soldier >= 60) != expected:
            print("  the soldier is %s after %s" % ("missing" if expected else "still there", name))
            status = 1
    # The model viewer: the soldier's olive cloth lit (not black, not the background's dark green)
    # around the preview's place, a third of the way across (435, 360).
    _, _, model = read_pixels(os.path.join(work, "model.xwd"))
    olive = count(model, (335, 210, 535, 510), lambda r, g, b: g > 60 and r > 40 and b < g and r > b + 10)
    print("model viewer: %d pixels of the soldier's cloth around the preview's centre" % olive)
    if olive < 1500:
        print("  the model viewer does not show the model")
        status = 1
    # Its panel laid out on the screen: the file, tool and tab buttons in the panel's left half
    # (piled up at the right edge, they were mostly off the screen).
    blue = count(model, (880, 0, 1100, 440), lambda r, g, b: b > 150 and b > r + 80)
    print("model viewer: %d blue button pixels in the panel's left half" % blue)
    if blue < 8000:
        print("  the model viewer's panel is not laid out on the screen")
        status = 1
    print("each placed object at its projected place; the ground kept; the model shown" if status == 0 else "FAILED")
    return status


if __name__ == "__main__":
    sys.exit(main())
