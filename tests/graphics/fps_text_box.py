#!/usr/bin/env python3
"""Checks an XWD dump of the Kvorn window for the FPS overlay text drawn at (2, 2) in its black box:
fps_text_box.py DUMP FONT.mft CHARS. The box is CHARS glyph advances of the monospaced font
wide and one line high; lit pixels must be inside it and none in the 20-pixel band around it."""
import struct
import sys


def read_font(path):
    data = open(path, "rb").read()
    at = 12
    at = data.index(b"\0", at) + 1
    baseline, height, line_height = struct.unpack_from("<3i", data, at)
    at += 12 + 12
    (n,) = struct.unpack_from("<I", data, at)
    at += 4 + n * n
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    for _ in range(count):
        code, y_offset, x_offset, advance, kerned, w, h = struct.unpack_from("<IfhhBhh", data, at)
        at += 17 + max(w, 0) * max(h, 0) * 4 * (1 if w > 0 and h > 0 else 0)
        if code == ord("0"):
            return advance, line_height
    sys.exit("no glyph '0' in the font")


def main():
    dump, font, chars = sys.argv[1], sys.argv[2], int(sys.argv[3])
    advance, line_height = read_font(font)
    data = open(dump, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("unsupported dump")
    origin = 2
    right, bottom = origin + chars * advance, origin + line_height
    inside = outside = 0
    for y in range(0, min(height, bottom + 20)):
        for x in range(0, min(width, right + 20)):
            offset = header_size + 12 * ncolors + y * bytes_per_line + 4 * x
            value = struct.unpack("<I" if byte_order == 0 else ">I", data[offset:offset + 4])[0]
            if (value & 0xFFFFFF) == 0:
                continue
            if origin <= x < right and origin <= y < bottom:
                inside += 1
            else:
                outside += 1
    print("box %dx%d at (%d,%d): %d lit inside, %d outside" % (right - origin, bottom - origin, origin, origin, inside,
                                                                outside))
    sys.exit(0 if inside > 20 and outside == 0 else 1)


main()
