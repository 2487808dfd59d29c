#!/usr/bin/env python3
"""Writes the projectile test types (actors/test/), the effects they name (effects/) and the projectile
arena (stages/test/projectile-arena.xml: a "TestCombat" shooter with each test weapon, a 5000-hp player
dummy, crates and targets).

    tools/stage/gen-projectile-types.py [DATA_BASE]      (default: this tree, see datafolders.py)

Each projectile, target and obstacle a test or the projectile arena needs is one entry below; the
CTest ai_behaviour_arena_regenerates runs this script after gen-behaviour-arena.py and compares the
bytes, so the files never drift from the script.
"""
import os
import random
import sys

import datafolders

BULLET_CUSTOM = ('bullet_glow_size="1" bullet_scale="1" bullet_draw_color="#fff4e0" bitmap_trail_color="#ffe8c0c0" '
                 'initial_speed_at_birth="-1" custom_z_velocity="0" avoids_friends="1"')


def projectile(name, ai, custom, radius=4, mass="0.01"):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{name}" renderer="Default" ai="{ai}" additional_flags="PROJECTILE,SOLID"
          friend_group="ENVIRONMENT" hit_points="1" move_speed="1200" mass="{mass}" physics_material="BULLET" />
    <node id="COLLIDER" generation_method="MANUAL" type="SPHERE" sphere_radius="{radius}" />
    <node id="CUSTOM_DATA" {BULLET_CUSTOM}
          {custom} />
  </array>
</root>
"""


def target(name, hit_points):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{name}" renderer="Default" ai="Null" additional_flags="FRIEND_OR_FOE,SOLID"
          friend_group="ENEMIES" hit_points="{hit_points}" mass="80" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="18" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" actor_class="organic" />
  </array>
</root>
"""


CRATE = """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Static crate" renderer="Default" ai="Null" additional_flags="STATIC,SOLID"
          friend_group="ENVIRONMENT" hit_points="100" />
    <node id="COLLIDER" generation_method="MANUAL" type="EDGE_LIST" edge_list_min_z="-40" edge_list_max_z="0"
          edge_0="20,-20,20,20" edge_1="20,20,-20,20" edge_2="-20,20,-20,-20" edge_3="-20,-20,20,-20" />
  </array>
</root>
"""

# file name under actors/test: its text
TYPES = {
    "bullet": projectile("Test bullet", "CVBullet", 'pierce_walls="0" pierce_actors="0" pierce_enemies="0"'),
    "bullet-trail": projectile("Test trail bullet", "CVBullet",
                               'pierce_walls="0" pierce_actors="0" pierce_enemies="0" '
                               'bullet_trail_effect="effects/bullet-trail.xml" bullet_trail_interval="50"'),
    "lead": projectile("Test lead bullet", "CVBullet", 'pierce_walls="1" pierce_actors="0" pierce_enemies="0"'),
    "laser": projectile("Test laser bullet", "CVBullet", 'pierce_walls="0" pierce_actors="0" pierce_enemies="0"'),
    "crate": CRATE,
    "target-50": target("Test target 50", 50),
    "target-500": target("Test target 500", 500),
}

# The rockets and the plasma ball (their speeds and trails are their own).
TYPES.update({
    "rocket": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Test Rocket" renderer="Default" ai="Missile" additional_flags="PROJECTILE,SOLID"
          friend_group="ENVIRONMENT" hit_points="1" move_speed="500" move_acceleration="900" mass="0.5"
          turn_speed="0" physics_material="BULLET" />
    <node id="COLLIDER" generation_method="MANUAL" type="SPHERE" sphere_radius="6" />
    <node id="CUSTOM_DATA" bullet_glow_size="2" bullet_draw_color="#ffd0a0" bitmap_trail_color="#ffa060c0"
          pierce_walls="0" pierce_actors="0" pierce_enemies="0" initial_speed_at_birth="150"
          missile_trail_effect="effects/fire_trail.xml" explosion_damage="40" explosion_range="80" />
  </array>
</root>
""",
    "seeker": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Test Seeker" renderer="Default" ai="HeatSeekingMissile"
          additional_flags="PROJECTILE,SOLID" friend_group="ENVIRONMENT" hit_points="1" move_speed="350"
          move_acceleration="900" mass="0.5" turn_speed="5" friend_avoidance_radius="30"
          physics_material="BULLET" />
    <node id="COLLIDER" generation_method="MANUAL" type="SPHERE" sphere_radius="6" />
    <node id="CUSTOM_DATA" bullet_glow_size="2" bullet_draw_color="#ffd0a0" bitmap_trail_color="#ffa060c0"
          pierce_walls="0" pierce_actors="0" pierce_enemies="0" initial_speed_at_birth="-1"
          reacquire_target="1" reaction_time="0.3" self_destruct_time_in_seconds="2" avoids_friends="1"
          missile_trail_effect="effects/fire_trail.xml" explosion_damage="30" explosion_range="60" />
  </array>
</root>
""",
    "plasma-ball": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Test Plasma Ball" renderer="Default" ai="PlasmaBall"
          additional_flags="PROJECTILE,SOLID" friend_group="ENVIRONMENT" hit_points="1" move_speed="800"
          mass="0.2" physics_material="BULLET" />
    <node id="COLLIDER" generation_method="MANUAL" type="SPHERE" sphere_radius="8" />
    <node id="CUSTOM_DATA" bullet_glow_size="3" bullet_draw_color="#a0c0ff" bitmap_trail_color="#6080ffc0"
          pierce_walls="0" pierce_actors="1" pierce_enemies="1" initial_speed_at_birth="-1" />
  </array>
</root>
""",
})

EFFECTS = {
    "bullet-trail": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="DEFAULT">
    <node class="BITMAP" bitmaps="fxs/glow.png" number_of_particles="1" age_to_die="0.2;0.3" blend_mode="ADDITIVE" move_speed="0;5" move_direction="0,0,-1" gravity_multiplier="0" align_to_camera="true" color_curve="0,1,0.9,0.7;1,0.8,0.5,0.3" alpha_curve="0,0.6;1,0" scale_curve="0,0.4;1,0.2" />
  </array>
</root>
""",
    "explosion-bullet": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="DEFAULT">
    <node class="BITMAP" bitmaps="fxs/glow.png" number_of_particles="6" age_to_die="0.2;0.4" blend_mode="ADDITIVE" move_speed="20;60" move_direction="0,0,-1" gravity_multiplier="0" align_to_camera="true" color_curve="0,1,0.8,0.4;1,0.6,0.2,0" alpha_curve="0,1;1,0" scale_curve="0,0.8;1,1.6" />
  </array>
</root>
""",
}


# The arena's shooters: one "TestCombat" soldier per test weapon.
SHOOTER_WEAPONS = ["rifle", "rifle-trail", "rifle-lead", "rocket-launcher", "seeker-launcher", "plasma-gun",
                   "dart-gun", "bolt-gun", "grenade-gun", "stun-grenade-gun", "flame-grenade-gun", "gas-grenade-gun"]
ARENA_WIDTH, ARENA_HEIGHT, CELL, ARENA_SEED = 24, 16, 60, 68


def shooter(weapon):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Test shooter ({weapon})" renderer="SkinnedModel" model="box_rigged" ai="TestCombat"
          additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" friend_group="ENEMIES"
          hit_points="1500" mass="80" move_speed="60" move_acceleration="600" dampening_factor="4" turn_speed="4"
          aggro_radius="900" friend_avoidance_radius="20" weapon="weapons/test/{weapon}.xml" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="18" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" field_of_vision="120" actor_class="organic" melee_damage="10" />
  </array>
</root>
"""


PLAYER_DUMMY = """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Player dummy (5000 hp)" renderer="SkinnedModel" model="box_rigged" ai="TestTarget"
          additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" friend_group="PLAYERS" hit_points="5000" mass="100000" move_speed="0" dampening_factor="20" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="20" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" actor_class="organic" />
  </array>
</root>
"""


def arena():
    rng = random.Random(ARENA_SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{ARENA_WIDTH}" />', f' <node id="cells_height" value="{ARENA_HEIGHT}" />',
             ' <node id="name" value="Projectile arena" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for cy in range(ARENA_HEIGHT):
        for cx in range(ARENA_WIDTH):
            lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/ground-asphalt.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = [0]

    def put(type_name, cx, cy, extra="", angle=None):
        ref[0] += 1
        x, y = cx * CELL + CELL // 2 + rng.randint(-10, 10), cy * CELL + CELL // 2 + rng.randint(-10, 10)
        turn = f' angle_z="{angle}"' if angle is not None else ""
        lines.append(f' <node{extra} ref_number="{ref[0]}" type="{type_name}" x="{x}" y="{y}"{turn} />')

    for cx in range(ARENA_WIDTH):
        put("actors/wall-concrete.xml", cx, 0)
        put("actors/wall-concrete.xml", cx, ARENA_HEIGHT - 1)
    for cy in range(1, ARENA_HEIGHT - 1):
        put("actors/wall-concrete.xml", 0, cy)
        put("actors/wall-concrete.xml", ARENA_WIDTH - 1, cy)
    put("actors/test/player-dummy.xml", 4, ARENA_HEIGHT // 2, extra=' id="player"', angle=0)
    # Crates and targets between the dummy and the shooters.
    for k in range(6):
        put("actors/test/crate.xml", 8 + rng.randint(0, 3), 2 + 2 * k)
    for k in range(3):
        put("actors/test/target-50.xml", 12, 3 + 4 * k)
    # The shooters in two columns facing west, within aggro range of the dummy.
    for i, weapon in enumerate(SHOOTER_WEAPONS):
        put(f"actors/test/shooter-{weapon}.xml", 15 + 3 * (i % 2), 2 + i, extra=f' id="shooter_{weapon}"', angle=180)
    lines += ["</array>", "", "</root>", ""]
    return "\n".join(lines)


def main():
    out = datafolders.output_folder(sys.argv)
    os.makedirs(os.path.join(out, "actors", "test"), exist_ok=True)
    os.makedirs(os.path.join(out, "effects"), exist_ok=True)
    for name, text in TYPES.items():
        with open(os.path.join(out, "actors", "test", name + ".xml"), "w", newline="\n") as f:
            f.write(text)
    for weapon in SHOOTER_WEAPONS:
        with open(os.path.join(out, "actors", "test", "shooter-" + weapon + ".xml"), "w", newline="\n") as f:
            f.write(shooter(weapon))
    with open(os.path.join(out, "actors", "test", "player-dummy.xml"), "w", newline="\n") as f:
        f.write(PLAYER_DUMMY)
    os.makedirs(os.path.join(out, "stages", "test"), exist_ok=True)
    with open(os.path.join(out, "stages", "test", "projectile-arena.xml"), "w", newline="\n") as f:
        f.write(arena())
    for name, text in EFFECTS.items():
        with open(os.path.join(out, "effects", name + ".xml"), "w", newline="\n") as f:
            f.write(text)
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
