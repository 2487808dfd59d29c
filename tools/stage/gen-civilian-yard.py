#!/usr/bin/env python3
"""Writes the civilian yard (stages/test/civilian-yard.xml).

    tools/stage/gen-civilian-yard.py [DATA_BASE]      (default: this tree, see datafolders.py)

The yard is 24 x 16 cells of 60, walled around. The players' police car stands by "entry_point" on the west side
with a hostage 60 from it ("can_be_rescued", its "rescue_exit" the marker "east_gate" on the east
side); "civ_exit" lies in the south-east corner and "mission_exit" at the entry. A bystander walks a
patrol route, another cowers in the north near the player dummy ("player"), at which a
"TestCombat" shooter fires (the rules make the shots at a player a noise there). In the north-east an observer is linked to a story player (the rescue briefing, "SAMPLE_BRIEFING", a shipped sequence)
and a sound source. The ground and the patrol route come from the fixed seed below, so the file is
reproducible: the CTest ai_civilian_yard_regenerates compares bytes. The marker "car_doors" at the
car's middle lets a probe find the doors on the screen.
"""
import os
import random
import sys

import datafolders

SEED = 76
WIDTH, HEIGHT, CELL = 24, 16, 60


def main():
    base = datafolders.output_folder(sys.argv)
    rng = random.Random(SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Civilian yard" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.70" g="0.70" b="0.70" />', "</array>", "", '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            tile = "ground-asphalt" if rng.random() < 0.7 else "ground-concrete"
            lines.append(f' <node x="{x}" y="{y}" bm="ground-tiles/{tile}.png" />')
    lines += ["</array>", "", '<array id="markers">',
              ' <node id="entry_point" ref_number="1" x="180" y="480" radius="100" />',
              ' <node id="mission_exit" ref_number="2" x="180" y="480" radius="150" />',
              ' <node id="east_gate" ref_number="3" x="1320" y="480" radius="60" />',
              ' <node id="civ_exit" ref_number="4" x="1320" y="840" radius="60" />',
              ' <node id="car_doors" ref_number="7" x="300" y="480" radius="30" />',
              "</array>", "", '<array id="sound_sources">',
              ' <node id="chime" ref_number="5" x="1200" y="180" radius="200" sound="sfx/counter_done_record" '
              'looping="0" volume="1.0" trigger_on_enter_radius="false" />',
              "</array>", "", '<array id="lights">',
              ' <node type="POINT" x="720" y="480" z="-400" ref_number="6" radius="1200.00" />',
              "</array>", "", '<array id="actors">']
    route = []
    for i in range(4):
        route.append(f"{rng.randrange(840, 1260, 30)},{rng.randrange(600, 840, 30)},0")
    actors = [
        ('police_car', 10, "actors/test/police-car.xml", 300, 480, 0, ""),
        ('hostage', 11, "actors/test/civilian.xml", 300, 540, 90,
         'key_BOOLEAN_can_be_rescued="true" key_STAGE_OBJECT_REFERENCE_rescue_exit="3"'),
        ('walker', 12, "actors/test/civilian.xml", 900, 720, 0,
         f'key_BOOLEAN_patrol="true" key_PATH_patrol_route="{";".join(route)}"'),
        ('cowering', 13, "actors/test/civilian.xml", 720, 240, 180, ""),
        ('shooter', 14, "actors/test/shooter.xml", 480, 120, 90, ""),
        ('player', 15, "actors/test/yard-player.xml", 600, 420, 0, ""),
        ('story', 16, "actors/test/story-player.xml", 1260, 120, 0, 'key_STRING_story_sequence="SAMPLE_BRIEFING"'),
        ('observer', 17, "actors/test/observer.xml", 1200, 240, 0,
         'key_STAGE_OBJECT_REFERENCE_link="16" key_STAGE_OBJECT_REFERENCE_chime="5"'),
    ]
    # A concrete wall around the yard.
    ref = 100
    for x in range(WIDTH):
        for y in (0, HEIGHT - 1):
            lines.append(f' <node ref_number="{ref}" type="actors/wall-concrete.xml" x="{x * CELL + CELL // 2}" y="{y * CELL + CELL // 2}" />')
            ref += 1
    for y in range(1, HEIGHT - 1):
        for x in (0, WIDTH - 1):
            lines.append(f' <node ref_number="{ref}" type="actors/wall-concrete.xml" x="{x * CELL + CELL // 2}" y="{y * CELL + CELL // 2}" />')
            ref += 1
    for ident, ref, kind, x, y, angle, keys in actors:
        extra = f" {keys}" if keys else ""
        lines.append(f' <node id="{ident}" ref_number="{ref}" type="{kind}" x="{x}" y="{y}" angle_z="{angle}"{extra} />')
    lines += ["</array>", "", "</root>", ""]
    path = os.path.join(base, "stages", "test", "civilian-yard.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write("\n".join(lines))
    datafolders.place(base, sys.argv)


if __name__ == "__main__":
    main()
