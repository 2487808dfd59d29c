#!/usr/bin/env python3
"""Prints the 8-bit r g b of pixel (x, y) of an XWD window dump: xwd_pixel.py FILE X Y."""
import struct
import sys


def main():
    path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32 or not (0 <= x < width and 0 <= y < height):
        sys.exit("unsupported dump or pixel outside the window")
    offset = header_size + 12 * ncolors + y * bytes_per_line + 4 * x
    value = struct.unpack("<I" if byte_order == 0 else ">I", data[offset:offset + 4])[0]
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        channels.append(((value & mask) >> shift) * 255 // (mask >> shift))
    print("%d %d %d" % tuple(channels))


main()
