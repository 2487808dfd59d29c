#!/usr/bin/env python3
"""Writes the mines, the shock-arc test types, the area effects' target effects and the hazard arena
(stages/test/hazard-arena.xml).

    tools/stage/gen-hazard-arena.py [DATA_BASE]      (default: this tree, see datafolders.py)

The arena is 24 x 16 cells of 60: four walkers ("TestCombat", PLAYER_FRIENDS) start in the west and
walk east to two ENEMIES posts; a proximity mine lies on the northern walkers' row, a pressure mine
on the southern walkers' way north-east, a shooter mine between the rows, and an ENEMIES gunner with a tesla rifle (one
clip of 8) guards the north-east. Everything is a function of the fixed seed below, so the files are
reproducible: the CTest ai_hazard_arena_regenerates compares bytes.
"""
import os
import random
import sys

import datafolders

SEED = 73
WIDTH, HEIGHT, CELL = 24, 16, 60

BOX = 'renderer="SkinnedModel" model="box_rigged"'
CYLINDER = ('<node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="{r}" '
            'cylinder_min_z="{z}" cylinder_max_z="0" />')


def actor(name, parameters, collider="", custom=""):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<root>", '  <array id="ACTOR">',
             f'    <node id="PARAMETERS" name="{name}" {parameters} />']
    if collider:
        lines.append("    " + collider)
    if custom:
        lines.append(f'    <node id="CUSTOM_DATA" {custom} />')
    lines += ["  </array>", "</root>", ""]
    return "\n".join(lines)


# path under the data folder: its text
FILES = {
    "actors/enemy-mine.xml": actor(
        "Mine", 'renderer="Mine" ai="Mine" friend_group="ENEMIES" hit_points="100" aggro_radius="60" '
        'model_idle="models/props/mine.model"',
        CYLINDER.format(r=12, z=-10),
        # Half a starting hero's health: no single blast kills him.
        'reaction_time="0.2" explosion_damage="50" explosion_range="80" is_mine="1"'),
    "actors/test/pressure-mine.xml": actor(
        "Pressure mine", 'renderer="Mine" model_idle="models/props/crate.xml" ai="Mine" friend_group="ENEMIES" '
        'hit_points="100" aggro_radius="15"',
        CYLINDER.format(r=12, z=-10),
        'reaction_time="0.2" explosion_damage="100" explosion_range="80" is_mine="1"'),
    "actors/test/shooter-mine.xml": actor(
        "Shooter mine", 'renderer="Default" ai="ShooterMine" friend_group="ENEMIES" hit_points="100" '
        'aggro_radius="300"',
        CYLINDER.format(r=20, z=-10),
        'reaction_time="0.2" rise_time="1" spin_time="1" is_mine="1"'),
    "actors/mine-shooter.xml": actor(
        "Mine turret", 'renderer="SkinnedModel" ai="ShooterMineShooter" friend_group="ENEMIES" hit_points="60" '
        'turn_speed="3" weapon="weapons/mine-gun.xml" model_idle="models/shooter-mine/mine-gun.model"',
        CYLINDER.format(r=16, z=-40)),
    "actors/test/walker.xml": actor(
        "Walker", f'{BOX} ai="TestCombat" additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" '
        'friend_group="PLAYER_FRIENDS" hit_points="150" mass="80" move_speed="90" move_acceleration="600" '
        'dampening_factor="4" turn_speed="4" aggro_radius="1500" friend_avoidance_radius="20"',
        CYLINDER.format(r=16, z=-80),
        'field_of_vision="120" actor_class="organic"'),
    "actors/test/post.xml": actor(
        "Post", f'{BOX} ai="TestTarget" additional_flags="FRIEND_OR_FOE,SOLID" friend_group="ENEMIES" '
        'hit_points="100000" mass="1000"',
        CYLINDER.format(r=20, z=-80),
        'actor_class="organic"'),
    "actors/test/tesla-gunner.xml": actor(
        "Tesla gunner", f'{BOX} ai="TestCombat" additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" '
        'friend_group="ENEMIES" hit_points="100000" mass="80" move_speed="0" dampening_factor="20" turn_speed="4" '
        'aggro_radius="900" weapon="weapons/test/tesla-rifle.xml"',
        CYLINDER.format(r=18, z=-80),
        'field_of_vision="360" actor_class="organic"'),
    "actors/test/bullet-tesla.xml": actor(
        "Tesla bullet", 'renderer="Default" ai="CVBullet" additional_flags="PROJECTILE,SOLID" '
        'friend_group="ENVIRONMENT" hit_points="1" move_speed="300" mass="0.01" physics_material="BULLET"',
        '<node id="COLLIDER" generation_method="MANUAL" type="SPHERE" sphere_radius="4" />',
        'bullet_glow_size="1" bullet_scale="1" avoids_friends="1" max_tesla_attack_targets="3" '
        'tesla_attack_radius="140"'),
}

WEAPON = """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="WEAPON">
    <node id="PARAMETERS"
          name="{name}" weapon_class="rifle" type="WEAPON_TYPE_PROJECTILE" damage_type="{kind}"
          projectile_actor="{projectile}" clip_size="{clip}" reload_size="{clip}" reload_time="1.5"
          shot_interval="{interval}" damage="{damage}" projectile_speed="{speed}" projectile_range="{reach}"
          projectile_angle_spread="0" min_accuracy_spread="1" moving_accuracy_spread="2" max_accuracy_spread="4"
          recoil="0.1" unlimited_ammo="{unlimited}" number_of_clips="{clips}"
          snd_fire="sfx/weapons/rifle-fire" snd_reload="sfx/weapons/reload" />
  </array>
</root>
"""

FILES["weapons/test/mine-gun.xml"] = WEAPON.format(
    name="Mine gun", kind="PROJECTILE", projectile="actors/test/bullet.xml", clip=60, interval=0.15, damage=4,
    speed=900, reach=400, unlimited="true", clips=1)
FILES["weapons/test/tesla-rifle.xml"] = WEAPON.format(
    name="Tesla rifle", kind="PROJECTILE_ION", projectile="actors/test/bullet-tesla.xml", clip=8, interval=0.5,
    damage=50, speed=300, reach=600, unlimited="false", clips=0)


def effect(colour, particles, life, speed):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="DEFAULT">
    <node class="BITMAP" bitmaps="fxs/glow.png" number_of_particles="{particles}" age_to_die="{life}" blend_mode="ADDITIVE" move_speed="{speed}" move_direction="0,0,-1" gravity_multiplier="0" align_to_camera="true" color_curve="0,{colour};1,{colour}" alpha_curve="0,0.8;1,0" scale_curve="0,0.3;1,0.6" />
  </array>
</root>
"""


FILES["effects/hurt-target-effect.xml"] = effect("1,0.2,0.2", 1, "0.2;0.3", "10;20")
FILES["effects/heal_target_effect.xml"] = effect("0.2,1,0.3", 1, "0.3;0.4", "20;30")
FILES["effects/slow_down_effect.xml"] = effect("0.5,0.5,0.6", 1, "0.2;0.3", "0;5")
FILES["effects/slown_actor.xml"] = effect("0.4,0.4,0.9", 4, "0.4;0.6", "10;30")
FILES["effects/little-dust.xml"] = effect("0.6,0.55,0.5", 1, "0.4;0.8", "5;15")


def centre(cx, cy):
    return cx * CELL + CELL // 2, cy * CELL + CELL // 2


def arena():
    rng = random.Random(SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Hazard arena" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for cy in range(HEIGHT):
        for cx in range(WIDTH):
            lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/ground-asphalt.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = [0]

    def put(type_name, cx, cy, extra="", angle=None, jitter=0, at=None):
        ref[0] += 1
        x, y = at if at else centre(cx, cy)
        if jitter:
            x += rng.randint(-jitter, jitter)
        turn = f' angle_z="{angle}"' if angle is not None else ""
        lines.append(f' <node{extra} ref_number="{ref[0]}" type="{type_name}" x="{x}" y="{y}"{turn} />')

    for cx in range(WIDTH):
        put("actors/wall-concrete.xml", cx, 0)
        put("actors/wall-concrete.xml", cx, HEIGHT - 1)
    for cy in range(1, HEIGHT - 1):
        put("actors/wall-concrete.xml", 0, cy)
        put("actors/wall-concrete.xml", WIDTH - 1, cy)
    # Two walkers a row, the second a few cells behind the first.
    for row in (5, 10):
        put("actors/test/walker.xml", 2, row, extra=f' id="walker_{row}_a"', angle=0)
        put("actors/test/walker.xml", 1, row, extra=f' id="walker_{row}_b"', angle=0, jitter=6)
    put("actors/test/post.xml", 20, 5, extra=' id="post_north"', angle=180)
    put("actors/test/post.xml", 20, 10, extra=' id="post_south"', angle=180)
    put("actors/enemy-mine.xml", 9, 5, extra=' id="proximity_mine"')
    # Every walker makes for the northern post; the southern pair cross the pressure mine on the way.
    put("actors/test/pressure-mine.xml", 0, 0, extra=' id="pressure_mine"', at=(400, 425))
    put("actors/test/shooter-mine.xml", 14, 7, extra=' id="shooter_mine"', angle=rng.choice([0, 90]))
    put("actors/test/tesla-gunner.xml", 21, 1, extra=' id="tesla_gunner"', angle=180)
    lines += ["</array>", "", "</root>", ""]
    return "\n".join(lines)


def main():
    out = datafolders.output_folder(sys.argv)
    FILES["stages/test/hazard-arena.xml"] = arena()
    for name, text in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(out, name)), exist_ok=True)
        with open(os.path.join(out, name), "w", newline="\n") as f:
            f.write(text)
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
