#!/usr/bin/env python3
"""Writes the tutorial's training yard (stages/mission-tutorial.xml).

    tools/stage/gen-tutorial-yard.py [DATA_BASE]      (default: this tree, see datafolders.py)

The yard is 20 x 12 cells of 60, walled around with the concrete tileset's pieces. The hero comes in
at "entry_point" in the west; three training dummies stand in the middle to shoot and strike, a
container in the south to open. A wall with a gate splits off the east lane, where "mission_exit"
lies far from the entry: the mission's steps (kvorn/mission-steps.xml) open it when the last is
done, and the hero has to walk there. Lights over the entry, the dummies and the exit; painted
words on the ground. Nothing here is random: the CTest stage_tutorial_yard_regenerates compares
bytes.
"""
import os
import sys

import datafolders

WIDTH, HEIGHT, CELL = 20, 12, 60
GATE_COLUMN = 15          # the wall between the yard and the exit lane
GATE_ROWS = range(4, 8)   # the gate in it
ENTRY = (150, 360)
EXIT = (1080, 360)


def centre(x, y):
    return x * CELL + CELL // 2, y * CELL + CELL // 2


def main():
    base = datafolders.output_folder(sys.argv)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="ambient_light" r="0.45" g="0.45" b="0.50" />',
             ' <node id="name" value="Tutorial" />', "</array>", "", '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if x > GATE_COLUMN:
                # The exit lane: solid plates (the see-through grate left it looking floorless).
                tile = "ground-metal"
            elif 2 <= y <= 9 and 8 <= x <= 13:
                tile = "ground-asphalt"
            else:
                tile = "ground-concrete"
            angle = 90 * ((x * 7 + y * 3) % 4)
            lines.append(f' <node x="{x}" y="{y}" bm="ground-tiles/{tile}.png" a="{angle}" />')
    lines += ["</array>", "", '<array id="markers">',
              f' <node id="entry_point" ref_number="1" x="{ENTRY[0]}" y="{ENTRY[1]}" radius="60" />',
              f' <node id="mission_exit" ref_number="2" x="{EXIT[0]}" y="{EXIT[1]}" radius="90" />',
              "</array>", "", '<array id="lights">',
              f' <node type="POINT" x="{ENTRY[0]}" y="{ENTRY[1]}" z="-250" ref_number="3" radius="400.00" intensity="0.50" />',
              ' <node type="POINT" x="660" y="360" z="-300" ref_number="4" radius="500.00" intensity="0.50" '
              'color_r="1.00" color_g="0.90" color_b="0.75" />',
              f' <node type="POINT" x="{EXIT[0]}" y="{EXIT[1]}" z="-250" ref_number="5" radius="400.00" '
              'intensity="0.60" color_r="0.60" color_g="1.00" color_b="0.60" />',
              "</array>", "", '<array id="ground_decals">',
              ' <node x="420" y="150" a="0.00" s="2.00" fnt="fonts/large.mft" text="TRAINING YARD" color_r="0.95" '
              'color_g="0.80" color_b="0.20" color_a="0.80" />',
              f' <node x="{EXIT[0]}" y="{EXIT[1] - 120}" a="0.00" s="2.00" fnt="fonts/large.mft" text="EXIT" '
              'color_r="0.30" color_g="0.95" color_b="0.30" color_a="0.80" />',
              "</array>", "", '<array id="actors">']
    ref = 100
    walls = []
    for x in range(WIDTH):
        walls += [(x, 0), (x, HEIGHT - 1)]
    for y in range(1, HEIGHT - 1):
        walls += [(0, y), (WIDTH - 1, y)]
    for y in range(1, HEIGHT - 1):
        if y not in GATE_ROWS:
            walls.append((GATE_COLUMN, y))
    for x, y in walls:
        px, py = centre(x, y)
        lines.append(f' <node ref_number="{ref}" type="actors/wall-concrete.xml" x="{px}" y="{py}" />')
        ref += 1
    actors = [
        ("dummy_1", "actors/dummy.xml", 660, 240, 180),
        ("dummy_2", "actors/dummy.xml", 660, 360, 180),
        ("dummy_3", "actors/dummy.xml", 660, 480, 180),
        ("training_crate", "actors/hacker-box.xml", 390, 570, 0),
    ]
    for ident, kind, x, y, angle in actors:
        lines.append(f' <node id="{ident}" ref_number="{ref}" type="{kind}" x="{x}" y="{y}" angle_z="{angle}" />')
        ref += 1
    lines += ["</array>", "", "</root>", ""]
    path = os.path.join(base, "stages", "mission-tutorial.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write("\n".join(lines))
    datafolders.place(base, sys.argv)


if __name__ == "__main__":
    main()
