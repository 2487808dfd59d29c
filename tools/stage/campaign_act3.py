"""Act 3, the foundry: the last act, ending with the Spiderbot. Each function returns one mission's stage (campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401


def undercroft():
    """Act 3. A nest of spiders under the sewer works; a hatch breeds more until it is shot. Mines
    and a shooter mine guard the sump."""
    plan = [
        "##############################",
        "#.Q.......#..........#.......#",
        "#..E......#...p...p..#...P...#",
        "#.........D..........D.......#",
        "#....m....#....Y.....#...p...#",
        "#.........#..........#.......#",
        "####D######..b.......####D####",
        "#.........#..........#.......#",
        "#.........#....P.....#.p.u.p.#",
        "#.........######h#####.......#",
        "#....b....#..........#...p...#",
        "#..X......N....p.....D.......#",
        "#.........#..........#...m...#",
        "#.........#....$...S.#......j#",
        "##############################",
    ]
    legend = {
        "p": ("actors/spider.xml", None, "", 0),
        "P": ("actors/spideroid.xml", None, "", 0),
        "h": ("actors/wall-hatch.xml", "spider_hatch",
              'key_STRING_actor_to_spawn="actors/spider.xml" key_INTEGER_max_spawns_total="6" '
              'key_INTEGER_max_living_spawns="3"', 90),
        "m": ("actors/enemy-mine.xml", None, "", 0),
        "S": ("actors/shooter-mine.xml", None, "", 0),
        "Y": ("actors/cryocask.xml", "cryocask", "", 0),
        "u": ("actors/unlock-box.xml", "unlock_box", "", 0),
        "$": ("actors/credit-crate.xml", None, "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        "N": ("actors/door-unlit.xml", "sump_door", "", "door_y"),
        "j": ("marker", "jump_to_mission", 'key_STRING_target="stages/campaign/s02-the-pit.xml"', 60),
        # The catalogue collectible hidden here (kvorn/collectibles.xml).
        "Q": ("actors/collectible-item.xml", "sin_eraser", 'key_STRING_collectible_id="SIN_ERASER"', 0),
    }
    m = Mission("Undercroft", plan, legend, 9405, GRATE, ASPHALT, (0.25, 0.30, 0.28))
    lights(m, [(5, 3), (5, 10), (15, 3), (15, 11), (25, 3), (25, 10)], radius=380, colour=(0.7, 1.0, 0.75))
    m.decal_text(12, 7, "SUMP 4", colour=(0.6, 0.9, 0.6, 0.6))
    m.decal_marks(8, MARKS)
    m.emitter("sewer_steam", 13, 12, "effects/steam.xml", 0.9)
    m.sound("dripping", 15, 7, "sfx/drain", 300)
    return m


def casting_hall():
    """Act 3. Enemy squads hold the foundry's casting hall: soldiers with a grenadier, riot guards,
    missile troopers, drones and a shooter mine. Three pour controls stop the line once hacked, each
    a three-second hack that wants its bay quiet first; with all three hacked a relay opens the gate
    of the loading bay, where the exit is. Two squad soldiers of the players' side come along. The hall runs round in a loop: the exit lies beside the entry, behind a wall, and is
    reached through all six bays."""
    plan = [
        "##################################",
        "#..........#..........#..........#",
        "#..E.....c.#..........#...d...M..#",
        "#....a.....#......G...#.......H..#",
        "#..........D....b.....D..T.......#",
        "#....a.....#..s....g..#....d.....#",
        "#.n.....k..#.....H....#..S.......#",
        "#..........#..........#..........#",
        "############################D#####",
        "#..........#..........#..........#",
        "#.......b..#...g......#......M...#",
        "#..........#.....w....#..g.......#",
        "#..........L.......c..D....m.....#",
        "#...X......#..d....y..#.......g..#",
        "#.......c..#...k..s...#..T.s..H..#",
        "#..........#..........#..........#",
        "##################################",
    ]
    legend = {
        "H": ("actors/terminal.xml", "pour_control_{n}",
              'key_BOOLEAN_is_mission_hack_target="true" key_FLOAT_hack_time="3" ' + REF + 'relay="{ref:line_relay}"',
              0),
        # With the line stopped the loading bay's gate opens: the way to the exit.
        "y": ("actors/logic/relay.xml", "line_relay",
              'key_INTEGER_num_unique_signals_required="3" ' + REF + 'gate="{ref:loading_gate}"', 0),
        "L": ("actors/door-sealed.xml", "loading_gate", "", "door_x"),
        "g": ("actors/soldier.xml", None, "", 180),
        "G": ("actors/soldier.xml", "grenadier", 'key_BOOLEAN_grenadier="true"', 180),
        "s": ("actors/riot-guard.xml", None, "", 180),
        "M": ("actors/missile-trooper.xml", "missile_trooper_{n}", "", 180),
        "d": ("actors/attack-drone.xml", None, "", 0),
        "S": ("actors/shooter-mine.xml", None, "", 0),
        "m": ("actors/enemy-mine.xml", None, "", 0),
        "a": ("actors/soldier-squad.xml", "squad_{n}", "", 0),
        "T": ("actors/biotank.xml", None, "", 0),
        "w": ("actors/wall-broken-inner.xml", None, "", 0),
        "k": ("actors/medikit.xml", None, "", 0),
        "n": ("actors/can-explodz.xml", None, "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
    }
    m = Mission("Casting Hall", plan, legend, 9407, CONCRETE, GRATE, (0.42, 0.36, 0.32))
    lights(m, [(5, 3), (16, 3), (27, 3), (27, 12), (16, 12), (5, 12)], radius=420, colour=(1.0, 0.8, 0.55))
    m.decal_text(13, 1, "CASTING LINE", scale=1.5, colour=(1.0, 0.7, 0.35, 0.7))
    m.decal_text(2, 9, "BAY 6", colour=(0.9, 0.9, 0.9, 0.6))
    m.decal_marks(12, MARKS)
    m.emitter("ladle_fire", 20, 1, "effects/fire.xml", 0.4)
    m.emitter("ladle_smoke", 20, 1, "effects/smoke.xml", 0.6)
    m.emitter("quench_steam", 31, 9, "effects/steam.xml", 0.8)
    m.sound("ladle_roar", 20, 1, "sfx/fire-loop", 300)
    m.sound("arc_furnace", 28, 5, "sfx/arc-loop", 280)
    m.tell("hack", "line_relay", "The loading gate is open")
    return m


def slag_pit():
    """Act 3. The foundry's hatches open around the slag pit and the hero must hold out until the lift
    is back, then cross the floor to the vehicle in the far corner. A hatch in the north wall sends
    soldiers that hunt the hero from the start, one at a time; a looping timer opens and shuts a
    second hatch in the pit's wall, which sends riot guards; a vent in the exit bay lets spiders
    through whenever it is off screen. Three containers stand in the side rooms."""
    plan = [
        "#################h################",
        "#.........#......................#",
        "#..E......#..................t...#",
        "#.........D......................#",
        "#....u....#.....#######.....s....#",
        "#.........#.....#.....#..........#",
        "#..b....k.#.....#.....j.....d....#",
        "#.........#..w..#.....#..........#",
        "#####D#####.....#.....#..........#",
        "#.........#.....#######..#########",
        "#.........#..............#.....v.#",
        "#..k......#...g..........#.......#",
        "#.........D..........m...D....X..#",
        "#......x..#..u...........#.......#",
        "#..g......#......b...m...#..k....#",
        "##################################",
    ]
    hunters = 'key_BOOLEAN_force_chase="true" '
    legend = {
        "h": ("actors/wall-hatch.xml", "north_hatch",
              'key_STRING_actor_to_spawn="actors/soldier.xml" ' + hunters +
              'key_FLOAT_spawn_interval="11" key_INTEGER_max_spawns_total="10" key_INTEGER_max_living_spawns="1"', 90),
        "j": ("actors/wall-hatch.xml", "pit_hatch",
              'key_STRING_actor_to_spawn="actors/riot-guard.xml" key_BOOLEAN_start_automatically="false" ' + hunters +
              'key_FLOAT_spawn_interval="6" key_INTEGER_max_spawns_total="4" key_INTEGER_max_living_spawns="2"', 0),
        "v": ("actors/spawn-vent.xml", "exit_vent",
              'key_STRING_actor_to_spawn="actors/spider.xml" key_FLOAT_spawn_interval="10" '
              'key_INTEGER_max_spawns_total="6" key_INTEGER_max_living_spawns="2"', 0),
        "t": ("actors/logic/timer.xml", "pit_timer",
              'key_FLOAT_countdown_timer="30" key_BOOLEAN_start_automatically="true" key_BOOLEAN_looping="true" '
              + REF + 'hatch="{ref:pit_hatch}"', 0),
        "g": ("actors/soldier.xml", None, "", 180),
        "s": ("actors/riot-guard.xml", None, "", 180),
        "d": ("actors/attack-drone.xml", None, "", 0),
        "m": ("actors/enemy-mine.xml", None, "", 0),
        "u": ("actors/unlock-box.xml", "unlock_box_{n}", "", 0),
        "x": ("actors/hacker-box.xml", "pit_box", "", 0),
        "k": ("actors/medikit.xml", None, "", 0),
        "w": ("actors/wall-broken-inner.xml", None, "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
    }
    m = Mission("Slag Pit", plan, legend, 9408, GRATE, CONCRETE, (0.40, 0.30, 0.26))
    lights(m, [(5, 3), (5, 11), (14, 2), (28, 5), (19, 12), (29, 12)], radius=440, colour=(1.0, 0.7, 0.45))
    m.light(19, 6, 300, (1.0, 0.45, 0.2))
    m.decal_text(17, 5, "SLAG", colour=(1.0, 0.55, 0.25, 0.8))
    m.decal_text(27, 10, "LIFT", scale=1.5, colour=(0.9, 0.9, 0.9, 0.6))
    m.decal_marks(14, MARKS)
    m.emitter("slag_fire", 19, 7, "effects/fire.xml", 0.3)
    m.emitter("slag_smoke", 18, 5, "effects/smoke.xml", 0.5)
    m.emitter("vent_steam", 31, 10, "effects/steam.xml", 0.9)
    m.sound("slag_roar", 19, 6, "sfx/fire-loop", 360)
    m.sound("lift_hum", 29, 12, "sfx/ambient-loop", 240)
    return m


def foundry():
    """Act 3. The Spiderbot guards the foundry floor. A watchdog watches its three foremen: with
    them down, a relay opens the boss gate, wakes the area killer's strikes and clears the rubble
    in front of the upgrade station. A looping timer switches the hatch's waves on and off; an
    observer at the hall's door sets off a charge beside the barrels."""
    plan = [
        "##################################",
        "#..........#.....................#",
        "#..E.......#.........B...........#",
        "#..........#.....................#",
        "#..........#......z.......z......#",
        "#..........#.....................#",
        "#..t....c..#......k..............#",
        "#..........####G########h#########",
        "#..........#.........g...........#",
        "#..........#..o..........g.......#",
        "#...w...c..D.....................#",
        "#..........#.......RR...b.x......#",
        "#..X.......#....y..RU.......g....#",
        "##################################",
    ]
    legend = {
        "B": ("actors/spiderbot.xml", "spiderbot", TARGET, 90),
        "z": ("actors/kamikaze.xml", None, "", 0),
        "g": ("actors/soldier.xml", "foreman_{n}", "", 0),
        "G": ("actors/door-sealed.xml", "boss_gate", "", "door_x"),
        "D": ("actors/door-sliding.xml", "hall_door", "", "door_x"),
        "h": ("actors/wall-hatch.xml", "wave_hatch",
              'key_STRING_actor_to_spawn="actors/soldier.xml" key_BOOLEAN_start_automatically="false" '
              'key_INTEGER_max_spawns_total="6" key_INTEGER_max_living_spawns="2"', 90),
        "t": ("actors/logic/timer.xml", "wave_timer",
              'key_FLOAT_countdown_timer="20" key_BOOLEAN_start_automatically="true" key_BOOLEAN_looping="true" '
              + REF + 'hatch="{ref:wave_hatch}"', 0),
        "w": ("actors/logic/watchdog.xml", "foreman_watchdog",
              ref_keys("watched", ["foreman_1", "foreman_2", "foreman_3"]) + " " + REF + 'relay="{ref:gate_relay}"', 0),
        "y": ("actors/logic/relay.xml", "gate_relay",
              REF + 'gate="{ref:boss_gate}" ' + REF + 'strikes="{ref:area_killer}" ' + REF + 'clear="{ref:rubble_remover}"',
              0),
        "k": ("actors/logic/area-killer.xml", "area_killer", 'key_BOOLEAN_active="false"', 0),
        "R": ("actors/crate-wood.xml", "rubble_{n}", "", 0),
        "U": ("actors/upgrade-station.xml", "upgrade_station", "", 0),
        "o": ("actors/player-observer.xml", "hall_observer", 'key_FLOAT_radius="120" ' + REF + 'charge="{ref:charge}"', 0),
        "x": ("actors/logic/explosive.xml", "charge", "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
    }
    m = Mission("Foundry", plan, legend, 9406, CONCRETE, GRATE, (0.45, 0.35, 0.30))
    # The remover takes the rubble away when the relay fires.
    m.extra_actors.append(("rubble_remover", "actors/logic/remover.xml", 17, 12, 0,
                           ref_keys("rubble", ["rubble_1", "rubble_2", "rubble_3"])))
    lights(m, [(5, 3), (5, 10), (16, 3), (26, 3), (16, 10), (27, 10)], radius=460, colour=(1.0, 0.75, 0.5))
    m.decal_text(20, 1, "FURNACE", colour=(1.0, 0.6, 0.3, 0.7))
    m.decal_marks(12, MARKS)
    m.emitter("furnace_smoke", 31, 1, "effects/smoke.xml", 0.5)
    m.emitter("furnace_fire", 30, 2, "effects/fire.xml", 0.4)
    m.sound("furnace_roar", 30, 2, "sfx/fire-loop", 360)
    m.tell("hack", "gate_relay", "The foundry gate is open^The Spiderbot waits beyond")
    return m


# The act's music: a track of the in-game playlist (music/in-game/), played when a mission starts.
MUSIC = "music/in-game/Night_Drive"

MISSIONS = [
    ("m09-undercroft.xml", undercroft),
    ("m10-casting-hall.xml", casting_hall),
    ("m11-slag-pit.xml", slag_pit),
    ("m12-foundry.xml", foundry),
]
