#!/bin/sh
# Makes the test sounds with sox, reproducibly (-R: fixed seeds, no dither noise, no dates).
# Usage: tools/gen-sounds.sh [OUTPUT_DIR]            (default: tests/fixtures/audio)
#        tools/gen-sounds.sh --weapons [DATA_DIR]    the weapon sounds (default: data/base)
#        tools/gen-sounds.sh --metagame [DATA_DIR]   the metagame's and the results' sounds and music
#        tools/gen-sounds.sh --ui [DATA_DIR]         the UI widgets' sounds (default: data/base)
#        tools/gen-sounds.sh --game [DATA_DIR]       placeholders for the game's preloaded sounds
#        tools/gen-sounds.sh --citizens [DATA_DIR]   the citizens' voice lines, the police car's sounds, the melee charge
#        tools/gen-sounds.sh --story [DATA_DIR]      the speeches, the cut-scenes' and the menu backdrop's sounds
#        tools/gen-sounds.sh --doors [DATA_DIR]      the sliding doors' sounds and the laser barrier's burn loop
#        tools/gen-sounds.sh --music [DATA_DIR]      the soldiers' and the drone's voices, the in-game music
# The outputs are committed; the tests run this into a temporary folder and compare bytes.
set -eu
usage() {
    cat <<'EOF_USAGE'
usage: gen-sounds.sh [OUTPUT_DIR]
           makes the test sounds into OUTPUT_DIR (default: tests/fixtures/audio)
       gen-sounds.sh --weapons [DATA_DIR]
           makes the weapon sounds into DATA_DIR (default for every form below: data/base)
       gen-sounds.sh --metagame [DATA_DIR]
           makes the metagame's and the results' sounds and music
       gen-sounds.sh --ui [DATA_DIR]
           makes the UI widgets' sounds
       gen-sounds.sh --game [DATA_DIR]
           makes the game's preloaded sounds
       gen-sounds.sh --citizens [DATA_DIR]
           makes the citizens' voice lines, the police car's sounds and the melee charge
       gen-sounds.sh --story [DATA_DIR]
           makes the speeches and the cut-scenes' and menu backdrop's sounds
       gen-sounds.sh --doors [DATA_DIR]
           makes the sliding doors' sounds and the laser barrier's burn loop
       gen-sounds.sh --music [DATA_DIR]
           makes the soldiers' and the drone's voices and the in-game music
EOF_USAGE
}
case "${1:-}" in
    -h | --help)
        usage
        exit 0
        ;;
    --weapons | --metagame | --ui | --game | --citizens | --story | --doors | --music | "") ;;
    -*)
        echo "gen-sounds.sh: unknown option '$1'" >&2
        usage >&2
        exit 2
        ;;
esac
command -v sox >/dev/null || { echo "gen-sounds.sh: sox is not installed" >&2; exit 1; }

if [ "${1:-}" = "--weapons" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx/weapons"
    w() { # name seconds synth arguments...; 16-bit mono 22050 Hz with a short fade out
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/weapons/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.02 vol 0.5
    }
    w pistol-fire 0.12 square 180 square 90
    w rifle-fire 0.09 square 220 square 110
    w shotgun-fire 0.2 square 120 square 60
    w minigun-fire 0.05 square 260
    w charger-fire 0.25 sine 900-300
    w launcher-fire 0.2 sine 160-60
    w knife-swing 0.15 sine 1200-400
    w empty-clip 0.05 sine 1500
    w reload 0.4 square 300 square 330
    w charge 1.5 sine 200-900
    w spin-up 0.6 sawtooth 40-180
    w spin-loop 0.2 sawtooth 180
    w spin-down 0.6 sawtooth 180-40
    w shock_hit_01 0.15 square 500-200
    w reload_done 0.15 sine 1200 sine 1800
    w throw_grenade 0.18 sine 500-250
    w grenade-launcher-fire 0.22 sine 180-50 square 90-40
    # The hero's melee: the swing, the charged swing and the stab.
    w melee_player 0.2 sine 900-300
    w melee_player_charged 0.35 sawtooth 700-200 sine 300-100
    w stab 0.12 square 1400-500
    exit 0
fi

if [ "${1:-}" = "--game" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx"
    g() { # name seconds synth arguments...; as the weapon sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.02 vol 0.5
    }
    g stun-pulse-charge 1.0 sine 150-600
    g stun_pulse 0.4 square 90 sine 45
    g emp_pulse 0.5 sawtooth 600-80
    g drain 0.6 sine 400-200
    g spawn_loot 0.25 sine 700-1400
    g subtle-tech_interface_01 0.15 sine 1200 sine 1800
    g mythic_loot 0.8 sine 440-880 sine 660-1320
    g counter 0.05 sine 1000
    g counter_done_normal 0.3 sine 660
    g counter_done_record 0.5 sine 880 sine 1320
    # The notification feed's kinds: good rises, bad falls, neutral holds.
    g notification-good 0.25 sine 660-990
    g notification-bad 0.3 square 330-220
    g notification-neutral 0.2 sine 740
    # The HUD's: a weapon crate opening, a looted weapon's level rising, the last target down.
    g open_weapon_crate 0.3 square 200-500 sine 400-1000
    g weapon_loot_level_upgrade 0.5 sine 523-1046 sine 784-1568
    g completed 0.6 sine 523 sine 659 sine 784 tremolo 6 40
    # The shock arcs' hum, one second a loop.
    g arc-loop 1.0 sawtooth 120 sine 240 tremolo 30 60
    # The crackle over a fire trail, looped while its patches burn.
    g fire-loop 1.0 brownnoise sine 90 tremolo 17 70
    # The Spiderbot's: its scream and area-attack start, its dying whine and the 1.5-s death blow
    # whose length times its shake.
    g spiderbot-scream 0.8 sawtooth 300-900 tremolo 12 60
    g spiderbot-aoe-start 0.4 square 120-480
    g spiderbot-die 1.0 sawtooth 400-60
    g spiderbot-blow 1.5 square 60 sine 30 tremolo 10 80
    # The area killer's strike warning.
    g proximity_mine_beep 0.12 sine 1760 square 880
    # The mission rules' blast: a bomb that goes off.
    g explosion-explosive 1.2 brownnoise sine 70-25 tremolo 9 60
    # The special abilities': a refused press, the dash's start and end.
    g no_energy 0.25 square 220-110
    g dash_activated 0.2 sawtooth 300-1200
    g dash_deactivated 0.2 sawtooth 1200-300
    # Placed charges and companions: a mine or charge set down, the remote trigger, a companion.
    g set-mine 0.2 square 600-300
    g triggerc4 0.3 square 1500 sine 750 tremolo 20 70
    g companion_spawned 0.4 sine 400-800 sine 600-1200
    # The hero's: the cloak, the hacking loop and its end, a stat point bought and refused (its melee
    # sounds are with the weapons').
    g shadow-cloak 0.6 sine 600-150 tremolo 14 70
    g hacking-loop 1.0 square 440 square 660 tremolo 10 80
    g hacking-complete 0.4 sine 660 sine 990
    g stat-buy 0.3 sine 523-1046
    g stat-buy-fail 0.3 square 330-220
    # The shop's: a purchase, a refusal, research funded, the enhancement grid opening and an
    # enhancement taken out of its slot.
    g purchase_enhancement 0.35 sine 660-1320 sine 990-1980
    g not_enough_credits 0.3 square 220-160
    g research-funded 0.7 sine 523 sine 659 sine 1046 tremolo 5 30
    g open-enhancement-select 0.25 sine 400-900
    g enhancement_remove_from_slot 0.2 sine 900-400
    # The weapons side of the shop: a weapon taken up (bought, equipped).
    g gun_cock_heavy 0.25 square 180-90 sine 1200-600
    # The cash machine's two answers to a player who cannot hack it.
    mkdir -p "$out/sfx/ui_speech"
    g ui_speech/atm_response_1 0.4 square 330-220 sine 165
    g ui_speech/atm_response_2 0.5 square 294-196 sine 147
    # A grenadier's alarm when it starts its self-destruct countdown.
    mkdir -p "$out/sfx/actors/alert_sounds"
    g actors/alert_sounds/self_destruct 0.8 square 880 square 660 tremolo 8 90
    # The physics materials' impact sounds (physics-materials.xml names them under sounds/).
    mkdir -p "$out/sounds"
    i() { # name seconds synth arguments...
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sounds/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.02 vol 0.4
    }
    i impact-bullet-concrete-1 0.08 square 900-300
    i impact-bullet-concrete-2 0.08 square 800-250
    i impact-flesh-concrete 0.12 sine 160-80
    i impact-bullet-metal-1 0.1 sine 2200-1400
    i impact-bullet-metal-2 0.1 sine 2000-1200
    i impact-wood-metal 0.1 square 600-400
    i impact-bullet-flesh-1 0.08 sine 220-110
    i impact-bullet-wood-1 0.08 square 500-250
    i impact-metal-wood 0.1 square 700-350
    exit 0
fi

if [ "${1:-}" = "--citizens" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx/kvorn"
    c() { # name seconds synth arguments...; as the weapon sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.05 vol 0.5
    }
    # Thanks rise, a call to stop falls; each line its own pitch so that a listener tells them apart.
    c kvorn/citizen-rescue-1 0.5 sine 300-500 tremolo 12 50
    c kvorn/citizen-rescue-2 0.5 sine 340-560 tremolo 10 50
    c kvorn/citizen-rescue-3 0.5 sine 380-620 tremolo 14 50
    c kvorn/citizen-stop-1 0.4 sine 500-300 tremolo 12 50
    c kvorn/citizen-stop-2 0.4 sine 560-340 tremolo 10 50
    c car-door-open 0.3 square 120-200 sine 900-600
    c car-door-close 0.25 square 200-80 sine 300
    # The police car setting down and lifting off: a rotor's beat falling, then rising.
    c kvorn-car-landing 1.2 sawtooth 90-45 sine 300-150 tremolo 9 60
    c kvorn-car-taking-off 1.2 sawtooth 45-90 sine 150-300 tremolo 9 60
    # A melee blow charged to the full: a bright ping.
    c melee_charge_max 0.3 sine 1600 sine 2400 tremolo 20 30
    exit 0
fi

if [ "${1:-}" = "--story" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx/speeches" "$out/sfx/kvorn" "$out/music/story"
    s() { # name seconds synth arguments...; as the citizens' sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.05 vol 0.5
    }
    # The speeches: two variants of each, a voice-like warble whose pitch names the speech.
    n=0
    for id in MissionStart MissionOverSuccess MissionOverFailed EnteringMetagame CollectibleFound \
        InstallCyberware WeaponUpgraded MapMedalsAdded NewEnhancement NewWeapon NewAbility; do
        n=$((n + 1))
        low=$((180 + 20 * n))
        s "sfx/speeches/$id-1" 0.9 sine "$low-$((low + 120))" tremolo 9 60
        s "sfx/speeches/$id-2" 0.9 sine "$((low + 60))-$low" tremolo 11 60
    done
    # The intro's ambient loop (one second), the cut-scenes' sting and their music bed.
    s sfx/kvorn/intro-ambient 1.0 brownnoise sine 55 tremolo 3 40
    s sfx/kvorn/cutscene-sting 0.6 sine 220-440 sine 330-660
    s music/story/story-bed 4 sine 196 sine 247 sine 294 tremolo 2 30
    # The menu backdrop's: a shield hit and a cry of pain.
    s sfx/riot-shield-hit 0.25 square 180-90 brownnoise
    s sfx/pain 0.35 sawtooth 420-260 tremolo 18 60
    exit 0
fi

if [ "${1:-}" = "--doors" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx"
    d() { # name seconds synth arguments...; as the citizens' sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.05 vol 0.5
    }
    # A slide up to open, a heavier and longer one for locked doors, a slide down to close; a rising
    # chime for a key that fits and a low buzz for one that does not; a crackling hum to loop.
    d door-open 0.25 brownnoise sine 300-500
    d door_heavy_open 1.0 brownnoise sine 120-260
    d door-close 0.25 brownnoise sine 500-300
    d unlock_door 0.4 sine 600-1200
    d unlock_door_fail 0.3 square 110
    d laser-burn 0.5 pinknoise sine 180 tremolo 30 60
    exit 0
fi

if [ "${1:-}" = "--music" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx/soldier" "$out/music/in-game/CHANNEL"
    v() { # name seconds synth arguments...; as the citizens' sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/soldier/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.05 vol 0.5
    }
    # The soldiers' voices: two falling death cries, a burst for a soldier torn apart, a short grunt
    # of pain (0.8 s: the next may come a second later) and a rising call of alarm.
    v die-01 0.7 sawtooth 320-90 tremolo 9 60
    v die-02 0.8 sawtooth 280-70 tremolo 7 60
    v gibbed-01 0.5 brownnoise sawtooth 200-40 tremolo 15 70
    v hurt-01 0.8 sawtooth 240-160 tremolo 11 50
    v alert-01 0.4 square 300-600 tremolo 8 40
    # The attack drone's alarm: two quick electronic chirps.
    mkdir -p "$out/sfx/drone"
    sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/drone/alert-01.wav" synth 0.3 square 1200-1800 tremolo 14 90 \
        fade 0 0.3 0.05 vol 0.4
    # The in-game tracks: 20 s of slow chords under a pulse, loud enough to be heard over the game.
    # Night_Drive comes as Ogg Vorbis and as MP3 (one track in two formats); CHANNEL holds a stem
    # that is never a track of its own.
    m() { # file seconds synth arguments...
        file=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 2 -n "$@" "$out/music/in-game/$file" synth "$seconds" \
            sine 110 sine 165 sine 220 tremolo 2 40 fade 1 "$seconds" 1 vol 0.5
    }
    m Night_Drive.ogg 20 -C 0
    m Night_Drive.mp3 20 -C 64
    sox -R -r 22050 -c 2 -n -C 0 "$out/music/in-game/Rain_and_Neon.ogg" synth 20 \
        sine 147 sine 220 pinknoise tremolo 3 50 fade 1 20 1 vol 0.4
    sox -R -r 22050 -c 1 -n -C 0 "$out/music/in-game/CHANNEL/left.ogg" synth 20 sine 110 vol 0.3
    exit 0
fi

if [ "${1:-}" = "--ui" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx"
    # Pointer over and click of the UI widgets: short, 16-bit mono 22050 Hz PCM.
    sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/ui-over.wav" synth 0.04 sine 1800 fade 0 0.04 0.02 vol 0.3
    sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/ui-click.wav" synth 0.07 square 700-400 fade 0 0.07 0.03 vol 0.4
    # The sound source's ambient loop: one second of whole cycles, so that looping has no seam.
    sox -R -r 22050 -c 1 -b 16 -n "$out/sfx/ambient-loop.wav" synth 1 sine 220 sine 330 vol 0.3
    exit 0
fi

if [ "${1:-}" = "--metagame" ]; then
    out=${2:-$(dirname "$0")/../data/base}
    mkdir -p "$out/sfx" "$out/music/mission-won" "$out/music/mission-failed"
    mkdir -p "$out/sfx/gembine" "$out/music/metagame"
    m() { # path seconds synth arguments...; as the weapon sounds
        name=$1 seconds=$2
        shift 2
        sox -R -r 22050 -c 1 -b 16 -n "$out/$name.wav" synth "$seconds" "$@" fade 0 "$seconds" 0.05 vol 0.4
    }
    # The hub's and the results' sounds: a medal shown, a mission revealed, a marker pressed, a
    # cheat applied, the stage preview appearing.
    m sfx/pickup_health 0.2 sine 880-1320
    m sfx/booster-pickup 0.3 sine 440-880 sine 660-1320
    m sfx/button-press 0.06 square 600-400
    m sfx/enhancement_remove 0.2 square 500-200
    m sfx/minimap-appears 0.4 sine 200-800
    # An achievement unlocked: two quick rising notes.
    m sfx/achievement-unlock 0.5 sine 660-880 sine 990-1320 tremolo 8 30
    # The results' music: a rising chord when won, a falling one when lost.
    m music/mission-won/Victory_In_God 2 sine 523 sine 659 sine 784 tremolo 4 30
    m music/mission-failed/Closed_Doors 2 sine 392-262 sine 311-196
    # The secret levels' screen entered from the results: a low pulse counting down.
    m music/mission-failed/Countdown_To_Doom 4 sine 147 sine 220 tremolo 2 60
    # The gem-combining mini-game: a move, a refused move, a merge (played higher for higher
    # gems), and its calm music loop.
    m sfx/gembine/move 0.12 sine 500-700
    m sfx/gembine/move-invalid 0.15 square 160-120
    m sfx/gembine/combine 0.3 sine 660-990 sine 990-1320
    m music/metagame/Ambient_Space 8 sine 110 sine 165 sine 220 tremolo 0.5 40
    exit 0
fi

out=${1:-$(dirname "$0")/../tests/fixtures/audio}
mkdir -p "$out/sfx/test" "$out/music/test"

tone() { # name seconds frequency rate channels [extra sox options]
    name=$1 seconds=$2 freq=$3 rate=$4 channels=$5
    shift 5
    case $name in *.wav) set -- -b 16 "$@" ;; esac
    sox -R -r "$rate" -c "$channels" -n "$@" "$out/$name" synth "$seconds" sine "$freq" vol 0.5
}

# Effects heard in the outside check: half a second each, 16-bit mono WAV.
tone sfx/test/tone-440.wav 0.5 440 44100 1
tone sfx/test/tone-660.wav 0.5 660 44100 1
# A 10 ms sound for looping streams, and the same as Ogg Vorbis.
tone sfx/test/short.wav 0.01 1000 22050 1
tone sfx/test/short.ogg 0.01 1000 22050 1 -C 0
# Ogg Vorbis at the decode limit: 131072 stereo frames = 524,288 bytes decoded; one frame more.
tone sfx/test/limit.ogg 131072s 500 22050 2 -C 0
tone sfx/test/over.ogg 131073s 500 22050 2 -C 0
# Two seconds of music as .mp3.
tone music/test/two-seconds.mp3 2 330 44100 2 -C 64
