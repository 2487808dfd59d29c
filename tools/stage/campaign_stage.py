"""The campaign's stage writer: a mission is drawn as a plan of characters, one per wall point of
the stage (a wall piece stands on a cell corner, x = column x 60, y = row x 60), and a legend that
turns the other characters into actors. Walls take the piece and the angle the concrete tileset's
patterns give their neighbourhood (the stage editor's own rule: data/base/tilesets/patterns.xml), so
a written stage looks as if it had been painted with the tileset. Everything else (floors, lights,
decals, emitters, sound sources, markers) comes from the mission's description; random choices use
the mission's fixed seed, so the files are reproducible."""

import math
import random

CELL = 60

# The concrete tileset's pieces and the shared patterns, rows top to bottom, in the patterns file's
# order; each is tried as it stands, then turned by one, two and three quarters.
PIECES = {
    "wall_fill": "actors/wall-concrete-fill.xml",
    "wall_cross": "actors/wall-concrete-cross.xml",
    "wall_tee": "actors/wall-concrete-tee.xml",
    "wall_straight": "actors/wall-concrete.xml",
    "wall_corner": "actors/wall-concrete-corner.xml",
    "wall_end": "actors/wall-concrete-end.xml",
    "wall_single": "actors/wall-concrete-single.xml",
}
KERNELS = [
    ("wall_fill", "WWWWWWWWW"),
    ("wall_cross", "*W*WWW*W*"),
    ("wall_tee", "*E*WWW*W*"),
    ("wall_straight", "*E*WWW*E*"),
    ("wall_corner", "*E*EWW*W*"),
    ("wall_end", "*E*EWW*E*"),
    ("wall_single", "*E*EWE*E*"),
]


def rotate_quarter(kernel):
    return "".join(kernel[(2 - c) * 3 + r] for r in range(3) for c in range(3))


def patterns():
    out = []
    for tile, kernel in KERNELS:
        out.append((tile, kernel, 0))
        for turn in range(1, 4):
            kernel = rotate_quarter(kernel)
            out.append((tile, kernel, 90 * turn))
    return out


def codes_match(k, n):
    if k == n or k == "*" or n == "*":
        return True
    if k == "E":
        return n in "F0"
    return False


# A legend entry of this kind is a stage marker, not an actor: (MARKER, marker id, key values, radius).
# The hidden ways into the secret missions are such markers: ("marker", "jump_to_mission",
# 'key_STRING_target="stages/campaign/sNN-name.xml"', 60).
MARKER = "marker"


class Mission:
    """One stage: PLAN is a list of equal rows; LEGEND maps a character to
    (actor type, id, key values, angle), or to a marker (MARKER above). An id may hold "{n}" for the
    actor's running number among those of its character; key values may name other actors as
    "{ref:ID}"."""

    def __init__(self, name, plan, legend, seed, floor, floor_alt, ambient):
        self.name = name
        # The stage's music: a track of the playlist (music/in-game/...), set per act by gen-campaign.py.
        self.music = "!NONE"
        self.plan = [row for row in plan]
        self.height = len(self.plan)
        self.width = len(self.plan[0])
        for row in self.plan:
            if len(row) != self.width:
                raise ValueError(f"{name}: plan rows differ in length: {row!r}")
        self.legend = legend
        self.rng = random.Random(seed)
        self.floor, self.floor_alt = floor, floor_alt
        self.ambient = ambient
        self.ref = 0
        self.lights, self.decals, self.emitters, self.sounds, self.markers = [], [], [], [], []
        self.extra_actors = []
        self.key_values = ""
        # Stage events that open a way, told to the player on the goal banner: (kind, actor id, text),
        # kind "hack" when the actor sends its signal (a terminal, relay, bomb or watchdog), "taken"
        # when it leaves the stage (a keycard picked up). The stage script that tells them is
        # script_text(); `script` is its path in the data, set by gen-campaign.py.
        self.ways = []
        self.script = None

    def next_ref(self):
        self.ref += 1
        return self.ref

    def points(self, char):
        return [(c, r) for r in range(self.height) for c in range(self.width) if self.plan[r][c] == char]

    def is_wall(self, c, r):
        return 0 <= r < self.height and 0 <= c < self.width and self.plan[r][c] == "#"

    def neighbourhood(self, c, r):
        codes = []
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                x, y = c + dc, r + dr
                if self.is_wall(x, y):
                    codes.append("W")
                elif 0 <= x < self.width and 0 <= y < self.height:
                    codes.append("F")
                else:
                    codes.append("0")
        codes[4] = "W"
        return "".join(codes)

    def wall_piece(self, c, r):
        n = self.neighbourhood(c, r)
        for tile, kernel, angle in patterns():
            if all(codes_match(k, x) for k, x in zip(kernel, n)):
                return PIECES[tile], angle
        raise ValueError(f"{self.name}: no wall piece fits ({c}, {r})")

    def door_angle(self, c, r, across_x):
        """A door in a line of walls: the angle that lays a door whose box runs along x at angle 0
        (across_x) or along y, into that line."""
        horizontal = self.is_wall(c - 1, r) or self.is_wall(c + 1, r)
        if across_x:
            return 0 if horizontal else 90
        return 90 if horizontal else 0

    # ---- the other stage objects, in lattice coordinates ----

    def light(self, c, r, radius, colour=(1.0, 1.0, 1.0), z=-220):
        self.lights.append((c, r, radius, colour, z))

    def decal_text(self, c, r, text, scale=2.0, colour=(0.9, 0.9, 0.9, 0.7), angle=0.0):
        self.decals.append(f' <node x="{c * CELL:.2f}" y="{r * CELL:.2f}" a="{angle:.2f}" s="{scale:.2f}" fnt="fonts/large.mft" '
                           f'text="{text}" color_r="{colour[0]:.2f}" color_g="{colour[1]:.2f}" '
                           f'color_b="{colour[2]:.2f}" color_a="{colour[3]:.2f}"  />')

    def decal_marks(self, count, bitmaps):
        """Scattered marks on open floor (bullet holes, scorches), placed by the fixed seed."""
        free = [(c, r) for r in range(1, self.height - 1) for c in range(1, self.width - 1) if self.plan[r][c] == "."]
        for _ in range(count):
            c, r = self.rng.choice(free)
            x = c * CELL + self.rng.randint(-25, 25)
            y = r * CELL + self.rng.randint(-25, 25)
            bm = self.rng.choice(bitmaps)
            self.decals.append(f' <node x="{x:.2f}" y="{y:.2f}" a="{self.rng.randint(0, 359):.2f}" s="1.00" bm="{bm}"  />')

    def emitter(self, ident, c, r, effect, interval):
        self.emitters.append((ident, c, r, effect, interval))

    def sound(self, ident, c, r, sound, radius, looping=True, volume=0.6, extra=""):
        self.sounds.append((ident, c, r, sound, radius, looping, volume, extra))

    def marker(self, ident, c, r, radius, angle=None, extra=""):
        self.markers.append((ident, c, r, radius, angle, extra))

    def tell(self, kind, ident, text):
        """When the actor of that id opens a way ("hack": it sent its signal; "taken": it left the
        stage), the goal banner shows the text ("line^subtitle") for a few seconds."""
        if kind not in ("hack", "taken") or '"' in text or "\\" in text:
            raise ValueError(f"{self.name}: bad way {kind!r} {text!r}")
        self.ways.append((kind, ident, text))

    # ---- writing ----

    def script_text(self):
        """The stage script that tells the player of the ways it opens, each once."""
        lines = [f"// {self.name}: what opens a way tells the player on the goal banner (written by",
                 "// tools/stage/gen-campaign.py). Each way is told once.", "ways <- ["]
        lines += [f'    ["{kind}", "{ident}", "{text}"],' for kind, ident, text in self.ways]
        lines += ["];", "told <- {};", "",
                  "function OnGameStart() {",
                  "    foreach (way in ways) {",
                  "        local handle = Stage_GetFirstStageObjectWithId(way[1]);",
                  "        if (handle != null) told[handle] <- way;",
                  "    }",
                  "}", "",
                  "function Tell(handle, kind) {",
                  "    if (!(handle in told) || told[handle][0] != kind) return;",
                  "    Game_CV_ShowNotification(told[handle][2], 4.0);",
                  "    delete told[handle];",
                  "}", "",
                  'function OnSentHack(handle) { Tell(handle, "hack"); }',
                  'function OnActorDeath(handle) { Tell(handle, "taken"); }', ""]
        return "\n".join(lines)

    def text(self):
        lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
                 ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
                 f' <node id="cells_width" value="{self.width}" />', f' <node id="cells_height" value="{self.height}" />',
                 f' <node id="background_base_tile" value="{self.floor}" />',
                 f' <node id="ambient_light" r="{self.ambient[0]:.2f}" g="{self.ambient[1]:.2f}" b="{self.ambient[2]:.2f}" />',
                 f' <node id="name" value="{self.name}" />', f' <node id="music_track" value="{self.music}" />']
        if self.script:
            lines.append(f' <node id="script" value="{self.script}" />')
        if self.key_values:
            lines.append(f' <node id="key_values" {self.key_values} />')
        lines += ["</array>", ""]

        # Markers and sound sources first: actors link to them by reference number.
        ids = {}
        marker_lines = []
        for char in ("E", "X"):
            for c, r in self.points(char):
                if char == "E":
                    self.markers.insert(0, ("entry_point", c, r, 60, 0.0, ""))
                else:
                    self.markers.append(("mission_exit", c, r, 150, None, ""))
        for char, (kind, ident, keys, radius) in self.legend.items():
            if kind == MARKER:
                for c, r in self.points(char):
                    self.markers.append((ident, c, r, radius, None, keys))
        for ident, c, r, radius, angle, extra in self.markers:
            ref = self.next_ref()
            ids.setdefault(ident, ref)
            turn = f' angle_z="{angle:.2f}"' if angle is not None else ""
            more = f" {extra}" if extra else ""
            marker_lines.append(f' <node id="{ident}" ref_number="{ref}" x="{c * CELL}" y="{r * CELL}"{turn} '
                                f'radius="{radius}"{more} />')
        lines += ['<array id="markers">'] + marker_lines + ["</array>", ""]

        if self.sounds:
            lines.append('<array id="sound_sources">')
            for ident, c, r, sound, radius, looping, volume, extra in self.sounds:
                ref = self.next_ref()
                ids[ident] = ref
                more = f" {extra}" if extra else ""
                lines.append(f' <node id="{ident}" ref_number="{ref}" x="{c * CELL}" y="{r * CELL}" radius="{radius}" '
                             f'sound="{sound}" looping="{1 if looping else 0}" volume="{volume:.1f}"{more} />')
            lines += ["</array>", ""]

        lines.append('<array id="lights">')
        for c, r, radius, colour, z in self.lights:
            lines.append(f' <node type="POINT" x="{c * CELL}" y="{r * CELL}" z="{z}" ref_number="{self.next_ref()}" '
                         f'color_r="{colour[0]:.2f}" color_g="{colour[1]:.2f}" color_b="{colour[2]:.2f}" '
                         f'radius="{radius:.2f}" />')
        lines += ["</array>", ""]

        if self.emitters:
            lines.append('<array id="particle_emitters">')
            for ident, c, r, effect, interval in self.emitters:
                lines.append(f' <node id="{ident}" ref_number="{self.next_ref()}" x="{c * CELL}" y="{r * CELL}" '
                             f'emit_interval="{interval}" effect="{effect}" />')
            lines += ["</array>", ""]

        # The base tile covers every cell; the cells listed are the ones of the second floor (as the
        # stage editor saves them).
        lines.append('<array id="cells">')
        for r in range(self.height):
            for c in range(self.width):
                if self.rng.random() < 0.18:
                    lines.append(f' <node x="{c}" y="{r}" bm="{self.floor_alt}" />')
        lines += ["</array>", ""]

        if self.decals:
            lines += ['<array id="ground_decals">'] + self.decals + ["</array>", ""]

        # Actors: walls, then the legend's characters in plan order, then extra actors.
        placed = []
        counts = {}
        for r in range(self.height):
            for c in range(self.width):
                char = self.plan[r][c]
                if char == "#":
                    kind, angle = self.wall_piece(c, r)
                    placed.append((None, kind, c * CELL, r * CELL, angle, ""))
                elif char in self.legend and self.legend[char][0] != MARKER:
                    kind, ident, keys, angle = self.legend[char]
                    counts[char] = counts.get(char, 0) + 1
                    if ident and "{n}" in ident:
                        ident = ident.replace("{n}", str(counts[char]))
                    if angle in ("door_x", "door_y"):
                        angle = self.door_angle(c, r, angle == "door_x")
                    placed.append((ident, kind, c * CELL, r * CELL, angle, keys))
                elif char not in ".EX" and char not in self.legend:
                    raise ValueError(f"{self.name}: character {char!r} at ({c}, {r}) is not in the legend")
        for ident, kind, c, r, angle, keys in self.extra_actors:
            placed.append((ident, kind, c * CELL, r * CELL, angle, keys))
        refs = []
        for ident, kind, x, y, angle, keys in placed:
            ref = self.next_ref()
            refs.append(ref)
            if ident:
                if ident in ids:
                    raise ValueError(f"{self.name}: id {ident} repeats")
                ids[ident] = ref

        def resolve(keys):
            out = keys
            while "{ref:" in out:
                start = out.index("{ref:")
                end = out.index("}", start)
                name = out[start + 5:end]
                if name not in ids:
                    raise ValueError(f"{self.name}: key values name an unknown id {name}")
                out = out[:start] + str(ids[name]) + out[end + 1:]
            return out

        lines.append('<array id="actors">')
        for (ident, kind, x, y, angle, keys), ref in zip(placed, refs):
            head = f' <node id="{ident}"' if ident else " <node"
            turn = f' angle_z="{angle:.2f}"' if angle else ""
            more = f" {resolve(keys)}" if keys else ""
            lines.append(f'{head} ref_number="{ref}" type="{kind}" x="{x}" y="{y}"{turn}{more} />')
        lines += ["</array>", "", "</root>", ""]
        return "\n".join(lines)


def ref_keys(name, ids):
    """Key values that link an actor to several others: NAME_1 .. NAME_n."""
    return " ".join(f'key_STAGE_OBJECT_REFERENCE_{name}_{i + 1}="{{ref:{ident}}}"' for i, ident in enumerate(ids))


def angle_towards(c0, r0, c1, r1):
    return round(math.degrees(math.atan2(r1 - r0, c1 - c0)) % 360.0, 2)
