"""Act 2, the old town. Each function returns one mission's stage (campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401


def clinic():
    """Act 2. Civilians hide in the clinic among kamikazes and drones; each rescued one runs to the
    exit where the police car waits. The entry hall is quiet: the fighting starts past its doors."""
    plan = [
        "##############################",
        "#............#...............#",
        "#..E.........#..v.....z......#",
        "#............#...............#",
        "#............D.......d.......#",
        "#............#...............#",
        "#.f......a...#....z......v...#",
        "#............#...............#",
        "#######D######.......g.......#",
        "#............#####D###########",
        "#............#...............#",
        "#......d.....#..f.....g......#",
        "#............#...............#",
        "#..v.........D.........z.....#",
        "#............#...............#",
        "#...P....X..z#.......g...c...#",
        "#............#...............#",
        "##############################",
    ]
    legend = {
        "v": ("actors/civilian.xml", "patient_{n}", 'key_BOOLEAN_can_be_rescued="true"', 90),
        "z": ("actors/kamikaze.xml", None, "", 0),
        "d": ("actors/attack-drone.xml", None, "", 0),
        "g": ("actors/soldier.xml", None, "", 180),
        "P": ("actors/police-car.xml", "police_car", "", 0),
        "a": ("actors/autodoc.xml", "autodoc", "", 0),
        "f": ("actors/fire.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
    }
    m = Mission("Clinic", plan, legend, 9403, LIGHT, CONCRETE, (0.50, 0.50, 0.55))
    lights(m, [(6, 3), (6, 12), (20, 3), (25, 6), (20, 12), (8, 15)], colour=(0.85, 0.95, 1.0))
    m.decal_text(3, 1, "CLINIC")
    m.decal_text(16, 10, "WARD 2", scale=1.5)
    m.decal_marks(8, MARKS)
    m.emitter("burning_bed", 2, 6, "effects/smoke.xml", 0.5)
    m.emitter("burning_ward", 16, 11, "effects/fire.xml", 0.4)
    m.sound("fire_crackle", 16, 11, "sfx/fire-loop", 260)
    return m


def server_farm():
    """Act 2. Three servers to hack; with all three hacked a relay switches the wall turrets off. A
    laser barrier closes the east hall until its terminal is hacked; an observer at the barrier
    raises the alarm, which opens a hatch of reinforcements."""
    plan = [
        "##############################",
        "#............#...............#",
        "#..E.....V...#...H.......W...#",
        "#............#...............#",
        "#............D.......g.......#",
        "#............#...M...........#",
        "#..U.....T...#.....x.........#",
        "#............#.......o.......#",
        "#............#######L####h####",
        "#######D######...............#",
        "#............#...............#",
        "#...W........#...........H...#",
        "#.......g....#.......g.......#",
        "#............#...............#",
        "#..H.........#......x..g.s...#",
        "#.........X..#...............#",
        "#............#...............#",
        "##############################",
    ]
    legend = {
        "H": ("actors/terminal.xml", "server_{n}",
              'key_BOOLEAN_is_mission_hack_target="true" ' + REF + 'relay="{ref:server_relay}"', 0),
        "T": ("actors/terminal.xml", "barrier_terminal", REF + 'barrier="{ref:east_barrier}"', 0),
        "L": ("actors/laser-barrier.xml", "east_barrier", "", 0),
        "W": ("actors/enemy-wall-turret.xml", "wall_turret_{n}", "", 90),
        "o": ("actors/player-observer.xml", "alarm_observer",
              'key_FLOAT_radius="150" ' + REF + 'hatch="{ref:alarm_hatch}" ' + REF + 'siren="{ref:siren}"', 0),
        "h": ("actors/wall-hatch.xml", "alarm_hatch",
              'key_STRING_actor_to_spawn="actors/soldier.xml" key_BOOLEAN_start_automatically="false" '
              'key_INTEGER_max_spawns_total="4" key_INTEGER_max_living_spawns="2"', 90),
        "g": ("actors/soldier.xml", None, "", 180),
        "s": ("actors/riot-guard.xml", None, "", 180),
        "U": ("actors/upgrade-station.xml", "upgrade_station", "", 0),
        "V": ("actors/hologram.xml", "lobby_hologram", "", 0),
        "M": ("actors/monitor.xml", "rack_monitor", "", 0),
        "x": ("actors/gas.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
    }
    m = Mission("Server Farm", plan, legend, 9404, GRATE, CONCRETE, (0.30, 0.34, 0.45))
    # A server offers its hack only while it is linked to something: the relay hears all three.
    m.extra_actors.append(("server_relay", "actors/logic/relay.xml", 27, 13, 0,
                           'key_INTEGER_num_unique_signals_required="3" '
                           + ref_keys("turret", ["wall_turret_1", "wall_turret_2"])))
    lights(m, [(6, 3), (6, 12), (20, 3), (25, 6), (20, 12), (26, 15)], radius=420, colour=(0.7, 0.85, 1.0))
    m.decal_text(3, 8, "SERVERS")
    m.decal_marks(6, MARKS)
    m.emitter("coolant", 27, 1, "effects/steam.xml", 0.7)
    m.sound("server_hum", 20, 4, "sfx/ambient-loop", 320)
    m.sound("siren", 20, 9, "sfx/notification-bad", 400, looping=False, volume=1.0,
            extra='trigger_on_enter_radius="false"')
    return m


MISSIONS = [
    ("m05-clinic.xml", clinic),
    ("m06-server-farm.xml", server_farm),
]
