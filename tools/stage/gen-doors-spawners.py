#!/usr/bin/env python3
"""Writes the doors stage (stages/test/doors.xml) and the spawners stage (stages/test/spawners.xml).

    tools/stage/gen-doors-spawners.py [DATA_BASE]      (default: this tree, see datafolders.py)

Both are 24 x 16 cells of 60 with a wall line along y = 480; doors stand in the line turned so that
they slide east into the next piece.

doors.xml: from the west a plain door (x 300), a players-only one (540), a red one needing two
keycards (780), a one-way one (1020), one open at the start (1140), a double door (1260, 1320) and,
in a second line at y 240, a door in a destructible wall and an unlit door between two door frames.
The grunt stands just north of the plain door (it opens for it) and the dummy "player" south of it;
the players-only door never opens for the grunt. The markers "door_marker" (on the plain door) and
"still_marker" (where nothing moves) let a probe find those places on the screen.

spawners.xml: a wall hatch in the wall line spawning grunts with "waypoint" markers to the south, an
invisible generator (held back: the whole stage is in view), a rotating barrier and two walled
corridors, each with a barrier across a dummy: one switched off at the start across a PLAYER_FRIENDS
dummy of 1000 hit points, one across an ENEMIES dummy (friendly to the barrier: no beams).
"""
import os
import sys

import datafolders

WIDTH, HEIGHT = 24, 16


def header(name):
    out = ['<?xml version="1.0" encoding="iso-8859-1"?>', '<root>', '<array id="info">',
           ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
           ' <node id="cells_width" value="%d" />' % WIDTH, ' <node id="cells_height" value="%d" />' % HEIGHT,
           ' <node id="name" value="%s" />' % name, ' <node id="music_track" value="!NONE" />',
           ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', '</array>', '', '<array id="cells">']
    for y in range(HEIGHT):
        for x in range(WIDTH):
            out.append(' <node x="%d" y="%d" bm="ground-tiles/ground-concrete.png" />' % (x, y))
    out += ['</array>', '', '<array id="actors">']
    return out


class Refs:
    def __init__(self):
        self.n = 0

    def next(self):
        self.n += 1
        return self.n


def node(refs, type_, x, y, angle=0, ident=None, keys=''):
    i = ' id="%s"' % ident if ident else ''
    return (' <node%s ref_number="%d" type="%s" x="%d" y="%d" angle_z="%d"%s />'
            % (i, refs.next(), type_, x, y, angle, (' ' + keys) if keys else ''))


def wall_line(refs, y, skip, wall='actors/wall-concrete.xml'):
    return [node(refs, wall, x, y) for x in range(0, WIDTH * 60, 60) if x not in skip]


def doors(base):
    refs = Refs()
    out = header('Doors')
    placed = {300: ('actors/test/door.xml', 'door_plain', ''),
              540: ('actors/test/door.xml', 'door_players', 'key_BOOLEAN_player_required="true"'),
              780: ('actors/test/door-red.xml', 'door_red', 'key_INTEGER_num_keys="2"'),
              1020: ('actors/test/door.xml', 'door_one_way', 'key_BOOLEAN_one_way="true"'),
              1140: ('actors/test/door.xml', 'door_open', 'key_BOOLEAN_start_as_open="true"'),
              1260: ('actors/test/door.xml', 'door_double_a', ''),
              1320: ('actors/test/door.xml', 'door_double_b', '')}
    out += wall_line(refs, 480, placed)
    for x, (type_, ident, keys) in sorted(placed.items()):
        out.append(node(refs, type_, x, 480, 270, ident, keys))
    # The second line: a door in a destructible wall and an unlit door between door frames.
    second = {600: None, 660: None, 900: None, 960: None, 1020: None}
    out += [node(refs, 'actors/wall-concrete.xml', x, 240) for x in range(480, 1140, 60) if x not in second]
    out.append(node(refs, 'actors/test/door.xml', 600, 240, 270, 'door_in_wall'))
    out.append(node(refs, 'actors/test/crate.xml', 660, 240, 0, 'breakable_wall'))
    out.append(node(refs, 'actors/doorframe-concrete.xml', 900, 240, 0, 'frame_a'))
    out.append(node(refs, 'actors/test/door-unlit.xml', 960, 240, 270, 'door_unlit'))
    out.append(node(refs, 'actors/doorframe-concrete.xml', 1020, 240, 0, 'frame_b'))
    out.append(node(refs, 'actors/test/grunt.xml', 310, 420, 90, 'grunt'))
    out.append(node(refs, 'actors/arena-player.xml', 330, 720, 270, 'player'))
    out += ['</array>', '', '<array id="markers">',
            ' <node id="entry_point" ref_number="%d" x="330" y="780" radius="60" />' % refs.next(),
            ' <node id="door_marker" ref_number="%d" x="330" y="480" radius="20" />' % refs.next(),
            ' <node id="still_marker" ref_number="%d" x="1380" y="900" radius="20" />' % refs.next(),
            '</array>', '', '</root>', '']
    write(base, 'doors.xml', out)


def spawners(base):
    refs = Refs()
    out = header('Spawners')
    out += wall_line(refs, 480, {300})
    # The hatch faces south (90 degrees): its spawns step out of the wall line.
    out.append(node(refs, 'actors/wall-hatch.xml', 300, 480, 90, 'hatch'))
    out.append(node(refs, 'actors/test/generator-invisible.xml', 1200, 300, 0, 'hidden_generator'))
    out.append(node(refs, 'actors/test/barrier-rotating.xml', 900, 720, 0, 'rotating_barrier',
                    'key_FLOAT_rotation_speed="1.5"'))
    # Two corridors north of the wall line, walled on both sides, each with a barrier across a dummy.
    for cy, ident, dummy, keys in ((120, 'barrier', 'actors/test/dummy-friend.xml',
                                    'key_BOOLEAN_start_automatically="false"'),
                                   (300, 'barrier_enemy', 'actors/test/training-dummy.xml', '')):
        out += [node(refs, 'actors/wall-concrete.xml', x, cy - 60) for x in range(480, 1020, 60)]
        out += [node(refs, 'actors/wall-concrete.xml', x, cy + 60) for x in range(480, 1020, 60)]
        out.append(node(refs, 'actors/test/barrier.xml', 720, cy, 270, ident, keys))
        out.append(node(refs, dummy, 600, cy, 0, ident + '_dummy'))
    out.append(node(refs, 'actors/arena-player.xml', 180, 900, 0, 'player'))
    out += ['</array>', '', '<array id="markers">',
            ' <node id="entry_point" ref_number="%d" x="180" y="900" radius="60" />' % refs.next()]
    for x, y in ((240, 660), (420, 720), (300, 840)):
        out.append(' <node id="waypoint" ref_number="%d" x="%d" y="%d" radius="30" />' % (refs.next(), x, y))
    out += ['</array>', '', '</root>', '']
    write(base, 'spawners.xml', out)


def write(base, name, lines):
    os.makedirs(os.path.join(base, 'stages', 'test'), exist_ok=True)
    with open(os.path.join(base, 'stages', 'test', name), 'w') as f:
        f.write('\n'.join(lines))


def dummy(base):
    path = os.path.join(base, 'actors', 'test', 'dummy-friend.xml')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- A training dummy on the players\' side. -->\n<root>\n'
                '  <array id="ACTOR">\n'
                '    <node id="PARAMETERS" name="Friendly training dummy" renderer="Model" model="box_rigged" '
                'ai="Dummy" friend_group="PLAYER_FRIENDS" hit_points="1000" mass="80" move_speed="0" />\n'
                '    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="20" '
                'cylinder_min_z="-80" cylinder_max_z="0" />\n  </array>\n</root>\n')


def main():
    base = datafolders.output_folder(sys.argv)
    dummy(base)
    doors(base)
    spawners(base)
    datafolders.place(base, sys.argv)


if __name__ == '__main__':
    main()
