"""Act 1, the gate: the missions up to the old town. Each function returns one mission's stage (campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401


def gatehouse():
    """Act 1. Two officers hold the gatehouse; a hacked terminal opens the locked gate. Two enemies
    stand in each room beyond it: a fight won from cover, not a wall of fire."""
    plan = [
        "############################",
        "#.........#................#",
        "#..E......#..g.......O.....#",
        "#.........#.......c........#",
        "#...b.....#..........t.....#",
        "#.........G................#",
        "#..T......#............h...#",
        "#......H..#................#",
        "#....c....######D###########",
        "#.........#................#",
        "#..k......#.....s....O.....#",
        "#.........#.............C..#",
        "#.........#H...b...........#",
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
        # Medikits for the fights at the gate and in the guard room.
        "H": ("actors/medikit.xml", None, "", 0),
    }
    m = Mission("Gatehouse", plan, legend, 9401, CONCRETE, ASPHALT, (0.45, 0.45, 0.50))
    lights(m, [(5, 3), (5, 11), (16, 3), (23, 5), (15, 11), (22, 12)])
    m.decal_text(4, 1, "NORTH GATE")
    m.decal_text(14, 9, "GUARD ROOM", scale=1.5)
    m.decal_marks(10, MARKS)
    m.emitter("vent_steam", 24, 14, "effects/steam.xml", 0.8)
    m.sound("gate_hum", 10, 5, "sfx/ambient-loop", 240)
    m.tell("hack", "gate_terminal", "The gate is open^The terminal unlocked it")
    return m


def freight_yard():
    """Act 1. Three data cores lie in the depot; the last behind a red door whose keycard soldiers
    guard. Two squad soldiers of the players' side come along. Auto turrets watch the open ground,
    one of them switched sides by its console. The keycard room's turret stands in its far corner,
    not four steps from its door, and bay B has none: each killed a hero who had just come in."""
    plan = [
        "##############################",
        "#............#...............#",
        "#..E..a.a....#.........g.....#",
        "#............#...............#",
        "#....c..c....D.......A.......#",
        "#............#...............#",
        "#............#H...c....C...x.#",
        "#............#...............#",
        "######D#######..Q....g.......#",
        "#............########R########",
        "#..g......$..#...............#",
        "#.x.....H....#...C.......u...#",
        "#............#...............#",
        "#.........K..#.........g.....#",
        "#..C.........#...............#",
        "#...b....X...#H..............#",
        "#A...........#..............j#",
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
        "$": ("actors/cash-machine.xml", "cash_machine", "", 0),
        "x": ("actors/box-closed.xml", "supply_box_{n}", "", 0),
        "u": ("actors/unlock-box.xml", "unlock_box", "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "j": ("marker", "jump_to_mission", 'key_STRING_target="stages/campaign/s01-counting-house.xml"', 60),
        # Medikits behind the depot's first door, in the keycard room and in the bay.
        "H": ("actors/medikit.xml", None, "", 0),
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
    # Supply crates in the depot's and the bay's far corners, off the fights' ways: broken open, they
    # drop credits (their loot table), for the looter.
    m.extra_actors.append(("supply_crate_1", "actors/crate-supply.xml", 1, 1, 0, ""))
    m.extra_actors.append(("supply_crate_2", "actors/crate-supply.xml", 28, 10, 0, ""))
    # The way to the counting house hides behind a false wall in the bay's corner: it looks like a
    # closed booth, and the hero walks through it.
    m.extra_actors.append(("false_wall_1", "actors/wall-concrete-false.xml", 27, 15, 0, ""))
    m.extra_actors.append(("false_wall_2", "actors/wall-concrete-false.xml", 28, 15, 0, ""))
    m.extra_actors.append(("false_wall_3", "actors/wall-concrete-false.xml", 27, 16, 90, ""))
    m.tell("taken", "red_keycard", "Red keycard taken^The red door to the last core opens for you")
    return m


def route(cells):
    """A patrol through the centres of the cells right and below the given lattice points, as the
    "patrol_route" path key value writes it."""
    points = ";".join(f"{c * 60 + 30},{r * 60 + 30},0" for c, r in cells)
    return f'key_BOOLEAN_patrol="true" key_PATH_patrol_route="{points}"'


def customs_house():
    """Act 1. Two ledger terminals to hack, one in the records hall behind the blue door (its keycard
    lies in the guard room), one in the archive; with both hacked a relay unlocks the archive's back
    door to the quay. Guards patrol; an observer in the lit corridor at the archive door raises the
    alarm and opens a hatch of reinforcements, while a breach in the archive wall is the dark way in.
    One guard walks the guard room: a room behind a door is fought one soldier at a time, and the
    alarm's hatch sends its four one at a time."""
    plan = [
        "##############h###############",
        "#........#..........#.......y#",
        "#.E...c..#.c......o.D......L.#",
        "#......c.#..n.......#........#",
        "#........#..q.......#........#",
        "#........F..........R........#",
        "#........B............v......#",
        "#.c..n..mF..........R.......m#",
        "#........#...ww.....####Z#####",
        "####D#####..........#........#",
        "#........#..........#.......x#",
        "#..p.....#......w...#.cc.....#",
        "#........#..w.......#........#",
        "#.....t..#..........#........#",
        "#........#.......b..#.....X..#",
        "#.K...n..#.L...x....#.n......#",
        "#......r.#..........#......s.#",
        "##############################",
    ]
    legend = {
        "p": ("actors/soldier.xml", "guard_room_patrol", route([(3, 11), (7, 11), (7, 15), (3, 15)]), 0),
        "q": ("actors/soldier.xml", "hall_patrol", route([(12, 4), (17, 4), (17, 10), (11, 10)]), 0),
        "v": ("actors/soldier.xml", "archive_patrol", route([(22, 6), (22, 3), (26, 3), (26, 6)]), 270),
        "b": ("actors/soldier.xml", "hall_watch", "", 90),
        "s": ("actors/riot-guard.xml", "quay_guard", "", 90),
        # Copying a ledger takes a while: long enough to be caught at it.
        "L": ("actors/terminal.xml", "ledger_{n}",
              'key_BOOLEAN_is_mission_hack_target="true" key_FLOAT_hack_time="3" ' + REF + 'relay="{ref:ledger_relay}"',
              0),
        "y": ("actors/logic/relay.xml", "ledger_relay",
              'key_INTEGER_num_unique_signals_required="2" ' + REF + 'door="{ref:back_door}"', 0),
        "Z": ("actors/door-sealed.xml", "back_door", "", "door_x"),
        "B": ("actors/door-blue.xml", "blue_door", "", "door_y"),
        "F": ("actors/doorframe-concrete.xml", None, "", "door_x"),
        "K": ("actors/key-blue.xml", "blue_keycard", "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        # One alarm: walking through the light again does not switch the hatch back off.
        "o": ("actors/player-observer.xml", "corridor_observer",
              'key_FLOAT_radius="150" key_BOOLEAN_is_one_timer="true" ' + REF + 'hatch="{ref:alarm_hatch}" '
              + REF + 'siren="{ref:siren}"', 0),
        "h": ("actors/wall-hatch.xml", "alarm_hatch",
              'key_STRING_actor_to_spawn="actors/soldier.xml" key_BOOLEAN_start_automatically="false" '
              'key_INTEGER_max_spawns_total="4" key_INTEGER_max_living_spawns="1"', 90),
        "w": ("actors/wall-broken-inner.xml", None, "", 0),
        "R": ("actors/wall-broken-inner.xml", None, "", "door_x"),
        "t": ("actors/table-round.xml", None, "", 0),
        "n": ("actors/can-explodz.xml", None, "", 0),
        # Medikits in the customs room (before the guard room) and the archive.
        "m": ("actors/medikit.xml", None, "", 0),
        "r": ("actors/pickup-rifle.xml", None, "", 0),
        "x": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
    }
    m = Mission("Customs House", plan, legend, 9407, CONCRETE, ASPHALT, (0.22, 0.24, 0.32))
    # The corridor to the archive door is lit; the hall's south and the breach stay dim.
    lights(m, [(4, 4), (4, 13), (25, 4), (25, 13)], radius=400, colour=(0.8, 0.85, 1.0))
    lights(m, [(15, 2)], radius=520, colour=(1.0, 1.0, 0.95))
    lights(m, [(14, 13)], radius=260, colour=(0.6, 0.65, 0.9))
    m.decal_text(3, 5, "CUSTOMS")
    m.decal_text(23, 1, "ARCHIVE", scale=1.5)
    m.decal_text(23, 16, "QUAY 7", scale=1.5, colour=(0.8, 0.85, 0.9, 0.6))
    m.decal_marks(6, MARKS)
    m.emitter("quay_mist", 28, 16, "effects/steam.xml", 0.9)
    m.sound("harbour_drone", 25, 13, "sfx/ambient-loop", 300)
    m.sound("bilge_drain", 27, 16, "sfx/drain", 200, volume=0.4)
    m.sound("siren", 15, 2, "sfx/notification-bad", 400, looping=False, volume=1.0,
            extra='trigger_on_enter_radius="false"')
    m.tell("taken", "blue_keycard", "Blue keycard taken^The blue door to the records hall opens for you")
    m.tell("hack", "ledger_relay", "The archive's back door is open^The quay lies beyond")
    return m


def gate_tunnel():
    """Act 1, the act's last. Three bombs are wired to the tunnel's bulkheads: each one defused opens
    the next bulkhead, the last the blast gate before the exit. The clock runs from the start;
    soldiers and a wall turret hold the sections (one or two soldiers in each: the act's last fight,
    not a wall of fire), a bio tank stands near the second bomb. Nothing in the first section blows
    up: a stray shot there does not take the hero's health at the first bomb."""
    plan = [
        "################################",
        "#.......#.......#......W#.....k#",
        "#.E.....#....2..#....3..#......#",
        "#.......#..g....#.......#...X..#",
        "#....cc.#......T#.......#......#",
        "#.......#...g...#..j....#......#",
        "####....#.......#.......#.cc...#",
        "#..H....#.......#...#####......#",
        "#.......U.k.....#.......#..g...#",
        "#....j..#.......#.......#......#",
        "#.......####...H#..c....#......#",
        "#.......#.......#.......#.Q....#",
        "#..1....#.......V.....x.#......#",
        "#.......#..cc...#...H...G......#",
        "#.....k.#....$x.#.k.....#....x.#",
        "################################",
    ]
    bomb = 'key_BOOLEAN_is_mission_defuse_target="true" key_BOOLEAN_indestructible="true" ' + REF
    legend = {
        # Stray fire does not set a bomb off: the clock is the threat.
        "1": ("actors/bomb.xml", "bomb_1", bomb + 'bulkhead="{ref:west_bulkhead}"', 0),
        "2": ("actors/bomb.xml", "bomb_2", bomb + 'bulkhead="{ref:middle_bulkhead}"', 0),
        "3": ("actors/bomb.xml", "bomb_3", bomb + 'gate="{ref:blast_gate}"', 0),
        "U": ("actors/door-sealed.xml", "west_bulkhead", "", "door_x"),
        "V": ("actors/door-sealed.xml", "middle_bulkhead", "", "door_x"),
        "G": ("actors/door-sealed.xml", "blast_gate", "", "door_x"),
        "g": ("actors/soldier.xml", None, "", 180),
        "j": ("actors/soldier.xml", None, "", 90),
        "W": ("actors/enemy-wall-turret.xml", None, "", 180),
        "T": ("actors/biotank.xml", "bio_tank", "", 0),
        "x": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        "k": ("actors/credit-chip.xml", None, "", 0),
        "$": ("actors/credit-box.xml", None, "", 0),
        # The catalogue collectible hidden here (kvorn/collectibles.xml).
        "Q": ("actors/collectible-item.xml", "safety_catch", 'key_STRING_collectible_id="FRIENDLY_FIRE"', 0),
        # A medikit in each section.
        "H": ("actors/medikit.xml", None, "", 0),
    }
    m = Mission("Gate Tunnel", plan, legend, 9408, ASPHALT, CONCRETE, (0.30, 0.28, 0.26))
    lights(m, [(4, 3), (4, 11), (12, 4), (12, 12), (20, 3), (20, 11), (28, 4), (28, 12)], radius=400,
           colour=(1.0, 0.85, 0.6))
    # A red lamp over each bomb.
    lights(m, [(3, 12), (13, 2), (21, 2)], radius=160, colour=(1.0, 0.25, 0.2))
    m.decal_text(1, 8, "BULKHEAD A", scale=1.5)
    m.decal_text(17, 10, "BULKHEAD B", scale=1.5)
    m.decal_text(25, 1, "TUNNEL MOUTH")
    m.decal_marks(12, MARKS)
    m.emitter("tunnel_draught", 30, 8, "effects/smoke.xml", 0.7)
    m.emitter("broken_pipe", 9, 14, "effects/steam.xml", 0.6)
    m.sound("tunnel_wind", 28, 8, "sfx/ambient-loop", 360)
    m.sound("pipe_drain", 9, 14, "sfx/drain", 200, volume=0.4)
    # The act's end: past the blast gate, dispatch tells the hero what lies beyond the tunnel (the old
    # town of act 2). A stopwatch runs from the start; reaching the tunnel mouth within 150 s stops it
    # in time, and dispatch adds a word on the pace.
    m.extra_actors.append(("mouth_observer", "actors/player-observer.xml", 27, 11, 0,
                           'key_FLOAT_radius="120" key_BOOLEAN_is_one_timer="true" '
                           + REF + 'story="{ref:act_end_story}" ' + REF + 'stopwatch="{ref:tunnel_stopwatch}"'))
    m.extra_actors.append(("tunnel_stopwatch", "actors/logic/stopwatch.xml", 29, 13, 0,
                           'key_FLOAT_target_time="150" key_BOOLEAN_start_automatically="true" '
                           + REF + 'story="{ref:swift_story}"'))
    m.extra_actors.append(("act_end_story", "actors/logic/story-player.xml", 29, 12, 0,
                           'key_STRING_story_sequence="ACT1_TUNNEL_MOUTH"'))
    m.extra_actors.append(("swift_story", "actors/logic/story-player.xml", 30, 12, 0,
                           'key_STRING_story_sequence="ACT1_TUNNEL_SWIFT"'))
    m.tell("hack", "bomb_1", "Bulkhead A is open")
    m.tell("hack", "bomb_2", "Bulkhead B is open")
    m.tell("hack", "bomb_3", "The blast gate is open^The tunnel mouth lies beyond")
    return m


# The act's music: a track of the in-game playlist (music/in-game/), played when a mission starts.
MUSIC = "music/in-game/Night_Drive"

MISSIONS = [
    ("m01-gatehouse.xml", gatehouse),
    ("m02-freight-yard.xml", freight_yard),
    ("m03-customs-house.xml", customs_house),
    ("m04-gate-tunnel.xml", gate_tunnel),
]
