"""Act 1, the gate: the missions up to the old town. Each function returns one mission's stage (campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401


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
        "G": ("actors/door-sealed.xml", "gate", "", "door_x"),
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
        "#..m.....m...#....c....C...x.#",
        "#............#...............#",
        "######D#######..Q....g.......#",
        "#............########R########",
        "#..g......$..#...............#",
        "#.x..........#...C.......u...#",
        "#....A.......#...............#",
        "#.........K..#.....m...g.....#",
        "#..C.........#...............#",
        "#...b....X...#........A......#",
        "#............#..............j#",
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
        "x": ("actors/box-closed.xml", "supply_box_{n}", "", 0),
        "u": ("actors/unlock-box.xml", "unlock_box", "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "j": ("marker", "jump_to_mission", 'key_STRING_target="stages/campaign/s01-counting-house.xml"', 60),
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


MISSIONS = [
    ("m01-gatehouse.xml", gatehouse),
    ("m02-freight-yard.xml", freight_yard),
]
