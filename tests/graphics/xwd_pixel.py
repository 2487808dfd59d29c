#!/usr/bin/env python3
"""Prints the 8-bit r g b of pixel (x, y) of an XWD window dump: xwd_pixel.py FILE X Y."""
import struct
import sys


def read_xwd(path):
    """Width, height and a function giving the 8-bit (r, g, b) of a pixel of a 32-bit XWD dump."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("unsupported dump")
    base = header_size + 12 * ncolors
    shifts = [((mask & -mask).bit_length() - 1, mask) for mask in masks]

    def pixel(x, y):
        offset = base + y * bytes_per_line + 4 * x
        value = struct.unpack("<I" if byte_order == 0 else ">I", data[offset:offset + 4])[0]
        return tuple(((value & mask) >> shift) * 255 // (mask >> shift) for shift, mask in shifts)

    return width, height, pixel


def main():
    path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, pixel = read_xwd(path)
    if not (0 <= x < width and 0 <= y < height):
        sys.exit("pixel outside the window")
    print("%d %d %d" % pixel(x, y))


if __name__ == "__main__":
    main()
