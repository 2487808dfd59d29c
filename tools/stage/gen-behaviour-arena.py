#!/usr/bin/env python3
"""Writes the humanoid test types (actors/test/), the behaviour arena (stages/test/behaviour-arena.xml), the
scenery test types and the walls stage (stages/test/walls.xml).

    tools/stage/gen-behaviour-arena.py [DATA_BASE]      (default: this tree, see datafolders.py)

The arena is 24 x 16 cells of 60: a pit strip, concrete and breakable walls, a closed door, the
player dummy (id "player") with a companion, one soldier of each kind and a walled yard where a
grunt walks a 4-point "patrol_route". Everything is a function of the fixed seed below, so the
files are reproducible: the CTest vqstage_behaviour_arena_regenerates compares bytes.
"""
import os
import random
import sys

import datafolders

SEED = 67
WIDTH, HEIGHT, CELL = 24, 16, 60

SOLDIER_MODEL = """renderer="Humanoid" model_idle="models/soldier/soldier.xml"
          walk_forward_animation="models/soldier/soldier-walk-forward.anim"
          walk_backward_animation="models/soldier/soldier-walk-back.anim"
          walk_left_animation="models/soldier/soldier-walk-left.anim"
          walk_right_animation="models/soldier/soldier-walk-right.anim"
          idle_animation="models/soldier/soldier-idle.anim"
          recoil_animation="models/soldier/soldier-recoil.anim"
          reload_animation="models/soldier/soldier-reload.anim"
          death_animation="models/soldier/soldier-death-1.anim"
          move_animation_playback_speed="0.0199999996" strafe_animation_playback_speed="0.0199999996\""""

# name: (display name, ai, friend group, weapon, extra CUSTOM_DATA)
TYPES = [
    ("grunt", "Grunt", "Humanoid", "ENEMIES", "weapons/rifle.xml", ""),
    ("grunt-knife", "Knife grunt", "Humanoid", "ENEMIES", "weapons/knife.xml", ""),
    ("sniper", "Sniper", "Humanoid", "ENEMIES", "weapons/rifle.xml",
     ' laser_cone_time="1" delay_after_laser_cone="0.5"'),
    ("grenadier", "Grenadier", "Humanoid", "ENEMIES", "weapons/grenade-launcher.xml", ' is_grenadier="1"'),
    ("riot", "Riot grunt", "RiotShieldHumanoid", "ENEMIES", "weapons/pistol.xml", ' has_riot_shield="1"'),
    ("companion-grunt", "Companion grunt", "Humanoid", "PLAYER_FRIENDS", "weapons/rifle.xml", ""),
]


def actor_type(display, ai, group, weapon, extra):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{display}" {SOLDIER_MODEL}
          ai="{ai}" additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES"
          friend_group="{group}" hit_points="100" mass="80" move_speed="120" move_acceleration="600"
          dampening_factor="4" turn_speed="4" aggro_radius="500" friend_avoidance_radius="20"
          weapon="{weapon}" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="18" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" field_of_vision="120" actor_class="organic" melee_damage="10" reaction_time="0.2"
          aiming_time="0.15" wander_radius="300"{extra}
          hit_animation_1="models/soldier/soldier-hit-1.anim"
          death_animation_1="models/soldier/soldier-death-1.anim" death_animation_angle_1="0"
          death_animation_2="models/soldier/soldier-death-2.anim" death_animation_angle_2="3.14159" />
  </array>
</root>
"""


# The scenery behaviours' test types: name -> file text.
def scenery(display, ai, flags, hit_points, model, collider, extra=""):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{display}" renderer="CindervaleModel" model_idle="{model}" ai="{ai}"
          additional_flags="{flags}" friend_group="ENVIRONMENT" hit_points="{hit_points}" mass="0"{extra} />
    <node id="COLLIDER" generation_method="MANUAL" {collider} />
  </array>
</root>
"""


WALL_BOX = 'type="BOX" box_dimensions="60,60,100" box_offset="0,0,0"'
CRATE_EDGES = ('type="EDGE_LIST" edge_list_min_z="-40" edge_list_max_z="0" edge_0="20,-20,20,20" '
               'edge_1="20,20,-20,20" edge_2="-20,20,-20,-20" edge_3="-20,-20,20,-20"')
SCENERY = {
    "spinner": scenery("Test spinner", "RotatingObstacle", "", 1000, "models/walls/wall-tee.model", WALL_BOX),
    "wall-glass": scenery("Test glass wall", "Wall", "STATIC,SOLID,WALL,SEETHROUGH", 60, "box", WALL_BOX,
                          ' tags="WALL"'),
    "wall-ghost": scenery("Test ghost wall", "Nonsolid", "", 1000, "models/walls/wall-straight.model", WALL_BOX,
                          ' tags="WALL"'),
    "crate-loot": scenery("Test loot crate", "CVObstacle", "", 40, "models/props/crate.model", CRATE_EDGES),
    "follower": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Test follower" renderer="CindervaleModel" model_idle="cylinder" ai="Simple"
          friend_group="PLAYER_FRIENDS" hit_points="50" mass="20" move_speed="150" move_acceleration="600"
          dampening_factor="4" friend_avoidance_radius="20" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="15" cylinder_min_z="-60"
          cylinder_max_z="0" />
  </array>
</root>
""",
}


def walls_stage():
    """A concrete wall line across the stage with a glass pane in its middle between a grunt and the player dummy, a lone tile,
    a door frame, the spinner, the loot crate and the ghost wall. Wall pieces stand on cell corner points."""
    rng = random.Random(SEED + 10)
    width, height = 24, 16
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{width}" />', f' <node id="cells_height" value="{height}" />',
             ' <node id="name" value="Walls" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for cy in range(height):
        for cx in range(width):
            lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/ground-asphalt.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = [0]

    def put(type_name, x, y, extra="", angle=None):
        ref[0] += 1
        turn = f' angle_z="{angle}"' if angle is not None else ""
        lines.append(f' <node{extra} ref_number="{ref[0]}" type="{type_name}" x="{x}" y="{y}"{turn} />')

    # Across the whole stage: the grunt finds no way around the pane.
    for cx in range(0, width):
        kind = "actors/test/wall-glass.xml" if cx == 10 else "actors/wall-concrete.xml"
        put(kind, cx * CELL, 8 * CELL, extra=' id="glass"' if cx == 10 else "")
    put("actors/wall-concrete.xml", 3 * CELL, 3 * CELL, extra=' id="lone_tile"')
    put("actors/doorframe-concrete.xml", 20 * CELL, 12 * CELL, extra=' id="door_frame"')
    put("actors/test/spinner.xml", 4 * CELL + CELL // 2, 12 * CELL + CELL // 2, extra=' id="spinner"')
    put("actors/test/crate-loot.xml", 18 * CELL + CELL // 2, 12 * CELL + CELL // 2, extra=' id="loot_crate"')
    put("actors/test/wall-ghost.xml", 16 * CELL, 3 * CELL, extra=' id="ghost_wall"')
    x, y = centre(10, 3)
    put("actors/test/grunt.xml", x + rng.randint(-5, 5), y, extra=' id="grunt"', angle=90)
    x, y = centre(10, 12)
    put("actors/arena-player.xml", x, y, extra=' id="player"', angle=270)
    lines += ["</array>", ""]
    # Markers over the spinner and the lone tile, where the probe checks look.
    lines += ['<array id="markers">',
              f' <node id="spinner_marker" ref_number="{ref[0] + 1}" x="{4 * CELL + CELL // 2}" y="{12 * CELL + CELL // 2}"'
              ' radius="30" />',
              f' <node id="lone_marker" ref_number="{ref[0] + 2}" x="{3 * CELL}" y="{3 * CELL}" radius="20" />',
              "</array>", "", "</root>", ""]
    return "\n".join(lines)


def centre(cx, cy):
    return cx * CELL + CELL // 2, cy * CELL + CELL // 2


def arena():
    rng = random.Random(SEED)
    pits = {(cx, 9) for cx in range(9, 14)}
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Behaviour arena" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for cy in range(HEIGHT):
        for cx in range(WIDTH):
            if (cx, cy) in pits:
                continue
            tile = "ground-concrete" if cx >= 15 and cy <= 6 else "ground-asphalt"
            lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/{tile}.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = [0]

    def put(type_name, cx, cy, extra="", angle=None, jitter=False):
        ref[0] += 1
        x, y = centre(cx, cy)
        if jitter:
            x += rng.randint(-10, 10)
            y += rng.randint(-10, 10)
        turn = f' angle_z="{angle}"' if angle is not None else ""
        lines.append(f' <node{extra} ref_number="{ref[0]}" type="{type_name}" x="{x}" y="{y}"{turn} />')

    # The outer wall.
    for cx in range(WIDTH):
        put("actors/wall-concrete.xml", cx, 0)
        put("actors/wall-concrete.xml", cx, HEIGHT - 1)
    for cy in range(1, HEIGHT - 1):
        put("actors/wall-concrete.xml", 0, cy)
        put("actors/wall-concrete.xml", WIDTH - 1, cy)
    # The yard (cells 15..22 x 1..6): walled on the west and south, one gap to the south-west.
    for cy in range(1, 7):
        put("actors/wall-concrete.xml", 15, cy)
    for cx in range(16, 23):
        if cx != 16:
            put("actors/wall-concrete.xml", cx, 7)
    # A cover wall of concrete with a breakable piece, and a closed door in a short wall.
    for cy in range(3, 7):
        put("actors/wall-concrete.xml", 8, cy)
    put("actors/wall-broken-inner.xml", 8, 7, extra=' id="weak_wall"')
    put("actors/wall-concrete.xml", 4, 4)
    put("actors/door-sliding.xml", 4, 5, extra=' id="closed_door"')
    put("actors/wall-concrete.xml", 4, 6)

    put("actors/arena-player.xml", 3, 13, extra=' id="player"', angle=0)
    put("actors/test/companion-grunt.xml", 4, 13, extra=' id="companion"', angle=0)
    # Each kind stands within its aggro radius (500) of the player's corner, behind the cover wall.
    enemies = [("grunt", 12, 12), ("grunt-knife", 7, 13), ("sniper", 10, 14), ("grenadier", 9, 12),
               ("riot", 8, 14)]
    for name, cx, cy in enemies:
        put(f"actors/test/{name}.xml", cx, cy, extra=f' id="{name}"', angle=180, jitter=True)
    # The patrol grunt stands nearest to route point 2 and walks 2, 3, 0, 1, 2, ...
    route = [centre(17, 2), centre(21, 2), centre(21, 5), centre(17, 5)]
    path = ";".join(f"{x},{y},0" for x, y in route)
    put("actors/test/grunt.xml", 20, 5,
        extra=f' id="patrol_grunt" key_BOOLEAN_patrol="true" key_PATH_patrol_route="{path}"', angle=90)
    lines += ["</array>", "", "</root>", ""]
    return "\n".join(lines)


def main():
    out = datafolders.output_folder(sys.argv)
    os.makedirs(os.path.join(out, "actors", "test"), exist_ok=True)
    os.makedirs(os.path.join(out, "stages", "test"), exist_ok=True)
    for name, display, ai, group, weapon, extra in TYPES:
        with open(os.path.join(out, "actors", "test", name + ".xml"), "w", newline="\n") as f:
            f.write(actor_type(display, ai, group, weapon, extra))
    with open(os.path.join(out, "stages", "test", "behaviour-arena.xml"), "w", newline="\n") as f:
        f.write(arena())
    for name, text in SCENERY.items():
        with open(os.path.join(out, "actors", "test", name + ".xml"), "w", newline="\n") as f:
            f.write(text)
    with open(os.path.join(out, "stages", "test", "walls.xml"), "w", newline="\n") as f:
        f.write(walls_stage())
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
