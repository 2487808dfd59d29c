#!/usr/bin/env python3
"""Compares the renderer gallery with its empty floor, with the crate's picture and with the golden frame.
gallery_compare.py WORK [--write-golden]
WORK holds gallery/, empty/ and crates/ (each with capture.png, window.xwd and the game's log); crates/ is
the stage with the wooden crate in every actor's place.
Every marker's square of 41 x 41 window pixels must differ from the empty floor in at least 3 pixels (a
numbered marker's 3 x 3 mark), but "Invisible"'s, which must not differ at all; and from the crate's
square in at least CRATE_SHARE of its pixels (an actor type drawing the stand-in crate fails). The
capture is compared with the golden frame at a quarter of its size (the mean of each 4 x 4 block, kept
as the golden PNG), a pixel being off when it is more than 24 apart in some channel: in each marker's square at most
REGION_SHARE of its pixels may be off (one renderer drawing the wrong thing fails its own square), and at most 1% of
the pixels outside the squares."""
import glob
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "render"))
sys.path.insert(0, os.path.join(HERE, "..", "graphics"))
from png_pixel import read_png  # noqa: E402
from xwd_pixel import read_xwd  # noqa: E402

HALF = 20
THRESHOLD = 24
# The share of a marker's square (11 x 11 pixels at a quarter of the size) that may be off its golden.
REGION_SHARE = 0.05
# The share of the rest of the frame that may be off.
REST_SHARE = 0.01
# The share of a marker's square that must differ from the crate drawn in its place: the crate covers
# about half of the square, and one drawn again in the same place differs nowhere.
CRATE_SHARE = 0.10


def png_picture(path):
    width, height, rows = read_png(path)
    return width, height, lambda x, y: tuple(rows[y][x * 4:x * 4 + 3])


def quarter(path):
    """The picture at a quarter of its size: each 4 x 4 block's mean colour, rows of (r, g, b)."""
    width, height, rows = read_png(path)
    out = []
    for by in range(height // 4):
        line = []
        for bx in range(width // 4):
            total = [0, 0, 0]
            for y in range(by * 4, by * 4 + 4):
                row = rows[y]
                for x in range(bx * 4, bx * 4 + 4):
                    for c in range(3):
                        total[c] += row[x * 4 + c]
            line.append(tuple(t // 16 for t in total))
        out.append(line)
    return out


def write_png(path, picture):
    """An 8-bit RGBA PNG of rows of (r, g, b), opaque."""
    raw = b"".join(b"\0" + bytes(v for p in line for v in p + (255,)) for line in picture)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    header = struct.pack(">IIBBBBB", len(picture[0]), len(picture), 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def markers(run):
    logs = glob.glob(os.path.join(run, "**", "*.log"), recursive=True)
    text = "".join(open(path, errors="replace").read() for path in logs)
    return {m.group(1): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"Probe program: marker '(gallery_[a-z-]+)' at (\d+),(\d+)", text)}


def differs(a, b):
    return max(abs(p - q) for p, q in zip(a, b)) > THRESHOLD


def main():
    work = sys.argv[1]
    write_golden = "--write-golden" in sys.argv
    places = markers(os.path.join(work, "gallery"))
    if len(places) != 41:
        print("%d of the 41 markers logged" % len(places))
        return 1
    status = 0
    for kind, reader, name in (("capture", png_picture, "capture.png"), ("window", read_xwd, "window.xwd")):
        w, h, full = reader(os.path.join(work, "gallery", name))
        _, _, empty = reader(os.path.join(work, "empty", name))
        _, _, crates = reader(os.path.join(work, "crates", name))
        for marker, (mx, my) in sorted(places.items()):
            square = [(x, y) for y in range(max(0, my - HALF), min(h, my + HALF + 1))
                      for x in range(max(0, mx - HALF), min(w, mx + HALF + 1))]
            count = sum(1 for x, y in square if differs(full(x, y), empty(x, y)))
            crate = sum(1 for x, y in square if differs(full(x, y), crates(x, y)))
            if crate < CRATE_SHARE * len(square):
                print("%s: %s looks like the crate drawn in its place (%d of %d pixels differ)" %
                      (kind, marker, crate, len(square)))
                status = 1
            if marker == "gallery_invisible":
                if count:
                    print("%s: the invisible actor changes %d pixels" % (kind, count))
                    status = 1
            elif count < 3:
                print("%s: %s looks like the empty floor (%d pixels differ)" % (kind, marker, count))
                status = 1
    golden = os.path.join(HERE, "golden", "render-gallery.png")
    shot = quarter(os.path.join(work, "gallery", "capture.png"))
    if write_golden:
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        write_png(golden, shot)
        print("golden written")
        return status
    gw, gh, gold = png_picture(golden)
    h, w = len(shot), len(shot[0])
    if (w, h) != (gw, gh):
        print("capture %dx%d at a quarter, golden %dx%d" % (w, h, gw, gh))
        return 1
    off = {(x, y) for y in range(h) for x in range(w) if differs(shot[y][x], gold(x, y))}
    inside = set()
    worst = (0.0, "")
    for marker, (mx, my) in sorted(places.items()):
        square = {(x, y) for y in range(max(0, (my - HALF) // 4), min(h, (my + HALF) // 4 + 1))
                  for x in range(max(0, (mx - HALF) // 4), min(w, (mx + HALF) // 4 + 1))}
        inside |= square
        if not square:
            continue
        share = len(square & off) / len(square)
        worst = max(worst, (share, marker))
        if share > REGION_SHARE:
            print("%s: %d of its %d quarter-size pixels away from the golden frame" % (marker, len(square & off),
                                                                                         len(square)))
            status = 1
    rest = w * h - len(inside)
    print("golden frame: at most %.1f%% of a marker's square off (%s); %d of the %d pixels outside the squares off" %
          (100 * worst[0], worst[1] or "none", len(off - inside), rest))
    if len(off - inside) > REST_SHARE * rest:
        print("more than 1% of the frame outside the markers differs from the golden one")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
