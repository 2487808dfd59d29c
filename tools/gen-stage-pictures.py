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


# Enhancement icons: white shapes on a soft disc (DrawIcon tints them with the category colour).
ENHANCEMENT_SHAPES = {
    "ARMOR_1": lambda dx, dy: abs(dx) < 9 and -10 < dy < 4 or dy >= 4 and abs(dx) < 9 - (dy - 4) * 1.3,
    "RIOT": lambda dx, dy: abs(dx) < 8 and abs(dy) < 12 and not (abs(dx) < 5 and -9 < dy < -4),
    "BURNER": lambda dx, dy: math.hypot(dx, dy - 4) < 7 or (dy < 0 and abs(dx) < (dy + 14) * 0.45),
    "BOOSTER_RED": lambda dx, dy: abs(dx) < 4 and abs(dy) < 11 or abs(dy) < 4 and abs(dx) < 11,
    "BOOSTER_BLUE": lambda dx, dy: abs(dy) < 11 and abs(dx - (dy * 0.4)) < 4,
    "BOOSTER_GREEN": lambda dx, dy: 5 <= math.hypot(dx, dy) <= 10 or math.hypot(dx, dy) < 2.5,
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
        framed(64, 16, (16, 20, 30, 230), (28, 34, 48, 240), (90, 100, 130, 255), radius=4))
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


def framework_pictures(out):
    """Placeholders of the game listener's HUD pictures (its effect textures come from the model tool's art)."""

    def put(name, width, height, pixel):
        png(os.path.join(out, name), width, height, pixel)

    def put_bar(name, width, height, colour, border):
        put(name, width, height, bordered_bar(width, height, colour, border))

    put("ui/gfx/grey.png", 8, 8, solid((128, 128, 128)))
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


def medal_pictures(out):
    """The medal catalogue's pictures: one icon per medal type, the large panel behind an icon, the
    goal-not-achievable mark and the small medal of medal counts."""
    gfx = os.path.join(out, "kvorn", "medal-gfx")
    for index, name in enumerate(MEDAL_TYPES):
        png(os.path.join(gfx, "medal-%s.png" % name.lower().replace("_", "-")), 32, 32, medal_icon(index + 1))
    png(os.path.join(gfx, "medal-panel-large.png"), 64, 64, disc(64, (60, 50, 30), (230, 190, 70)))
    png(os.path.join(gfx, "medal.png"), 16, 16, disc(16, (240, 200, 60), (255, 240, 150)))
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
    """Flat placeholders of the loading screen and the main menu: logo, backdrop and button (one colour each, so
    a window dump can tell them apart)."""
    gfx = os.path.join(out, "ui", "gfx")
    png(os.path.join(gfx, "menu-logo.png"), 256, 96, solid((230, 232, 236)), opaque=True)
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
    reticles = os.path.join(out, "aiming_reticles", "style_1")
    png(os.path.join(reticles, "dot.png"), 16, 16, soft_disc(16, (255, 255, 255)))
    png(os.path.join(reticles, "ability.png"), 48, 48, ring(48, (255, 255, 255), 4))
    # The button pictures of the interaction tips: a plate per control scheme with the key's mark
    # (use: a dot, destroy: a cross, none: a ring), and the pad's Y button of the co-op invitation.
    plates = {"wasdmouse": (230, 230, 230), "gamepad": (90, 200, 90), "touch": (90, 160, 240)}

    def button(colour, key):
        def pixel(x, y):
            dx, dy = x - 15.5, y - 15.5
            if max(abs(dx), abs(dy)) > 14.5:
                return (0, 0, 0, 0)
            d = math.hypot(dx, dy)
            mark = {"k_use": d < 5.0, "k_destroy": abs(abs(dx) - abs(dy)) < 1.5 and d < 9.0,
                    "k_none": abs(d - 7.0) < 1.5}[key]
            return (20, 20, 20, 255) if mark else colour + (255,)

        return pixel

    for scheme, colour in plates.items():
        for key in ("k_use", "k_destroy", "k_none"):
            png(os.path.join(out, "controller_art", scheme, key + ".png"), 32, 32, button(colour, key))
    png(os.path.join(out, "controller_art", "gamepad", "gamepad_button_y.png"), 32, 32,
        soft_disc(32, (240, 200, 40)))
    # The destroy target's turning ring, the credits coin and the name-tag icons.
    png(os.path.join(gfx, "target.png"), 64, 64, ring(64, (255, 80, 40), 4))
    png(os.path.join(gfx, "credits.png"), 16, 16, soft_disc(16, (255, 220, 60)))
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


def option_screen_pictures(out):
    # The developer screens' checkbox mark (the engine settings, the display list's desktop-aspect
    # mark): a smaller cyan tick, apart from the game's green one.
    png(os.path.join(out, "ui", "editor", "gfx", "checkbox-marker.png"), 24, 24, check_mark(24, (110, 210, 240)))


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
    # A pale, even floor: the lighting tests read the light it takes.
    png(os.path.join(tiles, "ground-light.png"), 60, 60, ground((224, 224, 224), 6, False, 3), opaque=True)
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
    option_screen_pictures(out)


if __name__ == "__main__":
    main()
