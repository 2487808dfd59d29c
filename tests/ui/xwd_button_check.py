#!/usr/bin/env python3
"""Checks a button in an XWD window dump: xwd_button_check.py FILE CX CY W H TW TH
(the button's centre and size, and its text's measured size, in window pixels).
Inside the button, left of its text, the nine-patch centre shows (40, 60, 200) within 2; white
pixels (every channel at least 235) exist and lie only inside the text's box (the text is
centred on the button). Prints what it found; exits 1 when a check fails."""
import struct
import sys


def load(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("unsupported dump")
    base = header_size + 12 * ncolors
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    fmt = "<I" if byte_order == 0 else ">I"

    def pixel(x, y):
        value = struct.unpack(fmt, data[base + y * bytes_per_line + 4 * x:base + y * bytes_per_line + 4 * x + 4])[0]
        return tuple(((value & m) >> s) * 255 // (m >> s) for m, s in zip(masks, shifts))

    return width, height, pixel


def main():
    path = sys.argv[1]
    cx, cy, w, h, tw, th = (float(v) for v in sys.argv[2:8])
    width, height, pixel = load(path)
    status = 0
    # Beside the text: halfway between the left border (16 pixels) and the text's left edge.
    bx = int(round((cx - w / 2 + 16 + cx - tw / 2) / 2))
    by = int(round(cy))
    colour = pixel(bx, by)
    if any(abs(c - e) > 2 for c, e in zip(colour, (40, 60, 200))):
        print("at (%d, %d) %s, not (40, 60, 200)" % (bx, by, colour))
        status = 1
    left, right = cx - tw / 2 - 2, cx + tw / 2 + 2
    top, bottom = cy - th / 2 - 2, cy + th / 2 + 2
    white = outside = 0
    for y in range(int(cy - h / 2) + 1, int(cy + h / 2) - 1):
        for x in range(int(cx - w / 2) + 1, int(cx + w / 2) - 1):
            if min(pixel(x, y)) >= 235:
                white += 1
                if not (left <= x <= right and top <= y <= bottom):
                    outside += 1
    if white == 0 or outside:
        print("white pixels: %d, outside the text box: %d" % (white, outside))
        status = 1
    print("button centre colour %s at (%d, %d); %d white pixels in the text box" % (colour, bx, by, white))
    sys.exit(status)


if __name__ == "__main__":
    main()
