#!/usr/bin/env python3
"""Writes the traffic, birds and props stage (stages/test/props.xml), its actor types and the birds'
take-off sound (sfx/bird-taking-off.wav).

    tools/stage/gen-props.py [DATA_BASE]      (default: this tree, see datafolders.py)

The stage is 24 x 16 cells of 60. A lane of planes ("actors/spinner-plane.xml", four prespawned) runs
east from (60, 120) at z -100 and a lane of flat bitmap traffic ("fxs/shadow.png") from (60, 900);
six birds stand two cells apart in a row from (600, 480); the training dummy, a display case, the
round and the square table (with bottles), a hologram and a walker stand about. The markers
"lane_mid" (on the lane) and "quiet" (where nothing moves) let a probe find those places on the
screen. The take-off sound is
a flutter of noise from the fixed seed below, so every file is reproducible: the CTest
ai_props_regenerates compares bytes.
"""
import math
import os
import random
import struct
import sys
import wave

import datafolders

SEED = 82
WIDTH, HEIGHT = 24, 16


def actor(base, path, comment, params, collider=None):
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<!-- %s -->\n<root>\n  <array id="ACTOR">\n'
            '    <node id="PARAMETERS" %s />\n' % (comment, params))
    if collider:
        text += '    <node id="COLLIDER" generation_method="MANUAL" %s />\n' % collider
    text += '  </array>\n</root>\n'
    full = os.path.join(base, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        f.write(text)


def actors(base):
    box = ('type="EDGE_LIST" edge_list_min_z="-40" edge_list_max_z="0" edge_0="20,-20,20,20" '
           'edge_1="20,20,-20,20" edge_2="-20,20,-20,-20" edge_3="-20,-20,20,-20"')
    crate = 'renderer="CindervaleModel" model_idle="models/props/crate.model"'
    actor(base, 'actors/spinner-plane.xml',
          'Background traffic: a plane that flies its lane and destroys itself at its end.',
          'name="Spinner plane" renderer="CindervaleModel" ai="AirShip" friend_group="ENVIRONMENT" hit_points="10" '
          'mass="0" dampening_factor="0" model_idle="models/props/spinner-plane.model"')
    actor(base, 'actors/table-round.xml', 'A round table; bottles keep 15 from its edges.',
          'name="Round table" renderer="CindervaleModel" ai="Table" friend_group="ENVIRONMENT" hit_points="100" '
          'mass="0" model_idle="models/props/table-round.model"', box)
    for colour in ['blue', 'brown', 'green', 'purple', 'red']:
        actor(base, 'actors/bottle-%s.xml' % colour, 'A bottle a table puts on itself.',
              'name="Bottle (%s)" renderer="Default" ai="Obstacle" friend_group="ENVIRONMENT" hit_points="5" '
              'mass="0"' % colour)
    actor(base, 'actors/can-explodz.xml', 'A can a table puts on itself.',
          'name="Can" renderer="Default" ai="Obstacle" friend_group="ENVIRONMENT" hit_points="5" mass="0"')
    actor(base, 'actors/test/traffic-spawner.xml', 'A lane of planes.',
          'name="Traffic spawner" renderer="Default" ai="TrafficSpawner" friend_group="ENVIRONMENT" hit_points="1"')
    actor(base, 'actors/test/traffic-bitmap.xml', 'A lane of flat bitmap traffic.',
          'name="Bitmap traffic spawner" renderer="Default" ai="TrafficSpawner" friend_group="ENVIRONMENT" '
          'hit_points="1"')
    actor(base, 'actors/test/bird.xml', 'A bird: two idle clips and a flight clip.',
          'name="Bird" renderer="Bird" model_idle="models/soldier/soldier.xml" ai="Bird" friend_group="ENVIRONMENT" '
          'hit_points="1" mass="1" scale="0.2" idle_animation="models/soldier/soldier-idle.anim" '
          'idle_animations="models/soldier/soldier-idle.anim,models/soldier/soldier-recoil.anim" '
          'walk_forward_animation="models/soldier/soldier-walk-back.anim" idle_animation_playback_speed="1" '
          'move_animation_playback_speed="1"',
          'type="CYLINDER" cylinder_radius="8" cylinder_min_z="-10" cylinder_max_z="0"')
    actor(base, 'actors/test/training-dummy.xml',
          'A training dummy that reports damage per second while show_fps is on.',
          'name="Training dummy" renderer="Model" model="box_rigged" ai="Dummy" friend_group="ENEMIES" '
          'hit_points="1000" mass="80" move_speed="0"',
          'type="CYLINDER" cylinder_radius="20" cylinder_min_z="-80" cylinder_max_z="0"')
    actor(base, 'actors/test/display-case.xml', 'A display case.',
          'name="Display case" %s ai="DisplayCase" friend_group="ENVIRONMENT" hit_points="100" mass="0"' % crate,
          box)
    actor(base, 'actors/test/hologram.xml', 'A spinning hologram.',
          'name="Hologram" %s ai="Hologram" friend_group="ENVIRONMENT" hit_points="1" mass="0"' % crate)
    actor(base, 'actors/test/table-square.xml', 'A square table; bottles keep 5 from its edges.',
          'name="Square table" %s ai="Table" friend_group="ENVIRONMENT" hit_points="100" mass="0"' % crate, box)


def sound(base):
    rng = random.Random(SEED)
    rate = 22050
    frames = []
    for i in range(int(rate * 0.4)):
        envelope = (0.5 + 0.5 * math.sin(2 * math.pi * 18 * i / rate)) * max(0.0, 1 - i / (rate * 0.4))
        frames.append(int(12000 * envelope * (rng.random() * 2 - 1)))
    os.makedirs(os.path.join(base, 'sfx'), exist_ok=True)
    w = wave.open(os.path.join(base, 'sfx', 'bird-taking-off.wav'), 'wb')
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(b''.join(struct.pack('<h', f) for f in frames))
    w.close()


def stage(base):
    out = ['<?xml version="1.0" encoding="iso-8859-1"?>',
           '<!-- Traffic, birds and props: a lane of planes at z -100, a lane of flat bitmap traffic, six birds two',
           '     cells apart in a row, the training dummy, two tables with bottles, a display case, a hologram and a',
           '     walker. -->', '<root>', '<array id="info">',
           ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
           ' <node id="cells_width" value="%d" />' % WIDTH, ' <node id="cells_height" value="%d" />' % HEIGHT,
           ' <node id="name" value="Props" />', ' <node id="music_track" value="!NONE" />',
           ' <node id="ambient_light" r="0.70" g="0.70" b="0.70" />', '</array>', '', '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            ground = 'concrete' if (x * 7 + y * 3) % 5 == 0 else 'asphalt'
            out.append(' <node x="%d" y="%d" bm="ground-tiles/ground-%s.png" />' % (x, y, ground))
    out += ['</array>', '', '<array id="markers">',
            ' <node id="entry_point" ref_number="1" x="180" y="480" radius="100" />',
            ' <node id="lane_mid" ref_number="3" x="200" y="120" z="-100" radius="30" />',
            ' <node id="quiet" ref_number="4" x="1320" y="660" radius="30" />', '</array>', '',
            '<array id="lights">', ' <node type="POINT" x="720" y="480" z="-400" ref_number="2" radius="1200.00" />',
            '</array>', '', '<array id="actors">',
            ' <node id="lane" ref_number="10" type="actors/test/traffic-spawner.xml" x="60" y="120" z="-100" '
            'angle_z="0" key_INTEGER_num_prespawns="4" />',
            ' <node id="flat_lane" ref_number="11" type="actors/test/traffic-bitmap.xml" x="60" y="900" z="-100" '
            'angle_z="0" key_STRING_bitmap_to_spawn="fxs/shadow.png" />']
    for i in range(6):
        out.append(' <node id="bird_%d" ref_number="%d" type="actors/test/bird.xml" x="%d" y="480" angle_z="0" />'
                   % (i + 1, 20 + i, 600 + 120 * i))
    out += [' <node id="dummy" ref_number="30" type="actors/test/training-dummy.xml" x="300" y="300" angle_z="0" />',
            ' <node id="round_table" ref_number="31" type="actors/table-round.xml" x="300" y="660" angle_z="0" '
            'key_BOOLEAN_has_bottles="true" />',
            ' <node id="square_table" ref_number="32" type="actors/test/table-square.xml" x="420" y="660" '
            'angle_z="0" key_BOOLEAN_has_bottles="true" key_INTEGER_max_bottles="4" />',
            ' <node id="case" ref_number="33" type="actors/test/display-case.xml" x="180" y="300" angle_z="0" '
            'key_STRING_sheet_position="0,0" />',
            ' <node id="hologram" ref_number="34" type="actors/test/hologram.xml" x="900" y="240" angle_z="0" />',
            ' <node id="walker" ref_number="35" type="actors/test/civilian.xml" x="900" y="720" angle_z="0" />',
            '</array>', '', '</root>', '']
    os.makedirs(os.path.join(base, 'stages', 'test'), exist_ok=True)
    with open(os.path.join(base, 'stages', 'test', 'props.xml'), 'w') as f:
        f.write('\n'.join(out))


def main():
    base = datafolders.output_folder(sys.argv)
    actors(base)
    sound(base)
    stage(base)
    datafolders.place(base, sys.argv)


if __name__ == '__main__':
    main()
