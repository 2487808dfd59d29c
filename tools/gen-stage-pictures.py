#!/usr/bin/env python3
"""Makes the stage and presentation pictures reproducibly (PNG through zlib, no dates).

Usage: tools/gen-stage-pictures.py [OUTPUT_DIR]   (default: data/base)
       tools/gen-stage-pictures.py --picture NAME WIDTHxHEIGHT FILE   (one of the menus' pictures at any size)
A picture of a bad size stops the run (exit 1) before anything is written.
The outputs are committed; a test runs this into a temporary folder and compares bytes.
"""
import math
import os
import struct
import sys
import zlib

import toolhelp


# Pictures are checked and encoded first and written only once every one of them is made, so a
# bad size anywhere leaves the output folder as it was.
MAX_SIDE = 4096
PENDING = []


class PictureError(Exception):
    pass


def check_size(path, width, height):
    if not (isinstance(width, int) and isinstance(height, int)) or not (1 <= width <= MAX_SIDE and
                                                                         1 <= height <= MAX_SIDE):
        raise PictureError("%s: size %sx%s is outside 1..%d pixels a side" % (path, width, height, MAX_SIDE))


def png(path, width, height, pixel, opaque=False):
    """Makes an RGBA PNG whose pixel(x, y) gives (r, g, b, a) in 0..255; opaque ones are RGB
    (the loader marks pictures with an alpha channel as transparent). It is written by write_pending."""
    check_size(path, width, height)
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
    PENDING.append((path, data))


def write_pending():
    for path, data in PENDING:
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    del PENDING[:]


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def radial(size, falloff, premultiplied=False):
    """White fading out from the centre in alpha; premultiplied, in the colour as well (for
    pictures drawn with a blend that reads only the colour, as MULTIPLY_ADD does)."""
    c = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c) / c
        a = 255 * falloff(d)
        return (a, a, a, a) if premultiplied else (255, 255, 255, a)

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


# Enhancement icons: white shapes on a soft disc (DrawIcon tints them with the category colour).
ENHANCEMENT_SHAPES = {
    "ARMOR_1": lambda dx, dy: abs(dx) < 9 and -10 < dy < 4 or dy >= 4 and abs(dx) < 9 - (dy - 4) * 1.3,
    "RIOT": lambda dx, dy: abs(dx) < 8 and abs(dy) < 12 and not (abs(dx) < 5 and -9 < dy < -4),
    "BURNER": lambda dx, dy: math.hypot(dx, dy - 4) < 7 or (dy < 0 and abs(dx) < (dy + 14) * 0.45),
    "BOOSTER_RED": lambda dx, dy: abs(dx) < 4 and abs(dy) < 11 or abs(dy) < 4 and abs(dx) < 11,
    "BOOSTER_BLUE": lambda dx, dy: abs(dy) < 11 and abs(dx - (dy * 0.4)) < 4,
    "BOOSTER_GREEN": lambda dx, dy: 5 <= math.hypot(dx, dy) <= 10 or math.hypot(dx, dy) < 2.5,
    # The shop's body and gun enhancements.
    "ARMOR_PLATING": lambda dx, dy: abs(dx) < 10 and abs(dy) < 10 and (abs(dy) % 6 < 4),
    "SERVO_FISTS": lambda dx, dy: abs(dx) < 8 and -4 < dy < 9 or abs(dx + 3) < 3 and -10 < dy <= -4,
    "EXTENDED_MAG": lambda dx, dy: abs(dx) < 5 and abs(dy) < 12 and not (abs(dx) < 2 and abs(dy) < 9),
    "TOUGH_CIVILIANS": lambda dx, dy: math.hypot(dx, dy + 6) < 4 or abs(dx) < 6 and 0 < dy < 11,
    "SLOWER_ENEMY_PROJECTILES": lambda dx, dy: 7 <= math.hypot(dx, dy) <= 10 or abs(dx) < 1.5 and -7 < dy < 1,
    "LESS_LIGHT": lambda dx, dy: math.hypot(dx, dy) < 9 and math.hypot(dx - 5, dy - 3) > 7,
}


def enhancement_pictures(out):
    for name, shape in ENHANCEMENT_SHAPES.items():
        def pixel(x, y, shape=shape):
            dx, dy = x - 31.5, y - 31.5
            d = math.hypot(dx, dy)
            if shape(dx * 0.5, dy * 0.5):
                return (255, 255, 255, 255)
            if d < 30:
                return (255, 255, 255, int(60 * (1 - smooth(d / 30))))
            return (0, 0, 0, 0)
        png(os.path.join(out, "enhancements", "icons", "%s.png" % name), 64, 64, pixel)


# The collectibles' pictures (kvorn/collectibles.xml "bm"): a shape in the collectible's colour on
# a dark round plate with a light rim, 96 x 96.
COLLECTIBLE_SHAPES = {
    # A chip with its pins.
    "data-chip": (lambda dx, dy: abs(dx) < 20 and abs(dy) < 20 or (abs(dx) < 28 and abs(dy) < 17 and int(dy + 17) % 8 < 4),
                  (80, 220, 160)),
    # A rubber on a pencil end, slanted.
    "sin-eraser": (lambda dx, dy: abs((dx + dy) * 0.7071) < 11 and abs((dx - dy) * 0.7071) < 27,
                   (240, 120, 150)),
    # A trigger guard with its catch broken open.
    "friendly-fire": (lambda dx, dy: 16 <= math.hypot(dx, dy + 4) <= 22 and not (dx > 0 and dy < -4)
                      or abs(dx + 2) < 4 and -6 < dy < 14, (250, 170, 60)),
    # A closed book with a clasp.
    "book-of-secrets": (lambda dx, dy: abs(dx) < 20 and abs(dy) < 26 and not (abs(dx) < 16 and abs(dy) < 22 and dx > -12)
                        or abs(dx - 20) < 5 and abs(dy) < 5, (170, 130, 255)),
}


def collectible_pictures(out):
    for name, (shape, colour) in COLLECTIBLE_SHAPES.items():
        def pixel(x, y, shape=shape, colour=colour):
            dx, dy = x - 47.5, y - 47.5
            d = math.hypot(dx, dy)
            if shape(dx, dy):
                return colour + (255,)
            if d < 42:
                return (30, 32, 40, 235)
            if d < 46:
                return (200, 200, 210, 255)
            return (0, 0, 0, 0)
        png(os.path.join(out, "kvorn", "collectibles-gfx", "%s.png" % name), 96, 96, pixel)


def speckle(x, y, seed):
    """A fixed pseudo-random value in 0..1 per pixel (an integer hash, the same on every run)."""
    h = (x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


# ---- UI widget pictures (data/base/ui/gfx) ----


def framed(size, border, centre, edge, outline, radius=6):
    """A panel for nine-patch drawing: a rounded outline, an edge band `border` wide and a flat
    centre (one exact colour, so stretched centres keep it)."""
    def pixel(x, y):
        cx = min(x, size - 1 - x)
        cy = min(y, size - 1 - y)
        if cx < radius and cy < radius and math.hypot(radius - cx - 0.5, radius - cy - 0.5) > radius:
            return (0, 0, 0, 0)
        if cx < 2 or cy < 2:
            return outline
        if cx < border or cy < border:
            return edge
        return centre

    return pixel


def bar(length, thickness, colour, shade):
    """A horizontal bar: rounded ends, lighter along the top."""
    def pixel(x, y):
        r = thickness / 2.0
        ends = min(x + 0.5, length - x - 0.5)
        if ends < r and math.hypot(r - ends, y + 0.5 - r) > r:
            return (0, 0, 0, 0)
        k = 1.0 - shade * (y / float(thickness))
        return tuple(c * k for c in colour) + (255,)

    return pixel


def disc(size, colour, ring=None):
    c = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        a = 255 * (1 - smooth(d - (c - 1.5)))
        if ring and d > c - 3:
            return ring + (a,)
        return colour + (a,)

    return pixel


def soft_disc(size, colour, edge=1.0):
    """A filled disc with a soft edge of about `edge` pixels."""
    c = (size - 1) / 2.0
    r = size / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        return colour + (255 * (1 - smooth((d - (r - edge)) / edge)),)

    return pixel


def box(size, fill, line):
    def pixel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 2:
            return line + (255,)
        return fill + (255,)

    return pixel


def check_mark(size, colour):
    def pixel(x, y):
        u, v = x / float(size - 1), y / float(size - 1)
        # Two strokes: down to the bottom centre, then up to the top right.
        d1 = abs((v - 0.55) - (u - 0.2)) / math.sqrt(2) if 0.2 <= u <= 0.42 else 1
        d2 = abs((v - 0.77) + (u - 0.42) * 1.6) / math.sqrt(1 + 1.6 * 1.6) if 0.38 <= u <= 0.82 else 1
        return colour + (255 if min(d1, d2) < 0.07 else 0,)

    return pixel


def logo(width, height):
    """A wordless mark: a slanted blade over a bar, on nothing."""
    def pixel(x, y):
        u, v = x / float(width), y / float(height)
        blade = abs((u - 0.5) * 2.2 + (v - 0.5) * 0.8) < 0.25 and 0.1 < v < 0.75
        base = 0.8 < v < 0.9 and 0.15 < u < 0.85
        if blade:
            return (230, 120, 40, 255)
        if base:
            return (200, 200, 210, 255)
        return (0, 0, 0, 0)

    return pixel


def spinner(size):
    c = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        angle = (math.atan2(y - c, x - c) + math.pi) / (2 * math.pi)
        inside = c * 0.6 <= d <= c * 0.95
        return (255, 255, 255, 255 * angle if inside else 0)

    return pixel


def ring(size, colour, thickness):
    c = (size - 1) / 2.0
    r = size / 2.0 - thickness / 2.0 - 0.5

    def pixel(x, y):
        d = abs(math.hypot(x - c, y - c) - r)
        return colour + (255 * (1 - smooth(d / (thickness / 2.0))),)

    return pixel


def ui_pictures(out):
    gfx = os.path.join(out, "ui", "gfx")
    # Buttons: 64 x 64, border 16, centre exactly (40, 60, 200).
    png(os.path.join(gfx, "button-9patch.png"), 64, 64,
        framed(64, 16, (40, 60, 200, 255), (70, 90, 220, 255), (200, 210, 255, 255)))
    png(os.path.join(gfx, "button-9patch-over.png"), 64, 64,
        framed(64, 16, (70, 95, 235, 255), (110, 130, 245, 255), (255, 255, 255, 255)))
    png(os.path.join(gfx, "panel-9patch.png"), 64, 64,
        framed(64, 16, (16, 20, 30, 255), (28, 34, 48, 255), (90, 100, 130, 255), radius=4))
    png(os.path.join(gfx, "slider-panel.png"), 256, 16, bar(256, 16, (50, 56, 70), 0.3))
    png(os.path.join(gfx, "slider-full.png"), 256, 16, bar(256, 16, (60, 130, 230), 0.3))
    png(os.path.join(gfx, "slider-marker.png"), 24, 24, disc(24, (235, 235, 240), (120, 140, 200)))
    png(os.path.join(gfx, "checkbox-idle.png"), 32, 32, box(32, (30, 34, 46), (150, 160, 200)))
    png(os.path.join(gfx, "checkbox-over.png"), 32, 32, box(32, (50, 60, 90), (220, 230, 255)))
    png(os.path.join(gfx, "checkbox-marker.png"), 32, 32, check_mark(32, (120, 230, 120)))
    png(os.path.join(gfx, "ruler-end.png"), 16, 8, bar(16, 8, (200, 205, 220), 0.4))
    png(os.path.join(gfx, "ruler-repeat.png"), 16, 8, lambda x, y: (150, 155, 175, 255 if 2 <= y <= 5 else 0))
    png(os.path.join(gfx, "logo.png"), 128, 64, logo(128, 64))
    png(os.path.join(gfx, "loading.png"), 64, 64, spinner(64))
    # UI particles: a warm spark bright in its middle, and a trail band whose core runs along x.
    png(os.path.join(gfx, "spark.png"), 16, 16,
        lambda x, y: (255, 230, 150, 255 * (1 - smooth(math.hypot(x - 7.5, y - 7.5) / 8.0))))
    png(os.path.join(gfx, "trail.png"), 16, 8,
        lambda x, y: (255, 255, 255, 255 * (1 - smooth(abs(y - 3.5) / 4.0))))


def list_pictures(out):
    """The list, text entry and scrolling widgets of the gallery's lists screen."""
    gfx = os.path.join(out, "ui", "gfx")
    png(os.path.join(gfx, "editbox-9patch.png"), 48, 48,
        framed(48, 12, (12, 14, 22, 240), (36, 42, 60, 245), (140, 150, 190, 255), radius=4))
    png(os.path.join(gfx, "caret.png"), 3, 26, lambda x, y: (240, 240, 250, 255 if 1 <= y <= 24 else 0))
    png(os.path.join(gfx, "listbox-frame.png"), 64, 64,
        framed(64, 16, (14, 18, 28, 235), (30, 36, 52, 240), (100, 110, 150, 255), radius=6))
    # One line of fonts/medium.mft (23 pixels) across the list's 300-pixel content.
    png(os.path.join(gfx, "listbox-selection.png"), 300, 23,
        lambda x, y: (60, 120, 220, 170 if 12 <= x < 288 else 0))
    png(os.path.join(gfx, "dropdown-9patch.png"), 48, 48,
        framed(48, 12, (24, 30, 44, 245), (44, 54, 78, 250), (160, 170, 210, 255), radius=4))
    # A flag of three stripes for the warp grid's wind.
    png(os.path.join(gfx, "flag.png"), 64, 48,
        lambda x, y: ((220, 60, 50) if y < 16 else (240, 240, 235) if y < 32 else (50, 90, 200)) + (255,))
    # The map's tiles: one flat magenta that nothing else on the lists screen uses.
    png(os.path.join(gfx, "map-tile.png"), 64, 64, lambda x, y: (230, 0, 230, 255), opaque=True)


def bordered_bar(width, height, colour, border):
    """A flat bar with a one-pixel lighter border."""

    def pixel(x, y):
        return (border if x in (0, width - 1) or y in (0, height - 1) else colour) + (255,)

    return pixel


def solid(colour):
    return lambda x, y: colour + (255,)


def cloud_icon(size):
    """The cloud synchronisation's busy icon: three overlapping soft discs on a flat base, white."""
    blobs = ((0.34, 0.58, 0.20), (0.55, 0.45, 0.26), (0.74, 0.60, 0.17))

    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        inside = max(1 - smooth((math.hypot(u - bx, v - by) - r) * size) for bx, by, r in blobs)
        base = 1 - smooth((max(abs(u - 0.54) - 0.30, abs(v - 0.68) - 0.10)) * size)
        a = max(inside, base)
        return (255, 255, 255, int(255 * max(0.0, min(1.0, a))))

    return pixel


def framework_pictures(out):
    """Placeholders of the game listener's HUD pictures (its effect textures come from the model tool's art)."""

    def put(name, width, height, pixel):
        png(os.path.join(out, name), width, height, pixel)

    def put_bar(name, width, height, colour, border):
        put(name, width, height, bordered_bar(width, height, colour, border))

    put("ui/gfx/grey.png", 8, 8, solid((128, 128, 128)))
    put("ui/gfx/cloud-small.png", 64, 64, cloud_icon(64))
    put_bar("ui/gfx/enemy_health_empty.png", 32, 6, (40, 40, 40), (90, 90, 90))
    put_bar("ui/gfx/enemy_health_full.png", 32, 6, (220, 40, 40), (255, 120, 120))
    put("ui/gfx/reload_pie.png", 32, 32, soft_disc(32, (255, 255, 255)))
    put("ui/gfx/stun_ring.png", 64, 64, ring(64, (120, 220, 255), 6))
    put("ui/gfx/reload_empty.png", 32, 32, ring(32, (90, 90, 90), 4))
    put("ui/gfx/reload_full.png", 32, 32, ring(32, (255, 255, 255), 4))
    put_bar("ui/gfx/ninepatch.png", 24, 24, (20, 24, 30), (150, 160, 170))
    put("ui/gfx/cyan_marker.png", 16, 16, soft_disc(16, (0, 230, 255)))
    # The grenadier's "IMMUNE" text shows this burst in front of it.
    put("ui/gfx/explo_immunity.png", 32, 32, ring(32, (255, 238, 34), 5))
    put("ui/gfx/lit_ball.png", 16, 16, soft_disc(16, (255, 240, 160)))
    put("ui/gfx/dark_ball.png", 16, 16, soft_disc(16, (60, 60, 60)))
    put_bar("ui/gfx/segment.png", 16, 8, (200, 200, 200), (255, 255, 255))
    put_bar("ui/gfx/ability-meter-empty.png", 64, 8, (30, 30, 40), (80, 80, 100))
    put_bar("ui/gfx/ability-meter-full.png", 64, 8, (60, 140, 255), (160, 200, 255))
    put("ui/gfx/ability-dot.png", 8, 8, soft_disc(8, (160, 200, 255)))
    put("ui/gfx/ability-dot-large.png", 16, 16, soft_disc(16, (160, 200, 255)))
    put("ui/gfx/med_ball.png", 12, 12, soft_disc(12, (160, 160, 160)))
    put("ui/gfx/dot.png", 4, 4, soft_disc(4, (255, 255, 255), 0.5))
    put_bar("ui/gfx/boss_health_empty.png", 128, 8, (40, 20, 20), (100, 60, 60))
    put_bar("ui/gfx/boss_health_full.png", 128, 8, (200, 30, 30), (255, 110, 110))
    put("ui/gfx/boss_health_marker.png", 4, 12, solid((255, 255, 255)))
    put("ui/gfx/grey_filled.png", 8, 8, solid((96, 96, 96)))
    put("ui/gfx/hurt.png", 64, 64, lambda x, y: (220, 0, 0, 200 * smooth(math.hypot(x - 31.5, y - 31.5) / 32.0)))
    put("ui/gfx/heal.png", 64, 64, lambda x, y: (0, 220, 80, 200 * smooth(math.hypot(x - 31.5, y - 31.5) / 32.0)))
    put("ui/gfx/wave.png", 64, 64, ring(64, (255, 255, 255), 3))
    put("ui/gfx/lit_key.png", 16, 16, soft_disc(16, (255, 220, 40)))
    put("ui/gfx/unlit_key.png", 16, 16, soft_disc(16, (70, 70, 70)))
    # The spider keycard's icon (drawn white, never with a count) and the notification feed's plate:
    # soft-edged horizontal lines that fade towards the sides.
    put("ui/gfx/lit_key_spider.png", 16, 16, soft_disc(16, (235, 235, 235)))
    put("ui/gfx/interlace_soft.png", 64, 16,
        lambda x, y: (255, 255, 255, (150 if y % 2 == 0 else 70) * (1 - smooth(abs(x - 31.5) / 32.0))))


MEDAL_TYPES = ["NONE", "ELIMINATE_TARGETS", "HACK_TARGETS", "UNSEEN", "UNTOUCHED", "ALL_ENEMIES", "SWIFT", "SAVIOR",
               "SHARPSHOOTER", "EFFICIENT", "LOOTER", "CATCHER", "USE_WEAPON_X", "USE_ABILITY_X", "NO_KILLS",
               "NO_PROPERTY_DAMAGE", "MELEE_ONLY", "NO_CIVILIAN_CASUALTIES", "SURVIVE_X_SECONDS", "DEFUSE_X_SECONDS",
               "COLLECT_TARGETS", "KILL_X_ENEMIES", "KILL_ALL_ENEMIES_WITHIN_X_SECONDS"]


def medal_icon(index):
    """A medal type's icon: a disc in a colour of its own (seeded by the type's place) with a
    grainy star of as many points as the place modulo five plus three."""
    colour = tuple(int(80 + 175 * speckle(index, k, 7)) for k in range(3))
    points = index % 5 + 3
    c = 15.5

    def pixel(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        if d > 15.5:
            return (0, 0, 0, 0)
        angle = math.atan2(dy, dx)
        star = 6 + 5 * (0.5 + 0.5 * math.cos(points * angle))
        grain = 0.85 + 0.15 * speckle(x, y, index + 11)
        if d < star:
            return (255 * grain, 255 * grain, 255 * grain, 255)
        return tuple(v * grain for v in colour) + (255 * (1 - smooth(d - 14.5)),)

    return pixel


def small_medal(size):
    """A medal counted beside a number: a gold disc with a star hanging from a red and blue ribbon,
    so that a count of medals never reads as a price (the credits' coin is a plain gold disc)."""
    c = (size - 1) / 2.0
    cy = size * 0.62
    r = size * 0.34

    def strap(x, y, top_x):
        # A band from (top_x, 0) down to the disc's middle, about 3 pixels wide.
        t = min(1.0, y / cy)
        return abs(x - (top_x + (c - top_x) * t * 0.7)) < size * 0.12

    def pixel(x, y):
        d = math.hypot(x - c, y - cy)
        a = 255 * (1 - smooth(d - (r - 0.5)))
        if d < r + 0.5:
            angle = math.atan2(y - cy, x - c)
            star = r * (0.35 + 0.25 * (0.5 + 0.5 * math.cos(5 * (angle + math.pi / 2))))
            if d < star:
                return (255, 245, 190, a)
            if d > r - 1.5:
                return (170, 120, 20, a)
            return (240, 195, 50, a)
        if y < cy and strap(x, y, size * 0.16):
            return (200, 40, 40, 255)
        if y < cy and strap(x, y, size - 1 - size * 0.16):
            return (50, 90, 210, 255)
        return (0, 0, 0, 0)

    return pixel


def medal_pictures(out):
    """The medal catalogue's pictures: one icon per medal type, the large panel behind an icon, the
    goal-not-achievable mark and the small medal of medal counts."""
    gfx = os.path.join(out, "kvorn", "medal-gfx")
    for index, name in enumerate(MEDAL_TYPES):
        png(os.path.join(gfx, "medal-%s.png" % name.lower().replace("_", "-")), 32, 32, medal_icon(index + 1))
    # A ring round an icon (32 pixels): the HUD draws the row at half size 17 pixels apart.
    png(os.path.join(gfx, "medal-panel-large.png"), 40, 40, disc(40, (60, 50, 30), (230, 190, 70)))
    png(os.path.join(gfx, "medal.png"), 16, 16, small_medal(16))
    # Beside the running mission's objective on the HUD's goal line.
    png(os.path.join(gfx, "medal-large-main-objective.png"), 24, 24, disc(24, (240, 200, 60), (255, 240, 150)))
    png(os.path.join(gfx, "goal-not-achievable.png"), 32, 32,
        lambda x, y: (230, 30, 30, 255) if abs(abs(x - 15.5) - abs(y - 15.5)) < 2.5 and abs(x - 15.5) < 12 else (0, 0, 0, 0))


def metagame_pictures(out):
    """The hub's and the results' pictures: the small medals of the mission list (earned gold, not
    earned grey), the map's mission marker, the lock, the play mark, the badge of
    new items and the tutorial bubble with its pointer."""
    gfx = os.path.join(out, "kvorn", "medal-gfx")
    png(os.path.join(gfx, "medal-small-achieved.png"), 12, 12, disc(12, (240, 200, 60), (255, 240, 150)))
    png(os.path.join(gfx, "medal-small-not-achieved.png"), 12, 12, disc(12, (70, 70, 76), (120, 120, 128)))
    png(os.path.join(out, "kvorn", "maps", "mission-marker.png"), 24, 24, disc(24, (255, 80, 60), (255, 230, 200)))
    ui = os.path.join(out, "ui", "gfx")
    png(os.path.join(ui, "lock.png"), 16, 16,
        lambda x, y: (220, 220, 230, 255) if (y >= 7 and 2 <= x <= 13) or (y < 7 and 4 <= x <= 11 and
                                                                         (x <= 5 or x >= 10 or y <= 2)) else (0, 0, 0, 0))
    png(os.path.join(ui, "icon-play.png"), 16, 16,
        lambda x, y: (120, 240, 140, 255) if 3 <= x <= 13 and abs(y - 7.5) <= (13 - x) * 0.6 else (0, 0, 0, 0))
    png(os.path.join(ui, "new-notifications.png"), 20, 20, disc(20, (220, 40, 40), (255, 200, 200)))
    png(os.path.join(ui, "ninepatch-tutorial.png"), 64, 64, framed(64, 4, (30, 40, 60, 235), (60, 80, 110, 240),
                                                                    (200, 220, 255, 255)))
    png(os.path.join(ui, "tutorial-pointer.png"), 16, 16,
        lambda x, y: (255, 230, 90, 255) if abs(x - 7.5) <= (15 - y) * 0.5 else (0, 0, 0, 0))


def shop_pictures(out):
    """The shop's pictures: the plus of a slot for sale, the thin connector line, the installed
    cell's frame, the health icon and the health-upgrade dots, and the research icon."""
    ui = os.path.join(out, "ui", "gfx")
    png(os.path.join(ui, "plus.png"), 32, 32,
        lambda x, y: (120, 235, 140, 255) if (abs(x - 15.5) < 3 and abs(y - 15.5) < 12) or
        (abs(y - 15.5) < 3 and abs(x - 15.5) < 12) else (0, 0, 0, 0))
    png(os.path.join(ui, "tripatch-line-thin.png"), 32, 4,
        lambda x, y: (255, 255, 255, 255 * (1 - smooth(abs(y - 1.5) / 2.0)) * min(1.0, min(x + 0.5, 31.5 - x) / 8.0)))
    png(os.path.join(ui, "ninepatch-selected.png"), 48, 48,
        framed(48, 14, (255, 160, 40, 40), (255, 170, 60, 120), (255, 210, 120, 255)))
    png(os.path.join(ui, "health-icon.png"), 24, 24,
        lambda x, y: (240, 60, 70, 255) if math.hypot(x - 8, y - 9) < 5.5 or math.hypot(x - 15, y - 9) < 5.5 or
        (y >= 9 and abs(x - 11.5) < (20 - y) * 0.95) else (0, 0, 0, 0))
    dots = os.path.join(ui, "kvorn")
    png(os.path.join(dots, "upgrade-dot-empty.png"), 16, 16, disc(16, (50, 54, 64), (120, 126, 140)))
    png(os.path.join(dots, "upgrade-dot-filled.png"), 16, 16, disc(16, (240, 70, 80), (255, 190, 190)))
    png(os.path.join(dots, "upgrade-dot-small-empty.png"), 10, 10, disc(10, (50, 54, 64), (120, 126, 140)))
    png(os.path.join(dots, "upgrade-dot-small-filled.png"), 10, 10, disc(10, (240, 70, 80), (255, 190, 190)))
    png(os.path.join(out, "kvorn", "research-icons", "icon-research.png"), 64, 64,
        lambda x, y: (110, 200, 255, 255) if 18 <= math.hypot(x - 31.5, y - 31.5) <= 24 or
        (abs(x - 31.5) < 3 and abs(y - 31.5) < 14) or (abs(y - 31.5) < 3 and abs(x - 31.5) < 14) else (0, 0, 0, 0))


def decal_pictures(out):
    """The physics materials' bullet holes: a dark disc fading out at its edge."""
    decals = os.path.join(out, "decals")
    for name, colour in (("concrete-1", (40, 40, 42)), ("concrete-2", (48, 46, 44)), ("metal-1", (30, 32, 38)),
                         ("wood-1", (44, 30, 20))):
        png(os.path.join(decals, "bullet-hole-%s.png" % name), 16, 16, soft_disc(16, colour))
    # The walls' damage marks: a cracked, chipped patch, each of its own grain.
    for n in (1, 2, 3):
        def chipped(x, y, n=n):
            d = math.hypot(x - 15.5, y - 15.5) / 15.5
            grain = speckle(x, y, 60 + n)
            alpha = 255 * max(0.0, 1.0 - smooth(d)) * (0.55 + 0.45 * grain)
            shade = 34 + int(30 * grain)
            return (shade, shade, shade - 4, alpha)
        png(os.path.join(out, "wall-decals", "wall-damage%d.png" % n), 32, 32, chipped)
    # The laser barrier's scorch on the floor: a charred streak, darkest along its middle.
    def scorch(x, y):
        along = abs(x - 15.5) / 15.5
        across = abs(y - 15.5) / 6.0
        alpha = 255 * max(0.0, 1.0 - smooth(min(1.0, across))) * max(0.0, 1.0 - along ** 2)
        grain = speckle(x, y, 79)
        shade = 18 + int(20 * grain)
        return (shade, shade - 4 if shade > 4 else 0, shade - 8 if shade > 8 else 0, alpha)
    png(os.path.join(out, "wall-decals", "laser-scorch-mark.png"), 32, 32, scorch)


def menu_pictures(out):
    """The main menu's backdrop and button (one colour each, so a window dump can tell them apart; the logo is
    menu_art_pictures')."""
    gfx = os.path.join(out, "ui", "gfx")
    png(os.path.join(gfx, "menu-backdrop.png"), 16, 16, solid((24, 40, 56)), opaque=True)
    png(os.path.join(gfx, "menu-button.png"), 64, 64, solid((200, 120, 40)), opaque=True)


def program_pictures(out):
    """The program's film grain (a grey noise tile and a vignette) and the loading indicator's parts."""
    # Grey noise: each pixel one fixed pseudo-random level.
    png(os.path.join(out, "filters", "filter-noise.png"), 64, 64,
        lambda x, y: (255 * speckle(x, y, 52),) * 3 + (255,), opaque=True)

    # Vignette: nothing in the middle, rising towards the corners (colour and alpha alike).
    def vignette(x, y):
        d = math.hypot((x - 63.5) / 63.5, (y - 63.5) / 63.5) / math.sqrt(2)
        v = 255 * smooth((d - 0.45) / 0.55)
        return (v, v, v, v)

    png(os.path.join(out, "filters", "filter-edges.png"), 128, 128, vignette)
    loader = os.path.join(out, "loader")
    png(os.path.join(loader, "loader-base.png"), 64, 64, ring(64, (220, 225, 235), 4))
    png(os.path.join(loader, "loader-stick.png"), 48, 6, bar(48, 6, (235, 235, 240), 0.3))
    png(os.path.join(loader, "loader-holder.png"), 12, 12, soft_disc(12, (255, 190, 60)))


def renderer_pictures(out):
    """The eye circling an area killer's strikes (the spider's pulse wave is among the framework's pictures), the
    lightning strand and the weapon pickup's glow."""
    gfx = os.path.join(out, "ui", "gfx")

    # A lightning strand is drawn across the picture's diagonal, the same along its length: a white-hot
    # core in a soft glow, both fading to nothing at the strand's edges (the strand's colour tints it).
    def electric(x, y):
        u = abs(x - 7.5) / 8.0
        return (255, 255, 255, 255 * (0.4 * (1 - smooth(u)) + 0.6 * (1 - smooth(u / 0.35))))

    png(os.path.join(gfx, "electric_bolt.png"), 16, 16, electric)

    def eye(x, y):
        dx, dy = (x - 15.5) / 15.5, (y - 15.5) / 9.0
        inside = dx * dx + dy * dy
        if inside > 1.0:
            return (0, 0, 0, 0)
        if math.hypot(x - 15.5, y - 15.5) < 5:
            return (255, 40, 40, 255)
        return (255, 240, 230, 255 * (1 - smooth(inside)))

    png(os.path.join(gfx, "eye_open.png"), 32, 32, eye)

    # The glow under a weapon lying on the floor (the pickup's colour tints it): a soft white pool.
    png(os.path.join(out, "fxs", "gun_glow.png"), 64, 64, radial(64, lambda d: 0.8 * (1 - smooth(d)) ** 1.5))


def hud_pictures(out):
    """The HUD's overlay pictures: a closed eye, the reload and aim marks, the skull, the target arrow, the
    tips' button pictures and the name-tag icons."""
    gfx = os.path.join(out, "ui", "gfx")

    def eye_closed(x, y):
        # A lid line curving down with lashes below it.
        lid = 15.5 + 4.0 * (1 - ((x - 15.5) / 15.5) ** 2)
        if abs(y - lid) < 1.5 and 2 <= x <= 29:
            return (255, 240, 230, 255)
        if x in (8, 13, 18, 23) and lid < y < lid + 5:
            return (255, 240, 230, 200)
        return (0, 0, 0, 0)

    def bullet(x, y):
        # One round standing upright: a rounded tip over a casing.
        if 12 <= x <= 19 and 10 <= y <= 27:
            return (255, 255, 255, 255)
        if y < 10 and math.hypot(x - 15.5, y - 10) < 4.2:
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)

    def skull(x, y):
        dx, dy = x - 15.5, y - 13.0
        head = dx * dx / 144.0 + dy * dy / 121.0 <= 1.0
        jaw = 9 <= x <= 22 and 20 <= y <= 28
        if not (head or jaw):
            return (0, 0, 0, 0)
        eyes = math.hypot(x - 11, y - 13) < 3.2 or math.hypot(x - 20, y - 13) < 3.2
        teeth = jaw and y >= 24 and x % 3 == 0
        return (0, 0, 0, 0) if eyes or teeth else (255, 255, 255, 255)

    def arrow(x, y):
        # Pointing right: a triangle head on a short shaft.
        head = x >= 16 and abs(y - 15.5) <= (31 - x)
        shaft = 2 <= x < 16 and abs(y - 15.5) <= 3
        return (255, 255, 255, 255) if head or shaft else (0, 0, 0, 0)

    png(os.path.join(gfx, "eye_closed.png"), 32, 32, eye_closed)
    png(os.path.join(gfx, "reload_ammo_icon.png"), 32, 32, bullet)
    png(os.path.join(gfx, "line.png"), 16, 4, lambda x, y: (255, 255, 255, 255 if 1 <= y <= 2 else 96))
    png(os.path.join(gfx, "skull.png"), 32, 32, skull)
    png(os.path.join(gfx, "target_arrow.png"), 32, 32, arrow)
    # The destroy target's turning ring, the credits coin and the name-tag icons.
    png(os.path.join(gfx, "target.png"), 64, 64, ring(64, (255, 80, 40), 4))
    png(os.path.join(gfx, "credits.png"), 16, 16, soft_disc(16, (255, 220, 60)))
    png(os.path.join(gfx, "credits-large.png"), 64, 64, soft_disc(64, (255, 220, 60)))
    png(os.path.join(gfx, "hud-once-spawned.png"), 16, 16, ring(16, (255, 255, 255), 3))
    png(os.path.join(gfx, "hud-mission-target.png"), 16, 16, soft_disc(16, (255, 60, 60)))


def ability_pictures(out):
    """The special abilities' icons (white shapes on a dark disc; the menus tint them) and the stun
    pulse's ring."""
    icons = os.path.join(out, "kvorn", "ability-icons")

    def grenade(dx, dy):
        return math.hypot(dx, dy + 3) < 11 or (abs(dx) < 3 and -18 < dy < -10)

    def cluster(dx, dy):
        return any(math.hypot(dx - cx, dy - cy) < 6 for cx, cy in ((-9, 7), (9, 7), (0, -9)))

    def pulse(dx, dy):
        r = math.hypot(dx, dy)
        return r < 4 or 8 < r < 11 or 15 < r < 18

    def emp(dx, dy):
        return abs(dx - 0.45 * dy) < 3 and abs(dy) < 18 or abs(dy) < 2.5 and abs(dx) < 9

    def laser(dx, dy):
        return abs(dy) < 2.5 and abs(dx) < 20 or math.hypot(dx + 16, dy) < 5

    def bullets(dx, dy):
        return any(abs(dx - cx) < 3.5 and -10 < dy < 16 or math.hypot(dx - cx, dy + 10) < 3.5 for cx in (-9, 0, 9))

    def dash(dx, dy):
        return (dx > -4 and abs(dy) < (18 - dx) * 0.7 and dx < 18) or any(
            abs(dy - ly) < 2 and -20 < dx < -8 for ly in (-8, 0, 8))

    shapes = {
        "offensive-grenades": grenade,
        "defensive-grenades": lambda dx, dy: grenade(dx, dy) and not (abs(dx) < 2 or abs(dy + 3) < 2),
        "cluster-grenades": cluster,
        "stun-pulse": pulse,
        "emp-pulse": emp,
        "laser-pulse": laser,
        "superbullets": bullets,
        "dash": dash,
        "rockets": lambda dx, dy: abs(dy) < 4 and -14 < dx < 12 or (dx >= 12 and abs(dy) < 16 - dx * 0.7 and dx < 20),
        "shock-orb": lambda dx, dy: math.hypot(dx, dy) < 9 or abs(dx - 0.45 * dy) < 2 and 9 < abs(dy) < 18,
        "explosive-bolt": lambda dx, dy: abs(dy) < 2 and abs(dx) < 18 or math.hypot(dx - 14, dy) < 5,
        "convert-enemy": lambda dx, dy: abs(dy) < 2 and abs(dx) < 16 or 10 < math.hypot(dx, dy) < 13,
        "rail-pulse": lambda dx, dy: any(abs(dx * math.sin(a) - dy * math.cos(a)) < 2 and
                                         0 < dx * math.cos(a) + dy * math.sin(a) and math.hypot(dx, dy) < 20
                                         for a in (0, 1.57, 3.14, 4.71)),
        "micro-missiles": lambda dx, dy: any(abs(dy - ly) < 2.5 and -14 < dx < 14 for ly in (-9, 0, 9)),
        "plasma-burst": lambda dx, dy: any(math.hypot(dx - cx, dy) < 5 for cx in (-12, 0, 12)),
        "plasma-gun": lambda dx, dy: abs(dy) < 4 and -16 < dx < 12 or math.hypot(dx - 15, dy) < 5,
        "mines": lambda dx, dy: math.hypot(dx, dy) < 11 and not math.hypot(dx, dy) < 5,
        "c4": lambda dx, dy: abs(dx) < 14 and abs(dy) < 9 and not (abs(dx) < 10 and abs(dy) < 5),
        "companion-drone": lambda dx, dy: math.hypot(dx, dy) < 6 or any(
            math.hypot(dx - cx, dy - cy) < 5 for cx, cy in ((-12, -12), (12, -12), (-12, 12), (12, 12))),
        "mechanical-spider": lambda dx, dy: math.hypot(dx, dy) < 8 or any(
            abs(dy - ly) < 1.5 and 8 < abs(dx) < 18 for ly in (-6, 0, 6)),
        "turret-machine-gun": lambda dx, dy: math.hypot(dx, dy + 4) < 10 or abs(dx) < 2.5 and -20 < dy < -4,
    }
    for name, shape in shapes.items():
        def pixel(x, y, shape=shape):
            dx, dy = x - 31.5, y - 31.5
            if shape(dx, dy):
                return (255, 255, 255, 255)
            return (20, 24, 32, 220) if math.hypot(dx, dy) < 30 else (0, 0, 0, 0)

        png(os.path.join(icons, "%s.png" % name), 64, 64, pixel)
    png(os.path.join(out, "fxs", "stun-pulse.png"), 64, 64, ring(64, (200, 160, 255), 6))


# ---- Our lettering: glyphs as strokes in a unit box (x right, y down), drawn at any size ----


def arc(cx, cy, rx, ry, start, end, steps=10):
    """Points along an ellipse's arc; angles in degrees, 0 to the right and 90 down."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / float(steps))),
             cy + ry * math.sin(math.radians(start + (end - start) * i / float(steps)))) for i in range(steps + 1)]


GLYPHS = {
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.64), (0.78, 0.64)]],
    "B": [[(0, 1), (0, 0), (0.5, 0)] + arc(0.5, 0.25, 0.38, 0.25, -90, 90, 8) + [(0, 0.5)],
          [(0.5, 0.5)] + arc(0.55, 0.75, 0.42, 0.25, -90, 90, 8) + [(0, 1)]],
    "C": [arc(0.55, 0.5, 0.5, 0.5, -40, -320, 16)],
    "D": [[(0, 0), (0.45, 0)] + arc(0.45, 0.5, 0.55, 0.5, -90, 90, 12) + [(0, 1), (0, 0)]],
    "E": [[(0.95, 0), (0, 0), (0, 1), (0.95, 1)], [(0, 0.5), (0.75, 0.5)]],
    "K": [[(0, 0), (0, 1)], [(0.92, 0), (0, 0.62)], [(0.3, 0.42), (0.95, 1)]],
    "L": [[(0, 0), (0, 1), (0.9, 1)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "O": [arc(0.5, 0.5, 0.5, 0.5, 0, 360, 24)],
    "P": [[(0, 1), (0, 0), (0.55, 0)] + arc(0.55, 0.27, 0.4, 0.27, -90, 90, 8) + [(0, 0.54)]],
    "R": [[(0, 1), (0, 0), (0.55, 0)] + arc(0.55, 0.26, 0.4, 0.26, -90, 90, 8) + [(0, 0.52)],
          [(0.45, 0.52), (0.95, 1)]],
    "S": [arc(0.5, 0.25, 0.45, 0.25, -20, -270, 12) + arc(0.5, 0.75, 0.47, 0.25, -90, 160, 12)],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 1)]],
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
    "W": [[(0, 0), (0.25, 1), (0.5, 0.3), (0.75, 1), (1, 0)]],
    "X": [[(0, 0), (1, 1)], [(1, 0), (0, 1)]],
    "Y": [[(0, 0), (0.5, 0.5), (1, 0)], [(0.5, 0.5), (0.5, 1)]],
}


def lettering(text, x, y, width, height, gap, slant=0.0):
    """The segments of `text` in our lettering: each glyph `width` x `height` pixels from (x, y),
    `gap` between glyphs, leaning right by `slant` of the height at the top."""
    segments = []
    for i, ch in enumerate(text):
        left = x + i * (width + gap)
        for line in GLYPHS[ch]:
            points = [(left + u * width + (1 - v) * slant * height, y + v * height) for u, v in line]
            segments.extend(zip(points, points[1:]))
    return segments


def lettering_width(count, width, gap, height, slant=0.0):
    return count * width + (count - 1) * gap + slant * height


def segment_distance(px, py, segment):
    (ax, ay), (bx, by) = segment
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes_distance(px, py, segments):
    return min(segment_distance(px, py, s) for s in segments) if segments else 1e9


def coverage(distance, half):
    """How much of a pixel a stroke of half-width `half` covers, from its centre's distance."""
    return max(0.0, min(1.0, half - distance + 0.5))


def over(under, colour, alpha):
    """`colour` at `alpha` (0..1) laid over the RGBA `under` (alpha 0..255)."""
    ua = under[3] / 255.0
    a = alpha + ua * (1 - alpha)
    if a <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((c * alpha + u * ua * (1 - alpha)) / a for c, u in zip(colour, under[:3]))
    return rgb + (255 * a,)


# ---- The main menu's logo ----


def menu_logo(width, height):
    """The game's name in our lettering: warm letters, graded from gold to ember, in a dark outline
    with a drop shadow, over a steel blade that underlines them."""
    glyph_h = height * 0.58
    glyph_w = glyph_h * 0.68
    gap = glyph_h * 0.16
    slant = 0.25
    total = lettering_width(5, glyph_w, gap, glyph_h, slant)
    x0 = (width - total) / 2.0
    y0 = height * 0.12
    segments = lettering("KVORN", x0, y0, glyph_w, glyph_h, gap, slant)
    half = max(1.0, glyph_h * 0.09)
    rim = half + max(1.0, glyph_h * 0.045)
    shadow = max(1.0, glyph_h * 0.06)
    blade_y = y0 + glyph_h + height * 0.1
    blade_h = max(2.0, height * 0.06)

    def pixel(x, y):
        out = (0, 0, 0, 0)
        # The blade: a bar tapering to points at both ends, lighter along its upper edge.
        along = (x - width * 0.06) / (width * 0.88)
        if 0 <= along <= 1:
            taper = min(1.0, min(along, 1 - along) * 8)
            top, bottom = blade_y - blade_h * taper / 2, blade_y + blade_h * taper / 2
            if top - 0.5 <= y <= bottom + 0.5 and taper > 0:
                light = 1.0 if y < (top + bottom) / 2 else 0.72
                out = over(out, (190 * light, 198 * light, 214 * light), 1.0)
        d_shadow = strokes_distance(x - shadow, y - shadow, segments)
        if d_shadow < rim + 1:
            out = over(out, (0, 0, 0), 0.55 * coverage(d_shadow, rim))
        d = strokes_distance(x, y, segments)
        if d < rim + 1:
            out = over(out, (26, 20, 30), coverage(d, rim))
            t = max(0.0, min(1.0, (y - y0 + half) / (glyph_h + 2 * half)))
            fill = (255 - 25 * t, 214 - 130 * t, 92 - 64 * t)
            if d < half * 0.35 and t < 0.45:
                fill = tuple(min(255, c + 40) for c in fill)  # a bright core along the upper strokes
            out = over(out, fill, coverage(d, half))
        return out

    return pixel


# ---- The stage loading screen's background ----


def loading_background(width, height):
    """A night-blue field that darkens to its edges, crossed by faint diagonal bands and a grid of
    fine lines (scaled up to the screen, so its lines stay soft)."""
    def pixel(x, y):
        u, v = x / float(width), y / float(height)
        base = (22 + 18 * (1 - v), 30 + 22 * (1 - v), 44 + 30 * (1 - v))
        band = 0.5 + 0.5 * math.sin((u * 1.6 + v) * math.pi * 6)
        grid = 1.0 if (x % 20 == 0 or y % 20 == 0) else 0.0
        d = math.hypot(u - 0.5, (v - 0.45) * 0.8)
        vignette = 1.0 - 0.6 * smooth((d - 0.2) / 0.5)
        grain = (speckle(x, y, 91) - 0.5) * 6
        return tuple((c * (1 + 0.12 * band) + 10 * grid) * vignette + grain for c in base) + (255,)

    return pixel


# ---- The hub's map ----


def map_height(x, y):
    """A smooth pseudo-random height in 0..1 from a few layers of value noise."""
    total, weight = 0.0, 0.0
    for octave, cell in enumerate((96, 48, 24, 12)):
        gx, gy = x / float(cell), y / float(cell)
        ix, iy = int(math.floor(gx)), int(math.floor(gy))
        fx, fy = smooth(gx - ix), smooth(gy - iy)
        corners = [speckle(ix + i, iy + j, 140 + octave) for j in (0, 1) for i in (0, 1)]
        top = corners[0] + (corners[1] - corners[0]) * fx
        bottom = corners[2] + (corners[3] - corners[2]) * fx
        w = 0.5 ** octave
        total += w * (top + (bottom - top) * fy)
        weight += w
    return total / weight


def hub_map(width, height):
    """The hub's map of the campaign's country: sea, shore, lowland and hills with contour lines,
    a river and roads, all from fixed noise."""
    def pixel(x, y):
        h = map_height(x, y)
        # The sea lies to the south-west: lower the land towards that corner.
        h -= 0.22 * smooth((x / float(width) * -1 + y / float(height) - 0.1) / 0.9)
        if h < 0.36:
            deep = smooth((0.36 - h) / 0.2)
            colour = (40 - 20 * deep, 92 - 30 * deep, 120 - 20 * deep)
        elif h < 0.39:
            colour = (196, 184, 140)
        elif h < 0.58:
            colour = (92 + 60 * (h - 0.39), 128 - 40 * (h - 0.39), 78)
        else:
            colour = (120 + 120 * (h - 0.58), 116 + 90 * (h - 0.58), 92 + 90 * (h - 0.58))
        if h >= 0.39 and abs((h * 30) % 1.0 - 0.5) < 0.04:
            colour = tuple(c * 0.8 for c in colour)  # contour lines
        # A river winding south and two straight roads.
        river = abs(x - (width * 0.55 + 40 * math.sin(y / 70.0))) < 3 and h >= 0.36
        road = abs(y - height * 0.3 - 0.2 * x) < 1.6 or abs(x - width * 0.3 - 0.35 * y) < 1.6
        if river:
            colour = (52, 110, 150)
        elif road and h >= 0.39:
            colour = (214, 200, 170)
        grain = (speckle(x, y, 150) - 0.5) * 8
        return tuple(c + grain for c in colour) + (255,)

    return pixel


# ---- Key, mouse and pad button pictures ----


def key_cap(width, height, label, lit=False):
    """A keyboard key seen from above: a light cap on a darker base, its label in our lettering."""
    glyph_h = height * 0.42
    glyph_w = glyph_h * (0.72 if len(label) == 1 else 0.62)
    gap = glyph_h * 0.2
    total = lettering_width(len(label), glyph_w, gap, glyph_h) if label else 0
    segments = lettering(label, (width - total) / 2.0, height * 0.2, glyph_w, glyph_h, gap) if label else []
    half = max(0.9, height * 0.05)
    cap = (255, 196, 60) if lit else (232, 232, 236)

    def pixel(x, y):
        cx = min(x + 0.5, width - x - 0.5)
        cy = min(y + 0.5, height - y - 0.5)
        r = 5.0
        if cx < r and cy < r and math.hypot(r - cx, r - cy) > r:
            return (0, 0, 0, 0)
        if cx < 1.5 or cy < 1.5:
            return (30, 30, 36, 255)
        if y > height - 6:
            return (150, 150, 160, 255)  # the key's side, seen below its cap
        out = cap + (255,)
        if segments:
            out = over(out, (28, 28, 34), coverage(strokes_distance(x, y, segments), half))
        return out

    return pixel


def mouse_picture(size, button):
    """A mouse from above: its body, the split between its buttons and the named button ("left",
    "right" or "move": arrows beside it) lit."""
    c = (size - 1) / 2.0

    def pixel(x, y):
        dx, dy = (x - c) / (size * 0.3), (y - c) / (size * 0.44)
        body = dx * dx + dy * dy
        out = (0, 0, 0, 0)
        if button == "move":
            ax = abs(x - c)
            arrow = size * 0.4 < ax < size * 0.5 and abs(y - c) < (size * 0.5 - ax) * 1.2 + 0.5
            if arrow:
                out = (255, 196, 60, 255)
        if body > 1.08:
            return out
        if body > 0.82:
            return (30, 30, 36, 255)
        split = abs(x - c) < 0.8 and y < c
        if split or abs(y - c) < 0.8:
            return (30, 30, 36, 255)
        lit = y < c and ((button == "left" and x < c) or (button == "right" and x > c))
        return ((255, 196, 60) if lit else (232, 232, 236)) + (255,)

    return pixel


def pad_button(size, label, colour):
    """A pad's face button: a coloured disc with a dark rim and its letter in white."""
    c = (size - 1) / 2.0
    glyph_h = size * 0.42
    glyph_w = glyph_h * 0.8
    segments = lettering(label, c - glyph_w / 2 + 0.5, c - glyph_h / 2 + 0.5, glyph_w, glyph_h, 0) if label else []
    half = max(0.9, size * 0.05)

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        a = 1 - smooth(d - (c - 1.0))
        if a <= 0:
            return (0, 0, 0, 0)
        out = ((24, 24, 30) if d > c - 2.5 else colour) + (255 * a,)
        if segments:
            out = over(out, (255, 255, 255), coverage(strokes_distance(x, y, segments), half))
        return out

    return pixel


def key_cap_dark(width, height, label):
    """A pad's trigger or shoulder button: a dark rounded plate with its name."""
    glyph_h = height * 0.46
    glyph_w = glyph_h * 0.62
    gap = glyph_h * 0.2
    total = lettering_width(len(label), glyph_w, gap, glyph_h)
    segments = lettering(label, (width - total) / 2.0, height * 0.27, glyph_w, glyph_h, gap)
    half = max(0.9, height * 0.05)

    def pixel(x, y):
        cx = min(x + 0.5, width - x - 0.5)
        cy = min(y + 0.5, height - y - 0.5)
        r = height * 0.45
        if cx < r and cy < r and math.hypot(r - cx, r - cy) > r:
            return (0, 0, 0, 0)
        out = ((200, 200, 210) if cx < 1.5 or cy < 1.5 else (52, 54, 62)) + (255,)
        return over(out, (255, 255, 255), coverage(strokes_distance(x, y, segments), half))

    return pixel


def pad_stick(size, label):
    """A pad's thumb stick from above: a grey cap in a dark ring with arrows around it and its side's letter."""
    c = (size - 1) / 2.0
    glyph_h = size * 0.3
    glyph_w = glyph_h * 0.7
    segments = lettering(label, c - glyph_w / 2 + 0.5, c - glyph_h / 2 + 0.5, glyph_w, glyph_h, 0)
    half = max(0.9, size * 0.045)

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        angle = math.atan2(y - c, x - c)
        notch = abs(math.sin(2 * angle)) < 0.25 and c * 0.78 < d < c * 0.98
        if notch:
            return (255, 196, 60, 255)
        if d > c * 0.74:
            return (0, 0, 0, 0)
        out = ((24, 24, 30) if d > c * 0.62 else (150, 152, 162)) + (255,)
        return over(out, (255, 255, 255), coverage(strokes_distance(x, y, segments), half))

    return pixel


def touch_mark(size, kind):
    """The touch scheme's marks: a fingertip with ripples (use), a burst (destroy), a plain ring (none)."""
    c = (size - 1) / 2.0

    def pixel(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        if d > c:
            return (0, 0, 0, 0)
        plate = (60, 130, 220, 255)
        if kind == "k_use":
            mark = d < c * 0.3 or abs(d - c * 0.55) < 1.0 or abs(d - c * 0.8) < 0.8
        elif kind == "k_destroy":
            spikes = 0.45 + 0.3 * abs(math.cos(4 * math.atan2(dy, dx)))
            mark = d < c * spikes
        else:
            mark = abs(d - c * 0.55) < 1.5
        return (255, 255, 255, 255) if mark else plate

    return pixel


def controller_pictures(out):
    """The interaction tips' button pictures per control scheme ("{k_use}", "{k_destroy}",
    "{k_none}"), the pad's face buttons and the pictures of keys, mouse and pad the tutorial's
    bubbles show."""
    art = os.path.join(out, "controller_art")
    keys = os.path.join(art, "wasdmouse")
    pad = os.path.join(art, "gamepad")
    touch = os.path.join(art, "touch")
    png(os.path.join(keys, "k_use.png"), 32, 32, key_cap(32, 32, "E"))
    png(os.path.join(keys, "k_destroy.png"), 32, 32, mouse_picture(32, "left"))
    png(os.path.join(keys, "k_none.png"), 32, 32, key_cap(32, 32, ""))
    faces = {"a": (70, 180, 70), "b": (210, 60, 50), "x": (60, 120, 220), "y": (230, 190, 40)}
    for name, colour in faces.items():
        png(os.path.join(pad, "gamepad_button_%s.png" % name), 32, 32, pad_button(32, name.upper(), colour))
    png(os.path.join(pad, "k_use.png"), 32, 32, pad_button(32, "A", faces["a"]))
    png(os.path.join(pad, "k_destroy.png"), 32, 32, key_cap_dark(32, 32, "RT"))
    png(os.path.join(pad, "k_none.png"), 32, 32, pad_button(32, "", (90, 92, 100)))
    for kind in ("k_use", "k_destroy", "k_none"):
        png(os.path.join(touch, kind + ".png"), 32, 32, touch_mark(32, kind))
    # The tutorial's pictures: one per key of a step, and the pad's counterparts.
    for letter in "WASDER":
        png(os.path.join(keys, "key-%s.png" % letter.lower()), 32, 32, key_cap(32, 32, letter))
    png(os.path.join(keys, "key-space.png"), 80, 32, key_cap(80, 32, "SPACE"))
    for button in ("left", "right", "move"):
        png(os.path.join(keys, "mouse-%s.png" % button), 32, 32, mouse_picture(32, button))
    png(os.path.join(pad, "stick-left.png"), 32, 32, pad_stick(32, "L"))
    png(os.path.join(pad, "stick-right.png"), 32, 32, pad_stick(32, "R"))
    png(os.path.join(pad, "trigger-rt.png"), 32, 32, key_cap_dark(32, 32, "RT"))
    png(os.path.join(pad, "trigger-lt.png"), 32, 32, key_cap_dark(32, 32, "LT"))
    png(os.path.join(pad, "shoulder-lb.png"), 32, 32, key_cap_dark(32, 32, "LB"))


# ---- The aiming reticles ----


def reticle(size, ring_radius, ticks, gap):
    """A reticle: a thin ring, `ticks` short marks pointing in from outside it and a centre dot, in
    white (the HUD tints it with the player's colour)."""
    c = (size - 1) / 2.0

    def pixel(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        a = coverage(abs(d - ring_radius), 0.9)
        a = max(a, coverage(d, 1.4))
        angle = math.atan2(dy, dx)
        step = 2 * math.pi / ticks
        off = abs((angle + step / 2) % step - step / 2) * d
        if ring_radius + gap < d < c - 0.5:
            a = max(a, coverage(off, 1.0))
        return (255, 255, 255, 255 * a)

    return pixel


def reticle_pictures(out):
    reticles = os.path.join(out, "aiming_reticles", "style_1")
    png(os.path.join(reticles, "dot.png"), 32, 32, reticle(32, 8.0, 4, 2.0))
    png(os.path.join(reticles, "ability.png"), 48, 48, reticle(48, 16.0, 8, 2.0))


# ---- The weapons' HUD icons ----

# Each icon is a side view pointing right in a 64 x 32 box: rectangles (x0, y0, x1, y1), discs
# ("disc", cx, cy, r) and polygons ("poly", points), light metal in a dark outline with the class's
# coloured stripe.
RIFLE = [(6, 12, 44, 18), (44, 13, 60, 16), (2, 13, 12, 21), (24, 18, 29, 27), (16, 18, 21, 24)]
WEAPON_ICONS = {
    "pistol": ([(18, 10, 46, 16), (18, 16, 27, 27), (30, 16, 33, 20)], (230, 230, 236)),
    "smg": ([(14, 11, 46, 18), (46, 13, 56, 16), (24, 18, 29, 29), (15, 18, 20, 24), (6, 13, 14, 16)],
            (120, 200, 255)),
    "rifle": (RIFLE, (140, 220, 120)),
    "assault_rifle-ion": (RIFLE + [(20, 7, 34, 11), ("disc", 50, 14, 3)], (90, 220, 255)),
    "machine-rifle": (RIFLE + [("disc", 28, 23, 5)], (240, 170, 70)),
    "tracer-rifle": (RIFLE + [(18, 8, 36, 11)], (255, 120, 80)),
    "mine-gun": ([(8, 11, 40, 19), (40, 12, 52, 18), ("disc", 54, 15, 5), (2, 13, 9, 21), (20, 19, 25, 27)],
                 (255, 90, 60)),
    "shotgun": ([(4, 12, 36, 17), (36, 11, 62, 14), (30, 15, 52, 18), (22, 17, 27, 26), (2, 13, 10, 22)],
                (255, 200, 90)),
    "minigun": ([(4, 10, 28, 22), (28, 9, 62, 12), (28, 14, 62, 17), (28, 19, 62, 22), (10, 22, 20, 28)],
                (255, 150, 60)),
    "charger": ([(6, 11, 44, 19), ("disc", 30, 15, 6), (44, 13, 58, 17), (2, 13, 8, 21), (16, 19, 21, 26)],
                (120, 255, 200)),
    "plasma-gun": ([(6, 10, 38, 20), ("disc", 44, 15, 7), (50, 13, 60, 17), (16, 20, 22, 28)], (90, 255, 160)),
    "grenade-launcher": ([(4, 12, 30, 18), (26, 8, 56, 20), (16, 18, 22, 27), ("disc", 40, 14, 4)],
                         (255, 180, 60)),
    "heavy-grenade-launcher": ([(4, 11, 26, 19), (22, 6, 60, 22), ("disc", 36, 14, 6), (12, 19, 19, 28)],
                               (255, 140, 40)),
    "heavy-rocket-launcher": ([(2, 9, 62, 21), (14, 21, 20, 28), (34, 21, 40, 28), (20, 5, 30, 9)],
                              (255, 90, 50)),
    "micromissile-launcher": ([(6, 8, 56, 24), ("disc", 20, 12, 2.5), ("disc", 30, 12, 2.5), ("disc", 40, 12, 2.5),
                               ("disc", 20, 20, 2.5), ("disc", 30, 20, 2.5), ("disc", 40, 20, 2.5), (14, 24, 20, 29)],
                              (255, 120, 200)),
    "knife": ([(6, 13, 22, 19), ("poly", [(22, 12), (56, 14), (60, 16), (22, 20)]), (20, 10, 23, 22)],
              (220, 220, 230)),
    "spider-bite": ([("poly", [(10, 6), (40, 14), (14, 16)]), ("poly", [(10, 26), (40, 18), (14, 16)]),
                     ("disc", 46, 16, 5)], (200, 60, 60)),
    "toss_grenade": ([("disc", 32, 18, 10), (28, 4, 36, 9), (36, 5, 44, 8)], (120, 200, 90)),
    # The special abilities' weapons.
    "ability-crossbow-explosive": ([(10, 14, 54, 18), ("poly", [(30, 4), (34, 4), (26, 16), (34, 28), (30, 28),
                                                                 (20, 16)]), ("disc", 56, 16, 4), (4, 13, 12, 21)],
                                   (255, 140, 60)),
    "ability-rocket-launcher": ([(4, 10, 52, 20), ("poly", [(52, 9), (62, 15), (52, 21)]), (16, 20, 22, 27)],
                                (255, 100, 60)),
    "ability-shock-orb": ([("disc", 32, 16, 9), ("poly", [(20, 2), (30, 14), (24, 16), (34, 30), (28, 16),
                                                          (34, 14)])], (140, 200, 255)),
    "laser-pulse-ability": ([(4, 12, 40, 20), (40, 15, 62, 17), ("disc", 14, 16, 5)], (255, 60, 60)),
    "micromissile-ability": ([(8, 6, 50, 10), (8, 14, 50, 18), (8, 22, 50, 26), ("poly", [(50, 5), (56, 8), (50, 11)]),
                              ("poly", [(50, 13), (56, 16), (50, 19)]), ("poly", [(50, 21), (56, 24), (50, 27)])],
                             (255, 120, 200)),
    "plasma-burst-ability": ([("disc", 16, 16, 6), ("disc", 32, 16, 6), ("disc", 48, 16, 6)], (90, 255, 160)),
    "railgun-pulse-ability": ([(4, 11, 48, 21), (48, 14, 62, 18), (12, 8, 40, 11), (12, 21, 40, 24)],
                              (160, 140, 255)),
}


def inside_shape(shape, x, y):
    if shape[0] == "disc":
        return math.hypot(x - shape[1], y - shape[2]) <= shape[3]
    if shape[0] == "poly":
        points, inside = shape[1], False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside
    x0, y0, x1, y1 = shape
    return x0 <= x < x1 and y0 <= y < y1


def weapon_icon(shapes, accent):
    def covered(x, y):
        return any(inside_shape(s, x, y) for s in shapes)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        if covered(px, py):
            # The stripe: the class's colour along the upper third of each part.
            stripe = not covered(px, py - 3) and covered(px, py + 2)
            shade = 1.0 - 0.25 * (py / 32.0)
            base = accent if stripe else (214 * shade, 218 * shade, 226 * shade)
            return tuple(base) + (255,)
        if any(covered(px + ox, py + oy) for ox, oy in ((-1.5, 0), (1.5, 0), (0, -1.5), (0, 1.5))):
            return (16, 18, 24, 235)
        return (0, 0, 0, 0)

    return pixel


def weapon_icon_pictures(out):
    """One HUD icon per shipped weapon (named in its file's bm_icon)."""
    icons = os.path.join(out, "kvorn", "weapon-icons")
    for name, (shapes, accent) in WEAPON_ICONS.items():
        png(os.path.join(icons, "%s.png" % name), 64, 32, weapon_icon(shapes, accent))


# ---- The menus' pictures at any size (for a look at another size, and the bad sizes' check) ----

SIZED_PICTURES = {"menu-logo": menu_logo, "loading-background": loading_background, "hub-map": hub_map}


def menu_art_pictures(out):
    """The main menu's logo, the stage loading screen's background and the hub's map."""
    png(os.path.join(out, "ui", "gfx", "menu-logo.png"), 256, 96, menu_logo(256, 96))
    png(os.path.join(out, "ui", "gfx", "loading-background.png"), 320, 180, loading_background(320, 180), opaque=True)
    png(os.path.join(out, "kvorn", "maps", "map-main.png"), 760, 560, hub_map(760, 560), opaque=True)


def one_picture(name, size, path):
    """`--picture NAME WIDTHxHEIGHT FILE`: one of the menus' pictures at another size."""
    if name not in SIZED_PICTURES:
        raise PictureError("%s: no picture named '%s' (one of %s)" % (path, name, ", ".join(sorted(SIZED_PICTURES))))
    parts = size.lower().split("x")
    if len(parts) != 2 or not all(p.isdigit() for p in parts):
        raise PictureError("%s: size '%s' is not WIDTHxHEIGHT" % (path, size))
    width, height = int(parts[0]), int(parts[1])
    check_size(path, width, height)
    png(path, width, height, SIZED_PICTURES[name](width, height))


def music_pictures(out):
    """The now-playing caption's icon: a white quaver (a note head and a flagged stem), soft-edged,
    24 x 24; the caption's text draws it at the font's size."""

    def pixel(x, y):
        head = math.hypot((x - 8.5) / 1.25, y - 17.5) - 3.5
        stem = -1 if 11 <= x <= 13 and 4 <= y <= 17.5 else 9
        flag = -1 if 13 <= x <= 13 + (y - 3) * 1.4 and 3 <= y <= 9 - (x - 13) * 0.35 else 9
        d = min(head, stem, flag)
        return (255, 255, 255, int(255 * max(0.0, min(1.0, 0.5 - d))))

    png(os.path.join(out, "ui", "gfx", "icon-music.png"), 24, 24, pixel)


def option_screen_pictures(out):
    # The developer screens' checkbox mark (the engine settings, the display list's desktop-aspect
    # mark): a smaller cyan tick, apart from the game's green one.
    png(os.path.join(out, "ui", "editor", "gfx", "checkbox-marker.png"), 24, 24, check_mark(24, (110, 210, 240)))


def gembine_pictures(out):
    """The mini-game's gems (one frame per level: the hue turns and the gem grows with the level),
    the board's cell and its grill. Gems are 56 x 56, drawn centred on 60-unit cells."""
    gems = os.path.join(out, "gems")
    for level in range(16):
        hue = level / 16.0
        colour = [255 * (0.55 + 0.45 * math.cos(2 * math.pi * (hue - k / 3.0))) for k in range(3)]
        radius = 14 + level * 0.8

        def pixel(x, y, colour=colour, radius=radius):
            dx, dy = x - 27.5, y - 27.5
            d = abs(dx) + abs(dy)  # a cut stone: a diamond outline
            if d > radius + 1:
                return (0, 0, 0, 0)
            edge = max(0.0, min(1.0, radius + 1 - d))
            light = 1.15 - 0.5 * ((dx + dy) / (2 * radius) + 0.5) + (0.25 if d < radius * 0.45 else 0)
            return tuple(c * light for c in colour) + (255 * edge,)

        png(os.path.join(gems, "gem-single-%04d.png" % level), 56, 56, pixel)
    png(os.path.join(gems, "cell.png"), 60, 60,
        lambda x, y: (40, 46, 60, 255) if 2 <= x <= 57 and 2 <= y <= 57 else (24, 28, 38, 255))
    png(os.path.join(gems, "grill.png"), 64, 64,
        lambda x, y: (255, 255, 255, 255 if x % 16 in (0, 15) or y % 16 in (0, 15) else 40))


def editor_tab_pictures(out):
    """The stage editor's tab icons, 32 x 32, white on clear: a light's rays, a speaker's waves, a
    marker's pin, a particle burst and a camera body; the editor tints them."""

    def icon(shape):
        def pixel(x, y):
            u, v = (x - 15.5) / 16.0, (y - 15.5) / 16.0
            d = shape(u, v, math.hypot(u, v), math.atan2(v, u))
            return (255, 255, 255, int(255 * max(0.0, min(1.0, 0.5 - d * 16))))
        return pixel

    shapes = {
        "tab-lights": lambda u, v, r, a: min(r - 0.35, abs(r - 0.7) - 0.06 + (0.5 + 0.5 * math.cos(a * 8)) * 0.3),
        "tab-sound-sources": lambda u, v, r, a: min(max(abs(u + 0.4) - 0.2, abs(v) - 0.25),
                                                   abs(r - 0.6) - 0.06 if u > 0.1 and abs(v) < u else 9),
        "tab-markers": lambda u, v, r, a: min(math.hypot(u, v + 0.25) - 0.4, max(abs(u) - 0.08, abs(v - 0.35) - 0.5)),
        "tab-particle-emitters": lambda u, v, r, a: min(math.hypot(u - 0.4 * math.cos(k), v - 0.4 * math.sin(k)) - 0.15
                                                       for k in [i * math.pi / 3 for i in range(6)]),
        "tab-cameras": lambda u, v, r, a: min(max(abs(u + 0.1) - 0.55, abs(v) - 0.35),
                                             max(abs(u - 0.65) - 0.2, abs(v) - 0.2 - (u - 0.45) * 0.5)),
    }
    for name in sorted(shapes):
        png(os.path.join(out, "ui", "editor", "gfx", name + ".png"), 32, 32, icon(shapes[name]))


# Achievement icons, 64 x 64: a bronze, silver or gold medal disc with a dark emblem; the unlock
# notification and the achievements list draw them.
ACHIEVEMENT_ICONS = {
    "difficulty_normal": ((205, 127, 50), lambda u, v: abs(u) < 0.12 and abs(v) < 0.45),
    "difficulty_hardcore": ((192, 192, 200), lambda u, v: (abs(u - 0.2) < 0.1 or abs(u + 0.2) < 0.1) and abs(v) < 0.45),
    "difficulty_grim": ((230, 190, 60), lambda u, v: any(abs(u - k) < 0.08 for k in (-0.3, 0, 0.3)) and abs(v) < 0.45),
    "difficulty_nightmare": ((150, 40, 40), lambda u, v: abs(abs(u) - abs(v)) < 0.1 and abs(u) < 0.45),
    "cyberware": ((80, 180, 220), lambda u, v: abs(u) < 0.4 and abs(v) < 0.4 and (abs(u) > 0.25 or abs(v) > 0.25)),
    "weapon_mods": ((160, 160, 170), lambda u, v: abs(v) < 0.1 and abs(u) < 0.5 or abs(u + 0.3) < 0.1 and 0 < v < 0.4),
    "savior": ((90, 200, 110), lambda u, v: abs(u) < 0.12 and abs(v) < 0.45 or abs(v) < 0.12 and abs(u) < 0.45),
    "three_medals": ((230, 190, 60), lambda u, v: any(math.hypot(u - x, v - y) < 0.15
                                                       for x, y in ((-0.28, 0.15), (0.28, 0.15), (0, -0.25)))),
    "act_1": ((205, 127, 50), lambda u, v: abs(u) < 0.1 and abs(v) < 0.45),
    "act_2": ((192, 192, 200), lambda u, v: abs(v) < 0.45 and (abs(u - 0.15) < 0.08 or abs(u + 0.15) < 0.08)),
    "act_3": ((230, 190, 60), lambda u, v: abs(v) < 0.45 and any(abs(u - k) < 0.07 for k in (-0.25, 0, 0.25))),
    "good_ending": ((250, 230, 140), lambda u, v: math.hypot(u, v) < 0.3 and not math.hypot(u, v + 0.1) < 0.15),
}


def achievement_pictures(out):
    for name in sorted(ACHIEVEMENT_ICONS):
        colour, emblem = ACHIEVEMENT_ICONS[name]

        def pixel(x, y, colour=colour, emblem=emblem):
            u, v = (x - 31.5) / 32.0, (y - 31.5) / 32.0
            r = math.hypot(u, v)
            if r > 0.97:
                return (0, 0, 0, 0)
            if emblem(u, v):
                return (30, 26, 22, 255)
            light = 1.1 - 0.35 * (u + v + 1) / 2 - (0.2 if r > 0.85 else 0)
            return tuple(c * light for c in colour) + (255,)

        png(os.path.join(out, "ui", "gfx", "achievements", name + ".png"), 64, 64, pixel)


def announcement_pictures(out):
    """The welcome announcement (a night street under a warm sky; the centre a flat sign of exactly
    (230, 120, 40) that checks read back) and the city skyline the credits fade in."""

    def welcome(x, y):
        u, v = x / 511.0, y / 287.0
        if abs(x - 255.5) < 60 and abs(y - 143.5) < 30:
            return (230, 120, 40)
        sky = (40 + 80 * v, 20 + 30 * v, 70 - 20 * v)
        towers = (int(x / 37) * 53) % 90 + 120
        if y > towers or y > 250:
            light = 40 if (x % 13 < 4 and y % 17 < 6 and y < 250) else 14
            return (light + 10, light, light + 20)
        glow = 40 * (1 - smooth(min(1.0, abs(u - 0.5) * 2)))
        return tuple(min(255, c + glow) for c in sky)

    png(os.path.join(out, "ui", "gfx", "announcements", "welcome.png"), 512, 288, welcome, opaque=True)

    def city(x, y):
        height = 60 + ((int(x / 23) * 37) % 70)
        if y < 160 - height:
            return (0, 0, 0, 0)
        window = x % 9 < 3 and y % 11 < 4 and ((x // 9 + y // 11) % 3 == 0)
        return (255, 200, 110, 255) if window else (22, 24, 40, 255)

    png(os.path.join(out, "ui", "gfx", "credits-city.png"), 512, 160, city)


def main():
    toolhelp.answer(sys.argv, [("[OUTPUT_DIR]", "makes the stage, menu and HUD pictures into OUTPUT_DIR (default: data/base;"
                                                " `make pictures`), reproducibly; a picture of a bad size stops the run"
                                                " before anything is written."),
                               ("--picture NAME WIDTHxHEIGHT FILE", "draws one of the menus' pictures at any size into"
                                                                    " FILE.")],
                    options=("--picture",))
    try:
        if len(sys.argv) > 1 and sys.argv[1] == "--picture":
            if len(sys.argv) != 5:
                raise PictureError("usage: --picture NAME WIDTHxHEIGHT FILE")
            one_picture(sys.argv[2], sys.argv[3], sys.argv[4])
        else:
            make_all(sys.argv[1] if len(sys.argv) > 1 else
                     os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "base"))
    except PictureError as error:
        sys.stderr.write("gen-stage-pictures: %s; nothing written\n" % error)
        sys.exit(1)
    write_pending()


# Baseline JPEG (YCbCr 4:4:4, the standard tables at quality 90), for the few pictures the game
# loads as .jpg. Deterministic: no dates, no encoder comments.
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46,
          53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
          29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
          121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99,
            99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a353637"
    "38393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3"
    "a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled_table(table, quality=90):
    factor = 200 - 2 * quality
    return [max(1, min(255, (q * factor + 50) // 100)) for q in table]


class BitWriter:
    def __init__(self):
        self.data, self.value, self.count = bytearray(), 0, 0

    def put(self, code, length):
        self.value = (self.value << length) | code
        self.count += length
        while self.count >= 8:
            byte = (self.value >> (self.count - 8)) & 0xFF
            self.data.append(byte)
            if byte == 0xFF:
                self.data.append(0)
            self.count -= 8
        self.value &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def encode_block(block, table, dc_codes, ac_codes, previous, bits):
    out = [0] * 64
    for v in range(8):
        for u in range(8):
            cu = math.sqrt(0.5) if u == 0 else 1.0
            cv = math.sqrt(0.5) if v == 0 else 1.0
            total = 0.0
            for y in range(8):
                row = block[y * 8:y * 8 + 8]
                cy = COSINES[v][y]
                total += cy * sum(row[x] * COSINES[u][x] for x in range(8))
            out[v * 8 + u] = int(round(0.25 * cu * cv * total / table[v * 8 + u]))
    zz = [out[i] for i in ZIGZAG]
    size, bits_value = magnitude(zz[0] - previous)
    bits.put(*dc_codes[size])
    if size:
        bits.put(bits_value, size)
    run = 0
    for coefficient in zz[1:]:
        if coefficient == 0:
            run += 1
            continue
        while run > 15:
            bits.put(*ac_codes[0xF0])
            run -= 16
        size, bits_value = magnitude(coefficient)
        bits.put(*ac_codes[(run << 4) | size])
        bits.put(bits_value, size)
        run = 0
    if run:
        bits.put(*ac_codes[0x00])
    return zz[0]


def jpeg(path, width, height, pixel):
    """Makes a baseline JPEG whose pixel(x, y) gives (r, g, b) in 0..255 (width and height multiples
    of 8); written by write_pending."""
    check_size(path, width, height)
    if width % 8 or height % 8:
        raise PictureError("%s: JPEG pictures are made in whole 8 x 8 blocks" % path)
    planes = [[], [], []]
    for y in range(height):
        for x in range(width):
            r, g, b = [max(0, min(255, int(round(c)))) for c in pixel(x, y)[:3]]
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    tables = [scaled_table(LUMA_Q), scaled_table(CHROMA_Q)]
    codes = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)), (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    bits, previous = BitWriter(), [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = [planes[c][(by + y) * width + bx + x] for y in range(8) for x in range(8)]
                kind = 0 if c == 0 else 1
                previous[c] = encode_block(block, tables[kind], codes[kind][0], codes[kind][1], previous[c], bits)
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    data = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(tables):
        data += segment(0xDB, bytes([index]) + bytes(table[i] for i in ZIGZAG))
    data += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for kind, (dc, ac) in enumerate(((DC_LUMA, AC_LUMA), (DC_CHROMA, AC_CHROMA))):
        data += segment(0xC4, bytes([kind]) + bytes(dc[0]) + bytes(dc[1]))
        data += segment(0xC4, bytes([0x10 | kind]) + bytes(ac[0]) + bytes(ac[1]))
    data += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    data += bytes(bits.data) + b"\xff\xd9"
    PENDING.append((path, data))


def ground_decal_pictures(out):
    """The stage editor's ground decals: a painted arrow, a crack in the floor, an oil stain."""
    folder = os.path.join(out, "ground-decals")

    def arrow(x, y):
        u, v = (x - 31.5) / 32.0, (y - 31.5) / 32.0
        head = v < -0.05 and abs(u) < (v + 0.8) * 0.9
        shaft = -0.1 <= v < 0.75 and abs(u) < 0.18
        inside = head or shaft
        wear = speckle(x, y, 91)
        return (236, 206, 40, (210 + 45 * wear) if inside else 0)

    png(os.path.join(folder, "arrow.png"), 64, 64, arrow)

    crack_path = [(2, 30), (14, 26), (22, 34), (33, 29), (41, 36), (52, 31), (62, 35)]

    def crack(x, y):
        d = min(segment_distance(x, y, (crack_path[i], crack_path[i + 1])) for i in range(len(crack_path) - 1))
        alpha = 255 * max(0.0, 1.0 - d / 2.2)
        shade = 20 + int(18 * speckle(x, y, 93))
        return (shade, shade, shade + 4, alpha)

    png(os.path.join(folder, "crack.png"), 64, 64, crack)

    def stain(x, y):
        d = math.hypot(x - 31.5, (y - 31.5) * 1.3) / 30.0
        dark = max(0.0, 1.0 - smooth(min(1.0, d)))
        grain = speckle(x, y, 97)
        base = 128 - 90 * dark - 12 * grain * dark
        return (base, base * 0.96, base * 0.9)

    jpeg(os.path.join(folder, "stain.jpg"), 64, 64, stain)


def make_all(out):
    # The stage's light highlight, drawn MULTIPLY_ADD (the target's colour times the picture's, added):
    # its round falloff must be in the colour, or every highlight brightens a square.
    png(os.path.join(out, "lights", "light-white.png"), 64, 64, radial(64, lambda d: (1 - smooth(d)) ** 2, True))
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
    # The ground tile sheets are tools/gen-ground-tiles.py's.
    for name, (shape, colour) in SHAPES.items():
        size, pixel = icon(shape, colour)
        png(os.path.join(out, "kvorn", "minimap-icons", "icon-%s.png" % name), size, size, pixel)
    ui_pictures(out)
    list_pictures(out)
    framework_pictures(out)
    medal_pictures(out)
    metagame_pictures(out)
    program_pictures(out)
    menu_pictures(out)
    decal_pictures(out)
    enhancement_pictures(out)
    renderer_pictures(out)
    hud_pictures(out)
    ability_pictures(out)
    menu_art_pictures(out)
    controller_pictures(out)
    reticle_pictures(out)
    weapon_icon_pictures(out)
    music_pictures(out)
    option_screen_pictures(out)
    gembine_pictures(out)
    editor_tab_pictures(out)
    shop_pictures(out)
    achievement_pictures(out)
    announcement_pictures(out)
    collectible_pictures(out)
    ground_decal_pictures(out)


if __name__ == "__main__":
    main()
