"""Whether window dumps show the achievement unlock's band: python3 achievement_band.py BEFORE
DUMP... exits 0 when one of the dumps DUMP, against the dump BEFORE (the same screen without it),
is darker at both edges and across the width at 0.9 H (the band: black at up to 0.6 alpha; 0.8 of
the colour or less counts) while the rows above and below the band are unchanged. Prints what it
saw in each dump judged, and which dump showed the band."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_pixels import read_pixels  # noqa: E402

_, _, before = read_pixels(sys.argv[1])
for path in sys.argv[2:]:
    width, height, after = read_pixels(path)
    row = int(0.9 * height + 12)  # inside the band's lower half, clear of the menu's buttons
    inside = [(x, row) for x in (8, 300, width - 80, width - 8)]
    outside = [(8, int(0.9 * height - 48)), (width - 8, int(0.9 * height + 52))]
    dark = all(all(a <= 0.8 * b + 1 for a, b in zip(after(x, y), before(x, y))) and sum(before(x, y)) >= 60
               for x, y in inside)
    same = all(all(abs(a - b) <= 4 for a, b in zip(after(x, y), before(x, y))) for x, y in outside)
    print(os.path.basename(path), "band row", row, [(before(x, y), after(x, y)) for x, y in inside], "outside",
          same)
    if dark and same:
        print("band shown in", os.path.basename(path))
        sys.exit(0)
sys.exit(1)
