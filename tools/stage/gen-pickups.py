#!/usr/bin/env python3
"""Writes the pick-ups test stage (stages/test/pickups.xml).

    tools/stage/gen-pickups.py [DATA_BASE]      (default: this tree, see datafolders.py)

The stage is 20 x 12 cells of 60. In the game the hero starts at (100, 100) (the stage has no entry
point), 144 from a credits item ("credits_path"), beyond the 112 within which it would fly to him at
once; walking east (screen right, about (0.96, 0.29) in the world) he passes 60 north of it, so that
it flies to him, and stops beside the hacker box ("hackerbox"), whose stage-object reference links a
relay ("hack_relay"); the relay fires on the box's "hack" (the stage script prints it). The southern row is vqstage's: a walker ("TestCombat")
walk east to an ENEMIES post at (1080, 540), "walker_fire" from (120, 480) into a fire patch on its
line, "walker_gas" from (120, 600) into a gas patch on its line (both step back out of a patch they
feel and wait it out). In between lie
the test collectibles (a red key, the relic "relic-01", credits that vanish after 5 s
("fading_credits") and credits that never do ("permanent") and the machines: a cash machine, an
autodoc, an upgrade station and an unlock box sending green waves ("special_unlock" empty). The
player dummy ("player", vqstage's player; the game does not make it) stands in the south-west corner;
the game's hero ends the mission in "mission_exit" (90 around (150, 300)), which opens after 5 s. The
ground comes from the fixed seed below, so the file is reproducible: the CTest ai_pickups_regenerates
compares bytes.
"""
import os
import random
import sys

import datafolders

SEED = 83
WIDTH, HEIGHT, CELL = 20, 12, 60
REF = "key_STAGE_OBJECT_REFERENCE_"


def main():
    base = datafolders.output_folder(sys.argv)
    rng = random.Random(SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Pick-ups" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="script" value="scripts/stage-scripts/pickups.nut" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            tile = "ground-asphalt" if rng.random() < 0.8 else "ground-concrete"
            lines.append(f' <node x="{x}" y="{y}" bm="ground-tiles/{tile}.png" />')
    lines += ["</array>", "", '<array id="actors">']
    actors = [
        ("player", 1, "actors/test/player-dummy.xml", 60, 690, 'angle_z="0"'),
        # The hero's way east from (100, 100).
        ("credits_path", 2, "actors/test/credits.xml", 207, 196, ""),
        ("hackerbox", 3, "actors/hacker-box.xml", 330, 150, f'{REF}link="4"'),
        ("hack_relay", 4, "actors/test/logic/relay.xml", 320, 300, ""),
        # The collectibles.
        ("red_key", 5, "actors/test/key.xml", 480, 300, ""),
        ("relic", 6, "actors/test/relic.xml", 600, 300, 'key_STRING_collectible_id="relic-01"'),
        ("fading_credits", 7, "actors/test/credits.xml", 720, 300, 'key_FLOAT_force_lifetime="5"'),
        ("permanent_credits", 8, "actors/test/credits.xml", 840, 300,
         'key_FLOAT_force_lifetime="2" key_BOOLEAN_permanent="false"'),
        # The machines.
        ("atm", 9, "actors/test/atm.xml", 600, 120, ""),
        ("autodoc", 10, "actors/test/autodoc.xml", 780, 120, ""),
        ("upgrade_station", 11, "actors/test/upgrade-station.xml", 960, 120, ""),
        ("unlock_box", 12, "actors/test/unlock-box.xml", 1080, 300, 'key_STRING_special_unlock=""'),
        # The walkers, each with a patch on its line to the post.
        ("walker_fire", 13, "actors/test/walker.xml", 120, 480, 'angle_z="0"'),
        ("fire_patch", 14, "actors/fire.xml", 420, 499, ""),
        ("walker_gas", 15, "actors/test/walker.xml", 120, 600, 'angle_z="0"'),
        ("gas_patch", 16, "actors/gas.xml", 300, 589, ""),
        ("post", 17, "actors/test/post.xml", 1080, 540, 'angle_z="180"'),
    ]
    for ident, number, kind, x, y, keys in actors:
        extra = f" {keys}" if keys else ""
        lines.append(f' <node id="{ident}" ref_number="{number}" type="{kind}" x="{x}" y="{y}"{extra} />')
    # The game's way out: the stage has no goals, so its exits open after 5 s.
    lines += ["</array>", "", '<array id="markers">',
              ' <node id="mission_exit" ref_number="30" x="150" y="300" radius="90" />', "</array>", "", "</root>", ""]
    path = os.path.join(base, "stages", "test", "pickups.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write("\n".join(lines))
    datafolders.place(base, sys.argv)


if __name__ == "__main__":
    main()
