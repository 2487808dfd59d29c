#!/usr/bin/env python3
"""console_pixels.py DUMP: the console panel covers the top 80% of the Kvorn window (an XWD dump):
at least 85% of those pixels must be bluish (blue above red and green). The text and the test card
under the translucent panel make up the rest."""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("unsupported dump")
    bluish = total = 0
    for y in range(int(height * 0.8)):
        row = header_size + 12 * ncolors + y * bytes_per_line
        for x in range(width):
            value = struct.unpack_from("<I" if byte_order == 0 else ">I", data, row + 4 * x)[0]
            r, g, b = (value >> 16) & 255, (value >> 8) & 255, value & 255
            total += 1
            bluish += b > r and b > g
    share = bluish / total if total else 0
    print("%d of %d pixels of the top 80%% bluish (%.3f)" % (bluish, total, share))
    sys.exit(0 if share >= 0.85 else 1)


main()
