#!/usr/bin/env python3
"""Writes the logic devices' test stage (stages/test/logic.xml).

    tools/stage/gen-logic-stage.py [DATA_BASE]      (default: this tree, see datafolders.py)

The stage is 40 x 30 cells of 60. Timer A (1 s, automatic) signals the stopwatch and the relay
(which needs two different senders); timer B (4 s, automatic) signals the stopwatch, which so measures
3 s (target 10) and signals the relay and explosive 1. The relay signals the remover, which deletes a
concrete wall and a light. Explosive 1 chains to explosive 2, beside which stand three dummies that a
watchdog watches ("watched_1..3"); once they are dead the watchdog starts a sound source. An area
killer starts switched off ("active" false). The player dummy ("player") stands in the south-east,
over 900 from every device. The ground comes from the fixed seed below, so the file is reproducible:
the CTest ai_logic_stage_regenerates compares bytes. It also writes stages/test/logic-self-link.xml
(devices linked to themselves, see write_self_links).
"""
import os
import random
import sys

import datafolders

SEED = 78
WIDTH, HEIGHT, CELL = 40, 30, 60
T = "actors/test/logic/"


def main():
    base = datafolders.output_folder(sys.argv)
    rng = random.Random(SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Logic devices" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.70" g="0.70" b="0.70" />', "</array>", "", '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            tile = "ground-asphalt" if rng.random() < 0.7 else "ground-concrete"
            lines.append(f' <node x="{x}" y="{y}" bm="ground-tiles/{tile}.png" />')
    lines += ["</array>", "", '<array id="sound_sources">',
              ' <node id="alarm" ref_number="31" x="900" y="600" radius="200" sound="sfx/counter_done_record" '
              'looping="0" volume="1.0" trigger_on_enter_radius="false" />',
              "</array>", "", '<array id="lights">',
              ' <node id="lamp" type="POINT" x="480" y="240" z="-400" ref_number="30" radius="600.00" />',
              "</array>", "", '<array id="actors">']
    ref = "key_STAGE_OBJECT_REFERENCE_"
    actors = [
        ("timer_a", 10, T + "timer.xml", 120, 120,
         f'key_FLOAT_countdown_timer="1" key_BOOLEAN_start_automatically="true" {ref}stopwatch="12" {ref}relay="13"'),
        ("timer_b", 11, T + "timer.xml", 120, 240,
         f'key_FLOAT_countdown_timer="4" key_BOOLEAN_start_automatically="true" {ref}stopwatch="12"'),
        ("stopwatch", 12, T + "stopwatch.xml", 240, 120,
         f'key_FLOAT_target_time="10" {ref}relay="13" {ref}explosive="14"'),
        ("relay", 13, T + "relay.xml", 360, 120, f'key_INTEGER_num_unique_signals_required="2" {ref}remover="15"'),
        ("explosive_1", 14, T + "explosive.xml", 300, 480, f'{ref}next="16"'),
        ("remover", 15, T + "remover.xml", 480, 120, f'{ref}wall="20" {ref}lamp="30"'),
        ("explosive_2", 16, T + "explosive.xml", 600, 720, ""),
        ("dummy_1", 17, "actors/dummy.xml", 680, 720, ""),
        ("dummy_2", 18, "actors/dummy.xml", 520, 720, ""),
        ("dummy_3", 19, "actors/dummy.xml", 600, 800, ""),
        ("wall", 20, "actors/wall-concrete.xml", 480, 300, ""),
        ("watchdog", 21, T + "watchdog.xml", 900, 480,
         f'{ref}watched_1="17" {ref}watched_2="18" {ref}watched_3="19" {ref}alarm="31"'),
        ("area_killer", 22, T + "area-killer.xml", 900, 120, 'key_BOOLEAN_active="false"'),
        ("player", 23, "actors/test/player-dummy.xml", 2100, 1500, ""),
    ]
    for ident, number, kind, x, y, keys in actors:
        extra = f" {keys}" if keys else ""
        lines.append(f' <node id="{ident}" ref_number="{number}" type="{kind}" x="{x}" y="{y}"{extra} />')
    lines += ["</array>", "", "</root>", ""]
    path = os.path.join(base, "stages", "test", "logic.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write("\n".join(lines))
    write_self_links(base)
    datafolders.place(base, sys.argv)


def write_self_links(base):
    """stages/test/logic-self-link.xml: 20 x 12 cells of plain asphalt. A charge ("charge") and a relay
    ("relay") are each linked to themselves; the relay is linked to a second charge ("next") as well,
    so that its firing shows in the trace. The three stand 600 apart. Below them two relays
    ("relay_a", "relay_b") are linked to each other, and a spawn vent ("vent") would spawn spawn vents:
    the cycles a hostile stage can make, which the devices break with a report each."""
    width, height = 20, 12
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{width}" />', f' <node id="cells_height" value="{height}" />',
             ' <node id="name" value="Logic devices linked to themselves" />',
             ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.70" g="0.70" b="0.70" />', "</array>", "", '<array id="cells">']
    for y in range(height):
        for x in range(width):
            lines.append(f' <node x="{x}" y="{y}" bm="ground-tiles/ground-asphalt.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = "key_STAGE_OBJECT_REFERENCE_"
    actors = [
        ("charge", 10, T + "explosive.xml", 120, 360, f'{ref}self="10"'),
        ("relay", 11, T + "relay.xml", 600, 360, f'{ref}self="11" {ref}next="12"'),
        ("next", 12, T + "explosive.xml", 1080, 360, ""),
        ("relay_a", 13, T + "relay.xml", 600, 600, f'{ref}other="14"'),
        ("relay_b", 14, T + "relay.xml", 1080, 600, f'{ref}other="13"'),
        ("vent", 15, "actors/spawn-vent.xml", 120, 600, 'key_STRING_actor_to_spawn="actors/spawn-vent.xml" key_FLOAT_spawn_interval="1"'),
    ]
    for ident, number, kind, x, y, keys in actors:
        extra = f" {keys}" if keys else ""
        lines.append(f' <node id="{ident}" ref_number="{number}" type="{kind}" x="{x}" y="{y}"{extra} />')
    lines += ["</array>", "", "</root>", ""]
    path = os.path.join(base, "stages", "test", "logic-self-link.xml")
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
