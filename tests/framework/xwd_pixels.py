"""Reads the pixels of an XWD window dump (32 bits a pixel): read_pixels(path) gives width, height
and pixel(x, y) -> [r, g, b] in 0..255."""
import struct
import sys


def read_pixels(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if bits_per_pixel != 32:
        sys.exit("unsupported dump")
    order = "<I" if byte_order == 0 else ">I"

    def pixel(x, y):
        offset = header_size + 12 * ncolors + y * bytes_per_line + 4 * x
        value = struct.unpack(order, data[offset:offset + 4])[0]
        out = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            out.append(((value & mask) >> shift) * 255 // (mask >> shift))
        return out

    return width, height, pixel
