"""Act 2, the old town. Each function returns one mission's stage (campaign_stage.Mission)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import CELL, Mission, ref_keys  # noqa: F401


def clinic():
    """Act 2. Civilians hide in the clinic among kamikazes and drones; each rescued one runs to the
    exit where the police car waits. The entry hall is quiet: the fighting starts past its doors.
    The east ward holds one kamikaze, not two that reach the hero at its door together."""
    plan = [
        "##############################",
        "#............#...............#",
        "#..E.........#..v............#",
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
        "#............#.............Q.#",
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
        # The catalogue collectible hidden here (kvorn/collectibles.xml).
        "Q": ("actors/collectible-item.xml", "data_chip", 'key_STRING_collectible_id="DATA_CHIP"', 0),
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
    m.tell("hack", "barrier_terminal", "The laser barrier is down^The east hall is open")
    return m


def walk_route(points):
    """A patrol route through lattice points, walked round and round (the game's key_PATH_patrol_route)."""
    return 'key_PATH_patrol_route="' + ";".join(f"{c * CELL},{r * CELL},0" for c, r in points) + '"'


def market_street():
    """Act 2. Three paymasters of the smugglers stroll with the shoppers of the night market, each
    near a few guards; shots send the crowd running, so a stray bullet or a burst bio tank costs
    lives. Shoppers walk their own loops along the arcades and the street; the paymasters walk one
    long loop through all three. Bottles stand on the stalls, planes cross above."""
    plan = [
        "################################",
        "#........#.....................#",
        "#..E.....#.t.........t.......u.#",
        "#........#.........T...........#",
        "#...k....D...v.g........v..g...#",
        "#........#.....................#",
        "#.u......#####...#####...####..#",
        "#........#.....y.........d.....#",
        "#........D..........B..........#",
        "##########....r...T.....q.g....#",
        "#........#.....y.....$.........#",
        "#........###...####...####...###",
        "#........#.....................#",
        "#...X....D...w.G....T.....w....#",
        "#........#.t......B.....t...d..#",
        "#........#..+........G.........#",
        "################################",
    ]
    shoppers = 'key_BOOLEAN_patrol="true" '
    # The loops keep four cells from the doors of the courtyard and the tram stop: walkers open
    # doors, and the guards would see the hero waiting at the entry.
    north = walk_route([(13, 3), (20, 3), (28, 3), (28, 5), (20, 5), (13, 5)])
    street = walk_route([(13, 7), (21, 7), (30, 7), (30, 10), (21, 10), (13, 10)])
    south = walk_route([(13, 12), (21, 12), (29, 12), (29, 15), (21, 15), (13, 15)])
    # The paymasters' loop goes through an arch of each arcade.
    rounds = walk_route([(15, 3), (23, 3), (23, 8), (29, 8), (27, 13), (20, 14), (14, 13), (14, 8)])
    legend = {
        "T": ("actors/civilian.xml", "paymaster_{n}", TARGET + " " + shoppers + rounds, 0),
        "v": ("actors/civilian.xml", None, shoppers + north, 0),
        "y": ("actors/civilian.xml", None, shoppers + street, 0),
        "w": ("actors/civilian.xml", None, shoppers + south, 0),
        "g": ("actors/soldier.xml", None, "", 90),
        "G": ("actors/soldier.xml", None, "", 270),
        "q": ("actors/soldier.xml", "street_patrol", shoppers + street, 180),
        "r": ("actors/riot-guard.xml", "market_riot_guard", "", 0),
        "d": ("actors/attack-drone.xml", None, "", 0),
        "t": ("actors/table-round.xml", None, 'key_BOOLEAN_has_bottles="true" key_INTEGER_max_bottles="3"', 0),
        "u": ("actors/uld-closed.xml", None, "", 0),
        "B": ("actors/biotank.xml", None, "", 0),
        "k": ("actors/bird.xml", None, "", 0),
        "$": ("actors/credit-chip.xml", None, "", 0),
        "+": ("actors/medikit.xml", None, "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
    }
    m = Mission("Market Street", plan, legend, 9407, ASPHALT, CONCRETE, (0.30, 0.28, 0.36))
    # Spinner planes cross above the market from west to east.
    m.extra_actors.append(("market_air_lane", "actors/traffic-lane.xml", 0, 8, 0,
                           'z="-100" key_STRING_actor_to_spawn="actors/spinner-plane.xml" '
                           'key_INTEGER_num_prespawns="2" key_FLOAT_distance_to_cover="1860"'))
    lights(m, [(5, 4), (5, 13), (14, 2), (24, 3), (16, 8), (27, 9), (14, 14), (25, 14)], radius=400,
           colour=(1.0, 0.78, 0.5))
    m.decal_text(3, 7, "LANTERN ROW")
    m.decal_text(18, 1, "NIGHT MARKET", scale=1.5, colour=(1.0, 0.8, 0.4, 0.7))
    m.decal_text(2, 11, "TRAM STOP", scale=1.5)
    m.decal_marks(6, MARKS + ["decals/bullet-hole-wood-1.png"])
    m.emitter("noodle_steam", 21, 2, "effects/steam.xml", 0.7)
    m.emitter("grill_smoke", 24, 14, "effects/smoke.xml", 0.5)
    m.sound("market_hum", 20, 9, "sfx/ambient-loop", 420)
    m.sound("lantern_buzz", 14, 2, "sfx/arc-loop", 200, volume=0.4)
    return m


def tram_depot():
    """Act 2. The smugglers keep three ledgers in the tram depot: one in the sheds, one in the
    office with the blue keycard, one in the workshop's strongroom, whose blue door that keycard
    opens. Three lockers hold their cut and roll the loot of a closed and a premium box (opening
    them all earns the looter's medal). Parked trams stand between the guards of the hall, an auto
    turret watches it, a mine lies in the workshop; a revolving barrier turns at its east end. In
    the yard a gun turret and a spider of the players' side hold the way back."""
    plan = [
        "################################",
        "#........#.....................#",
        "#..L..u..#..p................X.#",
        "#........#....#########........#",
        "#..g.....D......g........A.....#",
        "#..h.....#....#########.....d..#",
        "#........#......W..s......p....#",
        "#......g.#.....................#",
        "####D#####.....$...............#",
        "#........#####D##########D######",
        "#..E.....#.........#...........#",
        "#.....F..#..j...m..#...g...L...#",
        "#........D.........D...........#",
        "#........#####.....#.....h.....#",
        "#........#...Q..g..#..d........#",
        "#.S......#.L.#.+...#......g..K.#",
        "################################",
    ]
    ledger = 'key_BOOLEAN_is_mission_collect_target="true"'
    legend = {
        "L": ("actors/data-core.xml", "ledger_{n}", ledger, 0),
        "h": ("actors/hacker-box.xml", "locker_{n}", 'key_STRING_force_loot_table="actors/box-closed.xml"', 0),
        "j": ("actors/hacker-box.xml", "premium_locker", 'key_STRING_force_loot_table="actors/premium-box.xml"', 0),
        "Q": ("actors/door-blue.xml", "strongroom_door", "", "door_y"),
        "K": ("actors/key-blue.xml", "blue_keycard", "", 0),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        "g": ("actors/soldier.xml", None, "", 180),
        "s": ("actors/riot-guard.xml", "hall_riot_guard", "", 180),
        "d": ("actors/attack-drone.xml", None, "", 0),
        "A": ("actors/auto-turret.xml", "hall_turret", "", 180),
        "m": ("actors/enemy-mine.xml", None, "", 0),
        "F": ("actors/companion-turret.xml", "yard_turret", "", 0),
        "S": ("actors/companion-spider.xml", "yard_spider", "", 0),
        "W": ("actors/wall-broken-inner.xml", None, "", 90),
        "p": ("actors/power-cell.xml", None, "", 0),
        "u": ("actors/uld-closed.xml", None, "", 0),
        "$": ("actors/credit-box.xml", None, "", 0),
        "+": ("actors/medikit.xml", None, "", 0),
    }
    m = Mission("Tram Depot", plan, legend, 9408, GRATE, ASPHALT, (0.32, 0.34, 0.40))
    # Spinner planes cross above the hall from east to west.
    m.extra_actors.append(("depot_air_lane", "actors/traffic-lane.xml", 31, 4, 180,
                           'z="-100" key_STRING_actor_to_spawn="actors/spinner-plane.xml" '
                           'key_INTEGER_num_prespawns="2" key_FLOAT_distance_to_cover="1860"'))
    lights(m, [(5, 3), (5, 12), (12, 2), (20, 4), (28, 3), (20, 7), (14, 12), (25, 12)], radius=420,
           colour=(0.85, 0.9, 1.0))
    m.decal_text(2, 1, "SHEDS", scale=1.5)
    m.decal_text(19, 8, "DEPOT 7")
    m.decal_text(11, 13, "STRONGROOM", scale=1.0, colour=(1.0, 0.5, 0.4, 0.7))
    m.decal_text(23, 10, "OFFICE", scale=1.5)
    m.decal_marks(10, MARKS)
    m.emitter("tram_steam", 23, 4, "effects/steam.xml", 0.8)
    m.emitter("workshop_dust", 16, 12, "effects/little-dust.xml", 0.9)
    m.sound("catenary_arc", 18, 4, "sfx/arc-loop", 260, volume=0.5)
    m.sound("depot_hum", 24, 12, "sfx/ambient-loop", 320)
    m.tell("taken", "blue_keycard", "Blue keycard taken^The strongroom's blue door opens for you")
    # At the hall's east end, where the trams turn, a revolving barrier keeps turning: cover that
    # moves, and a shove for whoever runs into it. Off the ways to the exit, the office and the cell.
    m.extra_actors.append(("revolving_barrier", "actors/revolving-barrier.xml", 29, 7, 0, ""))
    return m


# The act's music: a track of the in-game playlist (music/in-game/), played when a mission starts.
MUSIC = "music/in-game/Rain_and_Neon"

MISSIONS = [
    ("m05-clinic.xml", clinic),
    ("m06-server-farm.xml", server_farm),
    ("m07-market-street.xml", market_street),
    ("m08-tram-depot.xml", tram_depot),
]
