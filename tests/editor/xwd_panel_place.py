#!/usr/bin/env python3
"""xwd_panel_place.py: where the stage editor's side panel stands in an XWD dump of the game's
1280 x 720 window, told by the blue of its buttons (blue above 150 and 80 above red).
    open DUMP     the tab bar at its place (x 882..1166, y 10..38) and nothing of the panel button
                  where the closed panel shows it (x 1132..1162, y 330..390)
    closed DUMP   the other way round: the panel has slid 287 pixels right, keeping a strip"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from xwd_pixels import read_pixels  # noqa: E402


def blue(pixel, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if pixel(x, y)[2] > 150 and pixel(x, y)[2] > pixel(x, y)[0] + 80)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("open", "closed"):
        sys.exit(__doc__)
    width, height, pixel = read_pixels(sys.argv[2])
    if (width, height) != (1280, 720):
        sys.exit("the dump is %d x %d, not 1280 x 720" % (width, height))
    tabs = blue(pixel, 882, 10, 1166, 38)
    button = blue(pixel, 1132, 330, 1162, 390)
    print("%s: %d blue pixels on the tab bar's place, %d where the closed panel's button is" %
          (sys.argv[1], tabs, button))
    if sys.argv[1] == "open" and (tabs < 1000 or button != 0):
        sys.exit("the panel is not open")
    if sys.argv[1] == "closed" and (tabs != 0 or button < 500):
        sys.exit("the panel is not closed")


main()
