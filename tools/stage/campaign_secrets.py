"""The secret missions: the SECRETS map of the catalogue. Each function returns one mission's stage
(campaign_stage.Mission). A player finds each through a "jump_to_mission" marker hidden in a main
mission (campaign_stage.JUMP names the secret a legend character leads to)."""
from campaign_common import ASPHALT, CONCRETE, GRATE, LIGHT, MARKS, REF, TARGET, lights  # noqa: F401
from campaign_stage import Mission, ref_keys  # noqa: F401

COUNTING_HOUSE = "stages/campaign/s01-counting-house.xml"
THE_PIT = "stages/campaign/s02-the-pit.xml"


def counting_house():
    """Secret, found in a corner of the freight yard's bay. The syndicate's counting house: three
    ledgers to take, one on the manager's desk and two in the strongroom, whose door opens to a
    hacked terminal on the counting floor. Supply boxes, a premium box, a hacker box and cash
    machines wait to be looted; an observer by the cash desk raises the alarm, which opens a hatch
    of guards into the clerks' hall."""
    plan = [
        "################################",
        "#.........#.........#........Q.#",
        "#..E......#..T...g..#..L....b..#",
        "#.........#.........#..........#",
        "#..k......D.........G....p..g..#",
        "#.........#.........#..........#",
        "#..c..c...#.g..$..$.#..b....L..#",
        "#.........#......o..#..........#",
        "#.........#####D#########h######",
        "#.........#.........#..........#",
        "#.........#..t......#...g......#",
        "#..b......#.........#..........#",
        "#.........D....s....D....r.....#",
        "#.........#.........#..........#",
        "#..c......#..L...m..#...b...g..#",
        "#..X......#.........#..........#",
        "#.........#....$....#..........#",
        "################################",
    ]
    legend = {
        "L": ("actors/data-core.xml", "ledger_{n}", 'key_BOOLEAN_is_mission_collect_target="true"', 0),
        "g": ("actors/soldier.xml", None, "", 180),
        "s": ("actors/riot-guard.xml", "manager_guard", "", 270),
        "G": ("actors/door-sealed.xml", "strongroom_door", "", "door_x"),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        "T": ("actors/terminal.xml", "strongroom_terminal", REF + 'door="{ref:strongroom_door}"', 0),
        "o": ("actors/player-observer.xml", "cash_desk_observer",
              'key_FLOAT_radius="120" ' + REF + 'hatch="{ref:guard_hatch}" ' + REF + 'siren="{ref:alarm}"', 0),
        "h": ("actors/wall-hatch.xml", "guard_hatch",
              'key_STRING_actor_to_spawn="actors/soldier.xml" key_BOOLEAN_start_automatically="false" '
              'key_INTEGER_max_spawns_total="4" key_INTEGER_max_living_spawns="2"', 90),
        "b": ("actors/box-closed.xml", "supply_box_{n}", "", 0),
        "p": ("actors/premium-box.xml", "premium_box", "", 0),
        "k": ("actors/hacker-box.xml", "dock_box", "", 0),
        "$": ("actors/cash-machine.xml", "cash_machine_{n}", "", 0),
        "r": ("actors/credit-box.xml", None, "", 0),
        "m": ("actors/medikit.xml", None, "", 0),
        "t": ("actors/table-round.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
        # The catalogue collectible hidden here (kvorn/collectibles.xml).
        "Q": ("actors/collectible-item.xml", "book_of_secrets", 'key_STRING_collectible_id="BOOK_OF_SECRETS"', 0),
    }
    m = Mission("Counting House", plan, legend, 9501, CONCRETE, LIGHT, (0.40, 0.38, 0.32))
    lights(m, [(5, 3), (5, 13), (15, 3), (25, 3), (15, 12), (25, 12)], radius=440, colour=(1.0, 0.9, 0.6))
    m.light(28, 5, 220, (1.0, 0.8, 0.3))
    m.decal_text(12, 1, "COUNTING FLOOR", scale=1.5)
    m.decal_text(22, 7, "STRONGROOM", scale=1.5, colour=(1.0, 0.85, 0.4, 0.7))
    m.decal_text(3, 9, "DOCK 7", colour=(0.8, 0.8, 0.8, 0.5))
    m.decal_marks(8, MARKS)
    m.emitter("dock_vent", 8, 16, "effects/steam.xml", 0.8)
    m.emitter("shredder_smoke", 12, 9, "effects/smoke.xml", 0.6)
    m.sound("counting_machines", 15, 4, "sfx/ambient-loop", 300)
    m.sound("alarm", 25, 9, "sfx/notification-bad", 400, looping=False, volume=1.0,
            extra='trigger_on_enter_radius="false"')
    m.tell("hack", "strongroom_terminal", "The strongroom door is open")
    return m


def the_pit():
    """Secret, found in a corner of the undercroft's east vault. A fight ring under the sewer works:
    three pit fighters on the sand, spectators in the gallery, the champion in his cage. A watchdog
    watches the fighters: with them down, the cage opens, and the way out lies behind the champion.
    Bio tanks line the pit; fire baskets burn at its corners."""
    plan = [
        "################################",
        "#......#.............#.........#",
        "#..E...#..v...v...v..#..a...m..#",
        "#......D.............D.........#",
        "#......#...t.....t...#....g....#",
        "###D#######D#####D#####D########",
        "#......#.................#.....#",
        "#..w...#...f.........f...#..S..#",
        "#......#.................G.....#",
        "#......#....p.....p......#....c#",
        "#......D.................#.....#",
        "#..b...#.........p.......###D###",
        "#......#..y..........y...#.....#",
        "#......#.................#.....#",
        "#..c...#...f.........f...#..X..#",
        "#......#.................#.....#",
        "################################",
    ]
    legend = {
        "S": ("actors/riot-guard.xml", "champion", TARGET, 180),
        "p": ("actors/soldier.xml", "fighter_{n}", "", 0),
        "g": ("actors/soldier.xml", "bookie_guard", "", 180),
        "G": ("actors/door-sealed.xml", "cage_door", "", "door_x"),
        "D": ("actors/door-sliding.xml", None, "", "door_x"),
        "w": ("actors/logic/watchdog.xml", "fighter_watchdog",
              ref_keys("watched", ["fighter_1", "fighter_2", "fighter_3"]) + " " + REF + 'cage="{ref:cage_door}"', 0),
        "v": ("actors/civilian.xml", "spectator_{n}", "", 90),
        "y": ("actors/biotank.xml", None, "", 0),
        "f": ("actors/fire.xml", None, "", 0),
        "a": ("actors/autodoc.xml", "bookie_autodoc", "", 0),
        "m": ("actors/medikit.xml", None, "", 0),
        "t": ("actors/table-round.xml", None, "", 0),
        "b": ("actors/barrel-explosive.xml", None, "", 0),
        "c": ("actors/crate-wood.xml", None, "", 0),
    }
    m = Mission("The Pit", plan, legend, 9502, GRATE, ASPHALT, (0.30, 0.26, 0.24))
    lights(m, [(3, 3), (14, 2), (26, 2), (3, 12), (28, 8), (28, 14)], radius=400, colour=(1.0, 0.8, 0.6))
    lights(m, [(11, 7), (21, 7), (11, 14), (21, 14)], radius=300, colour=(1.0, 0.6, 0.3))
    m.decal_text(13, 10, "THE PIT", scale=2.5, colour=(0.9, 0.3, 0.2, 0.6))
    m.decal_text(26, 6, "CHAMPION", scale=1.2)
    m.decal_marks(14, MARKS)
    m.emitter("pit_smoke", 16, 6, "effects/smoke.xml", 0.7)
    m.emitter("brazier_nw", 11, 7, "effects/fire.xml", 0.5)
    m.emitter("sump_steam", 2, 15, "effects/steam.xml", 0.9)
    m.sound("crowd_roar", 14, 3, "sfx/ambient-loop", 360)
    m.sound("braziers", 16, 10, "sfx/fire-loop", 320)
    # The fighters' warm-up room keeps two training dummies: a place to try a blow before the sand.
    m.extra_actors.append(("warmup_dummy_1", "actors/training-dummy.xml", 5, 8, 180, ""))
    m.extra_actors.append(("warmup_dummy_2", "actors/training-dummy.xml", 5, 13, 180, ""))
    m.tell("hack", "fighter_watchdog", "The cage door is open")
    return m


# The act's music: a track of the in-game playlist (music/in-game/), played when a mission starts.
MUSIC = "music/in-game/Rain_and_Neon"

MISSIONS = [
    ("s01-counting-house.xml", counting_house),
    ("s02-the-pit.xml", the_pit),
]
