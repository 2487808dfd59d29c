#!/usr/bin/env python3
"""Prints the 8-bit r g b of pixels of an 8-bit RGBA PNG (as the capture verb writes them):
png_pixel.py FILE X Y [X Y ...], one line per pixel; prints "WIDTHxHEIGHT" first with --size."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                sys.exit("not 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        f, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b, c = prev[i], (prev[i - 4] if i >= 4 else 0)
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        prev = row
    return width, height, rows


def main():
    args = sys.argv[1:]
    size = "--size" in args
    args = [a for a in args if a != "--size"]
    width, height, rows = read_png(args[0])
    if size:
        print("%dx%d" % (width, height))
    coords = [int(v) for v in args[1:]]
    for x, y in zip(coords[0::2], coords[1::2]):
        if not (0 <= x < width and 0 <= y < height):
            sys.exit("pixel outside the picture")
        print("%d %d %d" % tuple(rows[y][x * 4:x * 4 + 3]))


if __name__ == "__main__":
    main()
