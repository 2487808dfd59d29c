#!/bin/sh
# From outside, in an X server of its own (1280x720, or the size given after the game), with the
# hero's trace: "Intro" starts the
# mission and D moves the hero; Escape opens the pause menu and D then leaves him where he is;
# Escape closes it and D moves him again; Escape and a click on "Restart" start the mission again
# (the player's input set up anew); Escape and a click on "Quit to Menu" save the profiles and go
# back to the start menu. No line of the run says something "waits for its subsystem" (every
# service the loop reaches is the real one), and no warning comes more than five times. The HUD
# once the hero has control and the pause menu once it stands are dumped (KVORN_SHOTS, when set,
# names a folder that gets them as PNG, "<size>-hud.png" and "<size>-pause-menu.png").
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

# Holds D for a second of the game's clock (the stage's trace stands while the stage is paused).
hold_d() {
    xdotool keydown d || return 1
    kvorn_game_sleep 1
    held=$?
    xdotool keyup d
    kvorn_game_sleep 1 && return $held
}

# The log holds more than COUNT lines with TEXT (the boot saves and starts the start menu too).
more_lines() {
    [ "$(kvorn_log_count -F "$1")" -gt "$2" ]
}

# A click at the 1280x720 layouts' (X, Y), scaled to the window.
click() {
    xdotool mousemove --window "$kvorn_window" $(($1 * width / 1280)) $(($2 * height / 720)) && sleep 0.3 &&
        xdotool click 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    width=${4%x*}
    height=${4#*x}
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --user-dir "$run/game" --unattended --size "$4" \
        --features TRACE_PLAYER
    kvorn_click_intro "$width" "$height" || fail "no mission"
    kvorn_wait_line "PushScreen: 'Stage'" 90 || fail "no stage"
    kvorn_wait_line " ms control 1" 60 || fail "the hero has no control"
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    kvorn_game_sleep 1 || fail "the game stopped"
    kvorn_dump_frozen "$kvorn_window" "$run/shots/hud.xwd" || fail "no window dump of the HUD"
    start=$(kvorn_hero_at)
    hold_d || fail "D was not held"
    moved=$(kvorn_hero_at)
    [ "$start" != "$moved" ] || fail "D did not move the hero: $start"

    xdotool key Escape
    kvorn_wait_line "PushScreen: 'GamePopMenu'" 30 || fail "Escape opened no pause menu"
    kvorn_wait_entered GamePopMenu 30 || fail "the pause menu did not come in"
    kvorn_game_sleep 0.5 || fail "the game stopped"
    kvorn_dump_frozen "$kvorn_window" "$run/shots/pause-menu.xwd" || fail "no window dump of the pause menu"
    paused=$(kvorn_hero_at)
    hold_d || fail "D was not held"
    [ "$(kvorn_hero_at)" = "$paused" ] || fail "the hero moved under the pause menu: $paused -> $(kvorn_hero_at)"

    xdotool key Escape
    kvorn_wait_line "Removing 'GamePopMenu' from Screen Stack." 30 || fail "Escape did not close the pause menu"
    resumed=$(kvorn_hero_at)
    hold_d || fail "D was not held"
    [ "$(kvorn_hero_at)" != "$resumed" ] || fail "the hero did not move after the pause menu: $resumed"

    xdotool key Escape
    kvorn_wait_entered GamePopMenu 30 2 || fail "Escape did not open the pause menu again"
    stages=$(kvorn_log_count -F "PushScreen: 'Stage'")
    # "Restart" sits at (0.8, 0.41) of the 1280x720 window.
    for _ in 1 2 3; do
        click 1024 295
        kvorn_until 30 more_lines "PushScreen: 'Stage'" "$stages" && break
    done
    more_lines "PushScreen: 'Stage'" "$stages" || fail "Restart did not start the mission again"
    kvorn_watch --has " ms control 1" --count 2 --game-seconds 60 || fail "the hero has no control after the restart"

    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    kvorn_game_sleep 1
    xdotool key Escape
    kvorn_wait_entered GamePopMenu 30 3 || fail "Escape did not open the pause menu after the restart"
    saves=$(kvorn_log_count -F "Saving all profiles.")
    menus=$(kvorn_log_count -F "Timeline starting event 'StartMenu' after transition")
    # "Quit to Menu" sits at (0.8, 0.76) of the 1280x720 window.
    for _ in 1 2 3; do
        click 1024 547
        kvorn_until 20 more_lines "Saving all profiles." "$saves" && break
    done
    more_lines "Saving all profiles." "$saves" || fail "the quit saved no profiles"
    kvorn_until 60 more_lines "Timeline starting event 'StartMenu' after transition" "$menus" ||
        fail "the quit did not reach the start menu"
    kvorn_stop
    exit 0
fi

size=${2:-1280x720}
kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run/shots"
xvfb-run -a -s "-screen 0 ${size}x24" sh "$0" "$kvorn" --drive "$run" "$size" || { tail -n 30 "$run/game.txt"; exit 1; }
if [ -n "${KVORN_SHOTS:-}" ] && command -v convert > /dev/null; then
    mkdir -p "$KVORN_SHOTS"
    for shot in "$run"/shots/*.xwd; do
        [ -f "$shot" ] && convert "$shot" "$KVORN_SHOTS/$size-$(basename "$shot" .xwd).png"
    done
fi
status=0
for text in "Unknown Property" "Unable to call" "screen not found" "waits for its subsystem" \
    "bitmap is already loaded in renderer"; do
    if grep -rh "$text" "$run/game.txt" "$run/game" 2>/dev/null | head -n 3 | grep .; then
        echo "the log has \"$text\""
        status=1
    fi
done
repeated=$(grep -h "\[WARNING\]" "$run/game.txt" 2>/dev/null | sort | uniq -c | awk '$1 > 5' | head -n 5)
if [ -n "$repeated" ]; then
    echo "warnings repeated more than five times:"
    echo "$repeated"
    status=1
fi
exit $status
