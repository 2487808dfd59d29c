#!/usr/bin/env python3
"""Writes the humanoid test types (actors/test/) and the behaviour arena (stages/test/behaviour-arena.xml).

    tools/stage/gen-behaviour-arena.py [DATA_BASE]      (default: data/base of this tree)

The arena is 24 x 16 cells of 60: a pit strip, concrete and breakable walls, a closed door, the
player dummy (id "player") with a companion, one soldier of each kind and a walled yard where a
grunt walks a 4-point "patrol_route". Everything is a function of the fixed seed below, so the
files are reproducible: the CTest vqstage_behaviour_arena_regenerates compares bytes.
"""
import os
import random
import sys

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
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "data", "base")
    os.makedirs(os.path.join(out, "actors", "test"), exist_ok=True)
    os.makedirs(os.path.join(out, "stages", "test"), exist_ok=True)
    for name, display, ai, group, weapon, extra in TYPES:
        with open(os.path.join(out, "actors", "test", name + ".xml"), "w", newline="\n") as f:
            f.write(actor_type(display, ai, group, weapon, extra))
    with open(os.path.join(out, "stages", "test", "behaviour-arena.xml"), "w", newline="\n") as f:
        f.write(arena())


if __name__ == "__main__":
    main()
