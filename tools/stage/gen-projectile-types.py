#!/usr/bin/env python3
"""Writes the projectile test types (actors/test/) and the effects they name (effects/).

    tools/stage/gen-projectile-types.py [DATA_BASE]      (default: data/base of this tree)

Each projectile, target and obstacle a test or the projectile arena needs is one entry below; the
CTest ai_behaviour_arena_regenerates runs this script after gen-behaviour-arena.py and compares the
bytes, so the files never drift from the script.
"""
import os
import sys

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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "data", "base")
    os.makedirs(os.path.join(out, "actors", "test"), exist_ok=True)
    os.makedirs(os.path.join(out, "effects"), exist_ok=True)
    for name, text in TYPES.items():
        with open(os.path.join(out, "actors", "test", name + ".xml"), "w", newline="\n") as f:
            f.write(text)
    for name, text in EFFECTS.items():
        with open(os.path.join(out, "effects", name + ".xml"), "w", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
