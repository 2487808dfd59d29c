#!/usr/bin/env python3
"""Writes the campaign's mission stages (stages/campaign/*.xml).

    tools/stage/gen-campaign.py [DATA_BASE]      (default: this tree; `make campaign` runs it)

Each mission is a plan of characters, one per wall point (campaign_stage.py): '#' a concrete wall
(its piece chosen by the tileset's patterns), 'E' the entry point, 'X' the mission exit, '.' floor;
every other character is an actor of the mission's legend. The random choices (floor tiles, marks)
come from each mission's fixed seed, so the files are reproducible: the CTest
campaign_stages_regenerate compares them byte for byte with the committed ones.
"""
import os
import sys

import datafolders
from campaign_stage import Mission, ref_keys

CONCRETE = "ground-tiles/ground-concrete.png"
ASPHALT = "ground-tiles/ground-asphalt.png"
GRATE = "ground-tiles/ground-grate.png"
LIGHT = "ground-tiles/ground-light.png"
MARKS = ["decals/bullet-hole-concrete-1.png", "decals/bullet-hole-concrete-2.png", "decals/bullet-hole-metal-1.png"]
REF = "key_STAGE_OBJECT_REFERENCE_"
TARGET = 'key_BOOLEAN_elimination_target="true"'


def lights(m, spots, radius=460, colour=(1.0, 0.95, 0.85)):
    for c, r in spots:
        m.light(c, r, radius, colour)


def gatehouse():
    """Act 1. Two officers hold the gatehouse; a hacked terminal opens the locked gate."""
    plan = [
        "############################",
        "#.........#................#",
        "#..E......#..g.......O.....#",
        "#.........#.......c........#",
        "#...b.....#..........t.....#",
        "#.........G................#",
        "#..T......#.....g......h...#",
        "#.........#................#",
        "#....c....######D###########",
        "#.........#................#",
        "#..k......#.....s....O.....#",
        "#.........#..........g..C..#",
        "#.........#....b...........#",
        "#....X....#.......c........#",
        "#.........#................#",
        "############################",
    ]
    legend = {
        "g": ("actors/soldier.xml", None, "", 180),
        "O": ("actors/soldier.xml", "officer_{n}", TARGET, 180),
        "s": ("actors/riot-guard.xml", "riot_guard", "", 180),
        "G": ("actors/door-sliding.xml", "gate", 'key_BOOLEAN_locked="true"', "door_x"),
        "D": ("actors/door-sliding.xml", "inner_door", "", "door_x"),
        "T": ("actors/terminal.xml", "gate_terminal", REF + 'gate="{ref:gate}"', 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "t": ("actors/table-round.xml", None, "", 0),
        "h": ("actors/hacker-box.xml", "officers_box", "", 0),
        "k": ("actors/bird.xml", "sparrow", "", 0),
        "C": ("actors/display-case.xml", "trophy_case", "", 0),
    }
    m = Mission("Gatehouse", plan, legend, 9401, CONCRETE, ASPHALT, (0.45, 0.45, 0.50))
    lights(m, [(5, 3), (5, 11), (16, 3), (23, 5), (15, 11), (22, 12)])
    m.decal_text(4, 1, "NORTH GATE")
    m.decal_text(14, 9, "GUARD ROOM", scale=1.5)
    m.decal_marks(10, MARKS)
    m.emitter("vent_steam", 24, 14, "effects/steam.xml", 0.8)
    m.sound("gate_hum", 10, 5, "sfx/ambient-loop", 240)
    return m


def freight_yard():
    """Act 1. Three data cores lie in the depot; the last behind a red door whose keycard soldiers
    guard. Two squad soldiers of the players' side come along. Auto turrets watch the open ground,
    one of them switched sides by its console."""
    plan = [
        "##############################",
        "#............#...............#",
        "#..E..a.a....#....g....g.....#",
        "#............#...............#",
        "#....c..c....D.......A.......#",
        "#............#...............#",
        "#..m.....m...#....c....C.....#",
        "#............#...............#",
        "######D#######..Q....g.......#",
        "#............########R########",
        "#..g......$..#...............#",
        "#............#...C.......u...#",
        "#....A.......#...............#",
        "#.........K..#.....m...g.....#",
        "#..C.........#...............#",
        "#...b....X...#........A......#",
        "#............#...............#",
        "##############################",
    ]
    legend = {
        "g": ("actors/soldier.xml", None, "", 180),
        "a": ("actors/soldier-squad.xml", "squad_{n}", "", 0),
        "A": ("actors/auto-turret.xml", "turret_{n}", "", 90),
        "Q": ("actors/console.xml", "yard_console", REF + 'turret="{ref:turret_1}"', 0),
        "C": ("actors/data-core.xml", "data_core_{n}", "", 0),
        "R": ("actors/door-red.xml", "red_door", "", "door_y"),
        "K": ("actors/key-red.xml", "red_keycard", "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        "m": ("actors/enemy-mine.xml", None, "", 0),
        "$": ("actors/cash-machine.xml", "cash_machine", "", 0),
        "u": ("actors/unlock-box.xml", "unlock_box", "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
    }
    m = Mission("Freight Yard", plan, legend, 9402, ASPHALT, CONCRETE, (0.40, 0.42, 0.48))
    # Cargo planes cross above the yard.
    m.extra_actors.append(("cargo_lane", "actors/traffic-lane.xml", 0, 1, 0,
                           'z="-100" key_INTEGER_num_prespawns="3" key_FLOAT_distance_to_cover="1740"'))
    lights(m, [(6, 3), (6, 12), (20, 3), (25, 7), (20, 12), (26, 15)], colour=(0.95, 0.9, 1.0))
    m.decal_text(3, 7, "DEPOT 3")
    m.decal_text(18, 16, "BAY B", scale=1.5)
    m.decal_marks(12, MARKS)
    m.emitter("engine_steam", 27, 2, "effects/steam.xml", 0.6)
    m.sound("yard_drone", 20, 12, "sfx/ambient-loop", 300)
    return m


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
    """Act 2. Three servers to hack. A laser barrier closes the east hall until its terminal is
    hacked; an observer at the barrier raises the alarm, which opens a hatch of reinforcements."""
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
        "H": ("actors/terminal.xml", "server_{n}", 'key_BOOLEAN_is_mission_hack_target="true"', 0),
        "T": ("actors/terminal.xml", "barrier_terminal", REF + 'barrier="{ref:east_barrier}"', 0),
        "L": ("actors/laser-barrier.xml", "east_barrier", "", 0),
        "W": ("actors/enemy-wall-turret.xml", None, "", 90),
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
    lights(m, [(6, 3), (6, 12), (20, 3), (25, 6), (20, 12), (26, 15)], radius=420, colour=(0.7, 0.85, 1.0))
    m.decal_text(3, 8, "SERVERS")
    m.decal_marks(6, MARKS)
    m.emitter("coolant", 27, 1, "effects/steam.xml", 0.7)
    m.sound("server_hum", 20, 4, "sfx/ambient-loop", 320)
    m.sound("siren", 20, 9, "sfx/notification-bad", 400, looping=False, volume=1.0,
            extra='trigger_on_enter_radius="false"')
    return m


def undercroft():
    """Act 3. A nest of spiders under the sewer works; a hatch breeds more until it is shot. Mines
    and a shooter mine guard the sump."""
    plan = [
        "##############################",
        "#.........#..........#.......#",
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
        "#.........#....$...S.#.......#",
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
    }
    m = Mission("Undercroft", plan, legend, 9405, GRATE, ASPHALT, (0.25, 0.30, 0.28))
    lights(m, [(5, 3), (5, 10), (15, 3), (15, 11), (25, 3), (25, 10)], radius=380, colour=(0.7, 1.0, 0.75))
    m.decal_text(12, 7, "SUMP 4", colour=(0.6, 0.9, 0.6, 0.6))
    m.decal_marks(8, MARKS)
    m.emitter("sewer_steam", 13, 12, "effects/steam.xml", 0.9)
    m.sound("dripping", 15, 7, "sfx/drain", 300)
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
        "G": ("actors/door-sliding.xml", "boss_gate", 'key_BOOLEAN_locked="true"', "door_x"),
        "D": ("actors/door-sliding.xml", "hall_door", "", "door_y"),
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
    return m


MISSIONS = [
    ("m01-gatehouse.xml", gatehouse),
    ("m02-freight-yard.xml", freight_yard),
    ("m03-clinic.xml", clinic),
    ("m04-server-farm.xml", server_farm),
    ("m05-undercroft.xml", undercroft),
    ("m06-foundry.xml", foundry),
]


def main():
    out = datafolders.output_folder(sys.argv)
    folder = os.path.join(out, "stages", "campaign")
    os.makedirs(folder, exist_ok=True)
    for name, make in MISSIONS:
        with open(os.path.join(folder, name), "w", encoding="iso-8859-1", newline="\n") as f:
            f.write(make().text())
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
