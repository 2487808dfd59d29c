#!/usr/bin/env python3
"""png_alpha_check.py FILE W H: the PNG is W x H, 8-bit RGBA, and every alpha byte is 255."""
import struct
import sys
import zlib


def rows(data, width, height, bpp):
    stride = width * bpp
    out, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(line)
        prev = line
    return out


def main():
    path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    blob = open(path, "rb").read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(blob):
        length, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    if (width, height) != (want_w, want_h) or depth != 8 or colour != 6:
        sys.exit(f"{path}: {width}x{height} depth {depth} colour {colour}, wanted {want_w}x{want_h} 8-bit RGBA")
    pixels = rows(zlib.decompress(idat), width, height, 4)
    clear = sum(1 for line in pixels for i in range(3, len(line), 4) if line[i] != 255)
    if clear:
        sys.exit(f"{path}: {clear} pixels are not opaque")
    print(f"{path}: {width}x{height}, every pixel opaque")


main()
