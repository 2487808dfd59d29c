#!/usr/bin/env python3
"""Writes the turret arena and the turret yard (stages/test/turret-arena.xml, turret-yard.xml).

    tools/stage/gen-turret-arena.py [DATA_BASE]      (default: this tree, see datafolders.py)

The arena is 20 x 14 cells of 60: the player dummy (id "player") in the south-west, an auto turret
facing south at a hostile 50-hp target, linked to a grunt and to a sound source, a wall turret, an
attack drone and two kamikazes. The yard is 12 x 10 cells: the hero's start 60 behind a terminal
turret that faces an enemy dummy. Everything is a function of the fixed seed below, so the files
are reproducible: the CTest ai_turret_arena_regenerates compares bytes.
"""
import math
import os
import random
import sys

import datafolders

SEED = 75
CELL = 60


def centre(cx, cy):
    return cx * CELL + CELL // 2, cy * CELL + CELL // 2


class StageWriter:
    def __init__(self, name, width, height, seed):
        self.rng = random.Random(seed)
        self.width, self.height = width, height
        self.ref = 0
        self.head = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
                     ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
                     f' <node id="cells_width" value="{width}" />', f' <node id="cells_height" value="{height}" />',
                     f' <node id="name" value="{name}" />', ' <node id="music_track" value="!NONE" />',
                     ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", ""]
        self.markers, self.sounds, self.actors = [], [], []

    def next_ref(self):
        self.ref += 1
        return self.ref

    def marker(self, name, cx, cy, angle=None):
        x, y = centre(cx, cy)
        turn = f' angle_z="{angle:.2f}"' if angle is not None else ""
        self.markers.append(f' <node id="{name}" ref_number="{self.next_ref()}" x="{x}" y="{y}"{turn} radius="60" />')

    def sound(self, name, cx, cy, sound):
        ref = self.next_ref()
        x, y = centre(cx, cy)
        self.sounds.append(f' <node id="{name}" ref_number="{ref}" x="{x}" y="{y}" radius="240" sound="{sound}" '
                           'looping="0" volume="0.8" />')
        return ref

    def put(self, type_name, cx, cy, extra="", angle=None, jitter=False, at=None):
        ref = self.next_ref()
        x, y = at if at else centre(cx, cy)
        if jitter:
            x += self.rng.randint(-10, 10)
            y += self.rng.randint(-10, 10)
        turn = f' angle_z="{angle}"' if angle is not None else ""
        self.actors.append(f' <node{extra} ref_number="{ref}" type="{type_name}" x="{x}" y="{y}"{turn} />')
        return ref

    def walls(self):
        for cx in range(self.width):
            self.put("actors/wall-concrete.xml", cx, 0)
            self.put("actors/wall-concrete.xml", cx, self.height - 1)
        for cy in range(1, self.height - 1):
            self.put("actors/wall-concrete.xml", 0, cy)
            self.put("actors/wall-concrete.xml", self.width - 1, cy)

    def text(self):
        lines = list(self.head)
        if self.markers:
            lines += ['<array id="markers">'] + self.markers + ["</array>", ""]
        if self.sounds:
            lines += ['<array id="sound_sources">'] + self.sounds + ["</array>", ""]
        lines.append('<array id="cells">')
        for cy in range(self.height):
            for cx in range(self.width):
                lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/ground-asphalt.png" />')
        lines += ["</array>", "", '<array id="actors">'] + self.actors + ["</array>", "", "</root>", ""]
        return "\n".join(lines)


def arena():
    s = StageWriter("Turret arena", 20, 14, SEED)
    siren = s.sound("siren", 15, 4, "yard-alarm")
    s.walls()
    s.put("actors/test/player-dummy.xml", 3, 10, extra=' id="player"', angle=0)
    grunt = s.put("actors/test/grunt.xml", 16, 3, extra=' id="alerted_grunt"', angle=180)
    # The turret faces south; its 50-hp target stands 240 away, 40 degrees east of its facing, where
    # the first sweep or scan finds it; the player dummy is out of its reach.
    x, y = centre(10, 3)
    s.put("actors/test/auto-turret.xml", 10, 3,
          extra=f' id="auto_turret" key_STAGE_OBJECT_REFERENCE_alert="{grunt}"'
                f' key_STAGE_OBJECT_REFERENCE_siren="{siren}"', angle=90)
    s.put("actors/test/player-target-50.xml", 0, 0, extra=' id="turret_target"', angle=270,
          at=(x + round(240 * math.cos(math.radians(50))), y + round(240 * math.sin(math.radians(50)))))
    s.put("actors/enemy-wall-turret.xml", 8, 12, extra=' id="wall_turret"', angle=180)
    s.put("actors/test/attack-drone.xml", 14, 9, extra=' id="attack_drone"', angle=180, jitter=True)
    # The kamikazes are nearer to the player dummy than to any other hostile actor.
    s.put("actors/test/kamikaze.xml", 5, 8, extra=' id="kamikaze_1"', jitter=True)
    s.put("actors/test/kamikaze.xml", 6, 12, extra=' id="kamikaze_2"', jitter=True)
    return s.text()


def yard():
    s = StageWriter("Turret yard", 12, 10, SEED + 1)
    # The hero starts one cell west of the turret, which faces east at the enemy dummy.
    s.marker("entry_point", 4, 5, angle=0.0)
    s.walls()
    s.put("actors/test/auto-turret.xml", 5, 5, extra=' id="terminal_turret"', angle=0)
    s.put("actors/test/target-50.xml", 9, 5, extra=' id="enemy_dummy"', angle=180)
    return s.text()


def main():
    out = datafolders.output_folder(sys.argv)
    os.makedirs(os.path.join(out, "stages", "test"), exist_ok=True)
    for name, text in (("turret-arena.xml", arena()), ("turret-yard.xml", yard())):
        with open(os.path.join(out, "stages", "test", name), "w", newline="\n") as f:
            f.write(text)
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
