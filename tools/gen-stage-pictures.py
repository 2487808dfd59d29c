#!/usr/bin/env python3
"""Makes the stage and presentation pictures reproducibly (PNG through zlib, no dates).

Usage: tools/gen-stage-pictures.py [OUTPUT_DIR]   (default: data/base)
The outputs are committed; a test runs this into a temporary folder and compares bytes.
"""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, pixel, opaque=False):
    """Writes an RGBA PNG whose pixel(x, y) gives (r, g, b, a) in 0..255; opaque ones are RGB
    (the loader marks pictures with an alpha channel as transparent)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            values = pixel(x, y)
            rows.extend(max(0, min(255, int(round(c)))) for c in (values[:3] if opaque else values))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2 if opaque else 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def radial(size, falloff):
    c = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c) / c
        a = 255 * falloff(d)
        return (255, 255, 255, a)

    return pixel


def beam(colour, core):
    """Across the beam (u) a bright core fading to the sides; along it (v) constant."""

    def pixel(x, y):
        u = abs(x - 7.5) / 8.0
        a = 255 * (1 - smooth(u / core)) if u < core else 0
        return colour + (a,)

    return pixel


def icon(shape, colour):
    size = 24
    c = 11.5

    def pixel(x, y):
        dx, dy = x - c, y - c
        inside = shape(dx, dy)
        ring = 9.5 <= math.hypot(dx, dy) <= 11.5
        if inside:
            return colour + (255,)
        if ring:
            return (255, 255, 255, 200)
        return (0, 0, 0, 0)

    return size, pixel


SHAPES = {
    "friend-or-foe": (lambda dx, dy: math.hypot(dx, dy) < 4, (255, 90, 60)),
    "eliminate": (lambda dx, dy: abs(dx - dy) < 1.5 or abs(dx + dy) < 1.5 and math.hypot(dx, dy) < 8, (255, 40, 40)),
    "defuse": (lambda dx, dy: abs(dx) < 2 and abs(dy) < 7 or abs(dy) < 2 and abs(dx) < 7, (255, 200, 0)),
    "rescue": (lambda dx, dy: 4 <= math.hypot(dx, dy) <= 7, (80, 200, 255)),
    "collect": (lambda dx, dy: abs(dx) + abs(dy) < 7, (80, 255, 120)),
    "hack": (lambda dx, dy: abs(dx) < 6 and abs(dy) < 6 and (abs(dx) > 3 or abs(dy) > 3), (180, 120, 255)),
    "player-start": (lambda dx, dy: dy > -7 and dy < 6 and abs(dx) < (dy + 7) * 0.5, (60, 255, 60)),
    "player-position": (lambda dx, dy: math.hypot(dx, dy) < 6, (60, 160, 255)),
    "exit": (lambda dx, dy: abs(dx) < 6 and abs(dy) < 7 and not (abs(dx) < 3 and dy > -4), (255, 255, 255)),
}


def speckle(x, y, seed):
    """A fixed pseudo-random value in 0..1 per pixel (an integer hash, the same on every run)."""
    h = (x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def ground(base, spread, seams, seed):
    """A ground sheet of 60-pixel blocks: grain around a base colour, darker seams at block edges."""

    def pixel(x, y):
        grain = (speckle(x, y, seed) - 0.5) * spread
        edge = seams and (x % 60 in (0, 59) or y % 60 in (0, 59))
        shade = 0.7 if edge else 1.0
        return tuple(c * shade + grain for c in base) + (255,)

    return pixel


def grate(x, y):
    """Metal bars with open squares between them."""
    bar = x % 12 < 4 or y % 12 < 4
    return (120, 124, 130, 255) if bar else (0, 0, 0, 0)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "data", "base")
    png(os.path.join(out, "lights", "light-white.png"), 64, 64, radial(64, lambda d: (1 - smooth(d)) ** 2))
    # Tri-patch line: caps fade out along u, the line's core across v.
    png(os.path.join(out, "ui", "gfx", "tripatch-line.png"), 32, 8,
        lambda x, y: (255, 255, 255, 255 * (1 - smooth(abs(y - 3.5) / 4.0)) * min(1.0, min(x + 0.5, 31.5 - x) / 8.0)))
    png(os.path.join(out, "ui", "gfx", "laser.png"), 16, 16, beam((255, 255, 255), 0.6))
    png(os.path.join(out, "ui", "gfx", "laser-burn.png"), 16, 16, beam((255, 220, 160), 0.9))
    # The selection frame's corner: drawn centred on the top-left corner of a component (rotated for
    # the others), so the bracket's arms start at the picture's centre and run right and down.
    png(os.path.join(out, "ui", "gfx", "selector-corner.png"), 16, 16,
        lambda x, y: (255, 190, 0, 255) if x >= 8 and y >= 8 and (x < 11 or y < 11) else (0, 0, 0, 0))
    png(os.path.join(out, "ui", "gfx", "burning_laser.png"), 32, 32,
        lambda x, y: (255, 180, 80, 255 * (1 - smooth(math.hypot(x - 15.5, y - 15.5) / 15.5))))
    # Ground tile sheets: 60-pixel blocks, opaque unless the tile has holes.
    tiles = os.path.join(out, "ground-tiles")
    png(os.path.join(tiles, "ground-asphalt.png"), 240, 120, ground((70, 72, 76), 40, False, 1), opaque=True)
    png(os.path.join(tiles, "ground-concrete.png"), 120, 120, ground((150, 146, 138), 24, True, 2), opaque=True)
    png(os.path.join(tiles, "ground-grate.png"), 60, 60, grate)
    for name, (shape, colour) in SHAPES.items():
        size, pixel = icon(shape, colour)
        png(os.path.join(out, "kvorn", "minimap-icons", "icon-%s.png" % name), size, size, pixel)


if __name__ == "__main__":
    main()
