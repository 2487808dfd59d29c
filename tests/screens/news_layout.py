"""Whether a 1280x720 window dump shows the news screen settled as its layout puts it:
python3 news_layout.py DUMP XWD_READER_DIR. The check's 600x300 picture (200, 40, 160) is fitted
into the 1228x576 news area (x 1.92) and rests at 0.9 of that, centred at (0.5, 0.45) of the window:
1036.8 x 518.4 around (640, 324). "Close" (260 x 52) is centred at (0.5, 0.92), (640, 662). Each
point is judged a few pixels inside or outside an edge; exits 0 when all hold, printing what it saw."""
import sys

sys.path.insert(0, sys.argv[2])
from xwd_pixels import read_pixels  # noqa: E402

width, height, pixel = read_pixels(sys.argv[1])


def picture(x, y):
    r, g, b = pixel(x, y)
    return abs(r - 200) <= 2 and abs(g - 40) <= 2 and abs(b - 160) <= 2


def dark(x, y):
    return sum(pixel(x, y)) <= 30


cx, cy, half_w, half_h = 640, 324, 518.4, 259.2
inside = [(cx, cy), (int(cx - half_w + 6), cy), (int(cx + half_w - 6), cy), (cx, int(cy - half_h + 6)),
          (cx, int(cy + half_h - 6))]
outside = [(int(cx - half_w - 6), cy), (int(cx + half_w + 6), cy), (cx, int(cy - half_h - 6)),
           (cx, int(cy + half_h + 6))]
# The button: lit inside its 260 x 52 box around (640, 662), dark beside and below it.
button_inside = [(640, 662), (520, 662), (760, 662), (640, 642), (640, 682)]
button_outside = [(500, 662), (780, 662), (640, 696)]
checks = [("picture at", p, picture(*p)) for p in inside] + [("no picture at", p, not picture(*p)) for p in outside]
checks += [("button at", p, not dark(*p) and not picture(*p)) for p in button_inside]
checks += [("dark at", p, dark(*p)) for p in button_outside]
failed = [(what, p, pixel(*p)) for what, p, ok in checks if not ok]
print("size", width, height, "failed", failed)
sys.exit(0 if (width, height) == (1280, 720) and not failed else 1)
