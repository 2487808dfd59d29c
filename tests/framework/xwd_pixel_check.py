#!/usr/bin/env python3
"""xwd_pixel_check.py FILE X Y R G B TOLERANCE: the pixel of an XWD window dump is that colour,
each channel within the tolerance."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_pixels import read_pixels  # noqa: E402

x, y, r, g, b, tolerance = (int(v) for v in sys.argv[2:8])
width, height, pixel = read_pixels(sys.argv[1])
got = pixel(x, y)
if any(abs(got[c] - (r, g, b)[c]) > tolerance for c in range(3)):
    sys.exit("pixel (%d, %d) is %s, not (%d, %d, %d) within %d" % (x, y, got, r, g, b, tolerance))
