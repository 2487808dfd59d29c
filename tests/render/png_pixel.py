#!/usr/bin/env python3
"""Prints the 8-bit r g b of pixels of an 8-bit RGBA PNG (as the capture verb writes them):
png_pixel.py FILE X Y [X Y ...], one line per pixel; prints "WIDTHxHEIGHT" first with --size."""
import struct
import sys
import zlib
from itertools import accumulate


def read_png(path, rows_wanted=None):
    """Width, height and the rows (bytearrays of RGBA) of the picture, only the first rows_wanted
    of them when given. Rows of each filter are undone whole where Python's built-ins can (a row
    a call, not a byte a step): a capture is a million pixels, and the checks read several."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat, width, height = 8, [], 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                sys.exit("not 8-bit RGBA")
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    stride = width * 4
    # Bytewise sums without carries from one byte into the next, for a whole row as one integer.
    low7 = int.from_bytes(b"\x7f" * stride, "little")
    high = int.from_bytes(b"\x80" * stride, "little")
    low_byte = (255).__and__
    raw, rows, prev = zlib.decompress(b"".join(idat)), [], bytearray(stride)
    for y in range(height if rows_wanted is None else min(height, rows_wanted)):
        start = y * (stride + 1)
        f, line = raw[start], raw[start + 1:start + 1 + stride]
        if f == 0:
            row = bytearray(line)
        elif f == 1:
            row = bytearray(stride)
            for k in range(4):
                row[k::4] = bytes(map(low_byte, accumulate(line[k::4])))
        elif f == 2:
            a, b = int.from_bytes(line, "little"), int.from_bytes(prev, "little")
            row = bytearray((((a & low7) + (b & low7)) ^ ((a ^ b) & high)).to_bytes(stride, "little"))
        elif f == 3:
            row = bytearray(line)
            for i in range(min(4, stride)):
                row[i] = (row[i] + (prev[i] >> 1)) & 255
            for i in range(4, stride):
                row[i] = (row[i] + ((row[i - 4] + prev[i]) >> 1)) & 255
        elif f == 4:
            row = bytearray(line)
            for i in range(min(4, stride)):
                row[i] = (row[i] + prev[i]) & 255
            for i in range(4, stride):
                a, b, c = row[i - 4], prev[i], prev[i - 4]
                # |p - a|, |p - b|, |p - c| for p = a + b - c
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        else:
            sys.exit("unknown PNG filter %d" % f)
        rows.append(row)
        prev = row
    return width, height, rows


def main():
    args = sys.argv[1:]
    size = "--size" in args
    args = [a for a in args if a != "--size"]
    coords = [int(v) for v in args[1:]]
    # Rows below the lowest pixel asked for are not undone.
    width, height, rows = read_png(args[0], max(coords[1::2], default=-1) + 1)
    if size:
        print("%dx%d" % (width, height))
    for x, y in zip(coords[0::2], coords[1::2]):
        if not (0 <= x < width and 0 <= y < height):
            sys.exit("pixel outside the picture")
        print("%d %d %d" % tuple(rows[y][x * 4:x * 4 + 3]))


if __name__ == "__main__":
    main()
