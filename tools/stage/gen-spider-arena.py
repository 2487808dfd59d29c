#!/usr/bin/env python3
"""Writes the spider test types (actors/test/), their weapons and the spider arena
(stages/test/spider-arena.xml).

    tools/stage/gen-spider-arena.py [DATA_BASE]      (default: this tree, see datafolders.py)

The arena is 20 x 12 cells of 60 inside a concrete wall: the player dummy (id "player") on the west
with six mini spiders in front of it, two spideroids in the middle, and the Spiderbot boss (600 hit
points, with a death-blow sound) on the east, fought by four "TestCombat" gunners of the players'
side whose slow guns let it live through both of its frenzies. Everything is a function of the
fixed seed below; the CTest ai_spider_arena_regenerates compares the bytes.
"""
import os
import random
import sys

import datafolders

SEED = 74
WIDTH, HEIGHT, CELL = 20, 12, 60

SPIDER_MODEL = ('renderer="Spider" model_idle="models/turret/turret.xml" '
                'walk_forward_animation="models/turret/turret-deploy.anim" '
                'idle_animation="models/turret/turret-deploy.anim" death_animation="models/turret/turret-death.anim"')


def spider_type(name, ai, hp, speed, scale, weapon, extra_parameters="", custom=""):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{name}" {SPIDER_MODEL}
          ai="{ai}" additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" friend_group="ENEMIES"
          hit_points="{hp}" mass="20" move_speed="{speed}" move_acceleration="900" dampening_factor="6"
          turn_speed="6" aggro_radius="400" friend_avoidance_radius="10" scale="{scale}"
          weapon="{weapon}"{extra_parameters} />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="16" cylinder_min_z="-30"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" field_of_vision="120" actor_class="robotic" reaction_time="0.2" wander_radius="300"{custom} />
  </array>
</root>
"""


def bot_type(name, hp, blow):
    sound = ' sound_blow="sfx/spiderbot-blow"' if blow else ""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="{name}" {SPIDER_MODEL}
          ai="Spiderbot" additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" friend_group="ENEMIES"
          hit_points="{hp}" mass="400" move_speed="70" move_acceleration="400" dampening_factor="6" turn_speed="2"
          aggro_radius="500" friend_avoidance_radius="20" scale="1" weapon="weapons/test/rifle.xml" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="40" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" field_of_vision="120" actor_class="robotic" reaction_time="0.2" wander_radius="300"
          explosion_damage="200" explosion_range="250" weapon_1="weapons/test/rifle.xml"
          weapon_2="weapons/test/rifle-trail.xml" weapon_3="weapons/heavy-rocket-launcher.xml"{sound} />
  </array>
</root>
"""


GUNNER = """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="ACTOR">
    <node id="PARAMETERS" name="Spider arena gunner" renderer="SkinnedModel" model="box_rigged" ai="TestCombat"
          additional_flags="FRIEND_OR_FOE,SOLID,COLLIDE_AGAINST_STATIC_EDGES" friend_group="PLAYER_FRIENDS"
          hit_points="2000" mass="80" move_speed="90" move_acceleration="600" dampening_factor="6" turn_speed="4"
          aggro_radius="450" friend_avoidance_radius="20" weapon="weapons/test/spider-arena-gun.xml" />
    <node id="COLLIDER" generation_method="MANUAL" type="CYLINDER" cylinder_radius="18" cylinder_min_z="-80"
          cylinder_max_z="0" />
    <node id="CUSTOM_DATA" field_of_vision="120" actor_class="organic" reaction_time="0.2" />
  </array>
</root>
"""

WEAPONS = {
    "weapons/test/spider-bite.xml": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="WEAPON">
    <node id="PARAMETERS"
          name="Spider Bite" weapon_class="melee" type="WEAPON_TYPE_MELEE" damage_type="MELEE" projectiles_per_shot="0"
          shot_interval="0.3" clip_size="1" reload_size="1" ammo_cost_per_shot="0" damage="8" />
  </array>
</root>
""",
    "weapons/test/spider-arena-gun.xml": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="WEAPON">
    <node id="PARAMETERS"
          name="Spider Arena Gun" weapon_class="rifle" type="WEAPON_TYPE_PROJECTILE" damage_type="PROJECTILE"
          projectile_actor="actors/test/bullet.xml" clip_size="100" reload_size="100" reload_time="1"
          shot_interval="0.5" damage="4" projectile_speed="1200" projectile_range="700" projectile_angle_spread="0"
          min_accuracy_spread="1" moving_accuracy_spread="2" max_accuracy_spread="3" recoil="0" />
  </array>
</root>
""",
    "weapons/heavy-rocket-launcher.xml": """<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="WEAPON">
    <node id="PARAMETERS" bm_icon="kvorn/weapon-icons/heavy-rocket-launcher.png"
          name="Heavy Rocket Launcher" weapon_class="launcher" type="WEAPON_TYPE_MISSILE" damage_type="EXPLOSION"
          projectile_actor="actors/projectile-rocket.xml" clip_size="6" reload_size="6" reload_time="2.5"
          shot_interval="0.6" damage="40" projectile_speed="450" projectile_range="900"
          min_accuracy_spread="1" moving_accuracy_spread="2" max_accuracy_spread="6" recoil="0.2" />
  </array>
</root>
""",
}


def centre(cx, cy):
    return cx * CELL + CELL // 2, cy * CELL + CELL // 2


def arena():
    rng = random.Random(SEED)
    lines = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", '<array id="info">',
             ' <node id="creator_program" value="kvorn" />', ' <node id="creator_version" value="1.0.0" />',
             f' <node id="cells_width" value="{WIDTH}" />', f' <node id="cells_height" value="{HEIGHT}" />',
             ' <node id="name" value="Spider arena" />', ' <node id="music_track" value="!NONE" />',
             ' <node id="ambient_light" r="0.60" g="0.60" b="0.60" />', "</array>", "", '<array id="cells">']
    for cy in range(HEIGHT):
        for cx in range(WIDTH):
            lines.append(f' <node x="{cx}" y="{cy}" bm="ground-tiles/ground-asphalt.png" />')
    lines += ["</array>", "", '<array id="actors">']
    ref = [0]

    def put(type_name, cx, cy, extra="", angle=None, jitter=False):
        ref[0] += 1
        x, y = centre(cx, cy)
        if jitter:
            x += rng.randint(-12, 12)
            y += rng.randint(-12, 12)
        turn = f' angle_z="{angle}"' if angle is not None else ""
        lines.append(f' <node{extra} ref_number="{ref[0]}" type="{type_name}" x="{x}" y="{y}"{turn} />')

    for cx in range(WIDTH):
        put("actors/wall-concrete.xml", cx, 0)
        put("actors/wall-concrete.xml", cx, HEIGHT - 1)
    for cy in range(1, HEIGHT - 1):
        put("actors/wall-concrete.xml", 0, cy)
        put("actors/wall-concrete.xml", WIDTH - 1, cy)

    put("actors/test/player-dummy.xml", 2, 6, extra=' id="player"', angle=0)
    for i, (cx, cy) in enumerate([(6, 3), (7, 5), (6, 7), (7, 9), (8, 4), (8, 8)]):
        put("actors/test/mini-spider.xml", cx, cy, extra=f' id="mini_spider_{i + 1}"', angle=180, jitter=True)
    put("actors/test/spideroid.xml", 11, 3, extra=' id="spideroid_1"', angle=180, jitter=True)
    put("actors/test/spideroid.xml", 15, 9, extra=' id="spideroid_2"', angle=180, jitter=True)
    put("actors/test/spiderbot-blow.xml", 17, 6, extra=' id="spiderbot" key_STRING_boss_id="spiderbot"', angle=180)
    for i, (cx, cy) in enumerate([(13, 2), (13, 10), (14, 4), (14, 8)]):
        put("actors/test/spider-arena-gunner.xml", cx, cy, extra=f' id="gunner_{i + 1}"', angle=0, jitter=True)
    lines += ["</array>", "", "</root>", ""]
    return "\n".join(lines)


def main():
    out = datafolders.output_folder(sys.argv)
    files = {
        "actors/test/mini-spider.xml": spider_type("Mini spider", "MiniSpider", 30, 160, 1,
                                                   "weapons/test/spider-bite.xml"),
        "actors/test/spideroid.xml": spider_type("Spideroid", "Spideroid", 120, 140, 1.5,
                                                 "weapons/test/spider-bite.xml"),
        "actors/test/spiderbot.xml": bot_type("Spiderbot", 3000, False),
        "actors/test/spiderbot-blow.xml": bot_type("Spiderbot (death blow)", 600, True),
        "actors/test/spider-arena-gunner.xml": GUNNER,
        "stages/test/spider-arena.xml": arena(),
    }
    files.update(WEAPONS)
    for name, text in files.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(text)
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
