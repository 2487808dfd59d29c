#!/usr/bin/env python3
"""Makes the ground tile sheets of data/base/ground-tiles reproducibly (PNG through zlib, no dates).

Usage: tools/gen-ground-tiles.py [OUTPUT_DIR]   (default: data/base; `make ground-tiles`)
A sheet is a picture of 60-pixel blocks; cell (x, y) of a stage shows block (x mod across,
y mod down), so every sheet repeats seamlessly: its noise and patterns have periods that divide
the sheet's sides, and whatever crosses a block's edge goes on in the next block. The outputs are
committed; CTest GroundTilesReproducible runs this into a temporary folder and compares bytes.
"""
import math
import os
import struct
import sys
import zlib

import toolhelp

BLOCK = 60


def png(path, width, height, pixel, opaque=True):
    """Writes a PNG whose pixel(x, y) gives (r, g, b, a) in 0..255; opaque sheets are RGB (the
    loader marks pictures with an alpha channel as transparent)."""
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


def speckle(x, y, seed):
    """A fixed pseudo-random value in 0..1 per lattice point (an integer hash, the same on every run)."""
    h = (x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def noise(x, y, cells_x, cells_y, width, height, seed):
    """Smooth value noise of cells_x by cells_y lattice cells over a width x height sheet,
    wrapping at the sheet's sides: 0..1."""
    fx, fy = x * cells_x / width, y * cells_y / height
    x0, y0 = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - x0, fy - y0
    sx, sy = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def at(i, j):
        return speckle(i % cells_x, j % cells_y, seed)

    top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx
    bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx
    return top + (bottom - top) * sy


def fractal(x, y, width, height, cells, seed, octaves=3):
    """Octaves of wrapping noise, each twice as fine and half as strong: 0..1. The coarsest has
    `cells` lattice cells along the sheet's shorter side, square ones."""
    side = min(width, height)
    total = amplitude = 0.0
    weight = 1.0
    for o in range(octaves):
        n = cells << o
        total += weight * noise(x, y, n * width // side, n * height // side, width, height, seed + o)
        amplitude += weight
        weight *= 0.5
    return total / amplitude


def shade(base, factor, grain=0.0):
    return tuple(c * factor + grain for c in base) + (255,)


def concrete(width, height, seed):
    """Poured concrete: broad cloudy stains, fine grain, and sawn joints every two cells."""

    def pixel(x, y):
        cloud = fractal(x, y, width, height, 2, seed)
        grain = (speckle(x, y, seed + 10) - 0.5) * 14
        pits = 0.78 if speckle(x, y, seed + 20) > 0.985 else 1.0
        joint = min(x % 120, 119 - x % 120, y % 120, 119 - y % 120)
        groove = 0.62 if joint == 0 else (0.85 if joint == 1 else 1.0)
        return shade((128, 125, 118), (0.86 + 0.24 * cloud) * pits * groove, grain)

    return pixel


def asphalt(width, height, seed):
    """Dark asphalt: tar with light and dark stone chips and faint wear patches."""

    def pixel(x, y):
        wear = fractal(x, y, width, height, 2, seed)
        chip = speckle(x, y, seed + 1)
        grain = (speckle(x, y, seed + 2) - 0.5) * 16
        factor = 0.8 + 0.3 * wear
        if chip > 0.97:
            factor *= 1.45
        elif chip < 0.03:
            factor *= 0.7
        return shade((62, 64, 68), factor, grain)

    return pixel


def grass(width, height, seed):
    """Short grass: clumps of lighter and darker green over earth showing through here and there."""

    def pixel(x, y):
        clumps = fractal(x, y, width, height, 4, seed)
        patches = fractal(x, y, width, height, 1, seed + 5, octaves=2)
        blade = speckle(x, y, seed + 1)
        # Blades run mostly one way: a short streak of the hash along y.
        streak = (speckle(x, y // 3, seed + 2) - 0.5) * 0.25
        earth = max(0.0, 0.36 - patches) * 2.2
        green = (64 + 40 * clumps, 104 + 44 * clumps, 40 + 14 * clumps)
        soil = (92, 74, 52)
        colour = tuple(g * (1 - earth) + s * earth for g, s in zip(green, soil))
        return shade(colour, 0.86 + 0.22 * blade + streak)

    return pixel


def metal(width, height, seed):
    """Diamond plate: raised bars in a herringbone of 15-pixel diamonds on brushed steel."""
    period = 15

    def pixel(x, y):
        brushed = noise(x, y * 8 % height, width // 4, height // 4, width, height, seed)
        u, v = x % period - period / 2 + 0.5, y % period - period / 2 + 0.5
        turn = ((x // period) + (y // period)) % 2
        along, across = (u + v, u - v) if turn else (u - v, u + v)
        bar = abs(across) < 1.6 and abs(along) < 5.5
        # The bar is lit from the top left: its upper edge bright, the lower one dark.
        edge = 0.0
        if bar:
            edge = 0.18 if across < -0.6 else (-0.12 if across > 0.6 else 0.08)
        wear = fractal(x, y, width, height, 2, seed + 3)
        grain = (speckle(x, y, seed + 4) - 0.5) * 8
        return shade((118, 122, 128), (0.8 + 0.12 * brushed + 0.1 * wear) * (1 + edge), grain)

    return pixel


def floor_tiles(width, height, seed):
    """Square ceramic floor tiles of 30 pixels with grout between them, each a little different."""
    size = 30

    def pixel(x, y):
        tx, ty = x // size, y // size
        u, v = x % size, y % size
        grout = min(u, v, size - 1 - u, size - 1 - v)
        tint = speckle(tx % (width // size), ty % (height // size), seed)
        glaze = fractal(x, y, width, height, 4, seed + 1, octaves=2)
        grain = (speckle(x, y, seed + 2) - 0.5) * 6
        if grout == 0:
            return shade((84, 82, 78), 1.0, grain)
        bevel = 0.9 if grout == 1 else 1.0
        return shade((176, 172, 160), (0.9 + 0.1 * tint + 0.06 * glaze) * bevel, grain)

    return pixel


# The two sheets the lighting and grate checks read: kept as they were made.
def plain_grain(base, spread, seed):
    def pixel(x, y):
        grain = (speckle(x, y, seed) - 0.5) * spread
        return tuple(c + grain for c in base) + (255,)

    return pixel


def grate(x, y):
    """Metal bars with open squares between them."""
    bar = x % 12 < 4 or y % 12 < 4
    return (120, 124, 130, 255) if bar else (0, 0, 0, 0)


SHEETS = [
    # name, width, height, pixel
    ("ground-concrete.png", 120, 120, concrete(120, 120, 2)),
    ("ground-asphalt.png", 240, 120, asphalt(240, 120, 1)),
    ("ground-grass.png", 240, 240, grass(240, 240, 4)),
    ("ground-metal.png", 120, 120, metal(120, 120, 5)),
    ("ground-tiles.png", 120, 120, floor_tiles(120, 120, 6)),
    # A pale, even floor: the lighting tests read the light it takes.
    ("ground-light.png", 60, 60, plain_grain((224, 224, 224), 6, 3)),
]


def main():
    toolhelp.answer(sys.argv, [("[OUTPUT_DIR]", "makes the ground tile sheets into OUTPUT_DIR/ground-tiles (default: data/base;"
                                                " `make ground-tiles`), reproducibly.")])
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "data", "base")
    tiles = os.path.join(out, "ground-tiles")
    for name, width, height, pixel in SHEETS:
        assert width % BLOCK == 0 and height % BLOCK == 0, name
        png(os.path.join(tiles, name), width, height, pixel)
    png(os.path.join(tiles, "ground-grate.png"), 60, 60, grate, opaque=False)


if __name__ == "__main__":
    main()
