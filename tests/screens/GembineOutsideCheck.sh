#!/bin/sh
# From outside, in an X server of its own (1280x720), on a copy of the data whose start menu shows
# the gem-combining mini-game, seeded and in developer mode: Up, Right, Down and Left change the
# board's pixels; Escape opens the mini-game's options and a held click on "Resume" closes them;
# H reports a high score, whose popup's "OK" starts the secret stage; afterwards the profile has
# the secret stage found and the high score to beat.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

# The log holds more than COUNT lines with TEXT.
more_lines() {
    [ "$(kvorn_log_count -F "$1")" -gt "$2" ]
}

# Presses the left button at (X, Y), holds it for HOLD seconds and lets it go.
held_click() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool mousedown 1 &&
        sleep "$3" && xdotool mouseup 1
}

# Clicks near (X, Y) until the log holds one more line with TEXT (a button's exact place depends
# on its panel's frame).
click_until() {
    before=$(kvorn_log_count -F "$3")
    for offset in 0 12 -12 24; do
        held_click "$1" $(($2 + offset)) 0.2
        kvorn_until 5 more_lines "$3" "$before" && return 0
    done
    return 1
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --developer --seed 7 --size 1280x720
    kvorn_wait_entered Gembine 90 || fail "the mini-game did not come in"
    kvorn_wait_line "Removing 'TimelineTransition' from Screen Stack." 60 || fail "the transition stayed"
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || fail "no window"
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    kvorn_game_sleep 1
    kvorn_dump_frozen "$kvorn_window" "$run/before.xwd" || fail "no window dump"
    # Arrow keys: S would also hold back the new gems in developer mode. Each move changes the board
    # (240 pixels square around "Board" at (0.5, 0.52) of the window); the tutorial's gems come back
    # to their places after the four, so each is compared with the frame before it.
    previous="$run/before.xwd"
    for key in Up Right Down Left; do
        xdotool key "$key"
        kvorn_game_sleep 1
        kvorn_dump_frozen "$kvorn_window" "$run/after-$key.xwd" || fail "no window dump"
        python3 "$here/xwd_band_differs.py" "$previous" "$run/after-$key.xwd" 530 750 265 485 4 ||
            fail "$key changed nothing on the board"
        previous="$run/after-$key.xwd"
    done

    xdotool key Escape
    kvorn_wait_line "PushScreen: 'MiniGameOptions'" 30 || fail "Escape opened no options"
    kvorn_wait_entered MiniGameOptions 30 || fail "the options did not come in"
    # "Resume" sits at the top of the options' panel.
    click_until 640 228 "Removing 'MiniGameOptions' from Screen Stack." || fail "Resume did not close the options"

    kvorn_game_sleep 1
    xdotool key h
    kvorn_wait_line "PushScreen: 'KvornPopup'" 30 || fail "H showed no high-score popup"
    kvorn_wait_entered KvornPopup 30 || fail "the popup did not come in"
    # "OK" sits left of the popup's centre, below its text.
    click_until 510 438 "Timeline starting event 'KvornMission' after transition" || fail "OK started no mission"
    kvorn_wait_line "Loading level 'stages/misc/confiscated-manor.xml' took" 120 || fail "the secret stage did not load"
    kvorn_game_sleep 1
    kvorn_stop
    exit 0
fi

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
ln -s "$here/../../data" "$run/data"
kvorn_start_menu_data "$run/data" "$run/res" Gembine || exit 1
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run" || { tail -n 30 "$run/game.txt"; exit 1; }
status=0
profile="$run/game/profiles/0.xml"
[ -f "$profile" ] || { echo "no profile 0.xml"; ls -R "$run/game"; exit 1; }
text=$(python3 "$here/../framework/profile_text.py" "$profile" 2> /dev/null || cat "$profile")
echo "$text" | tr '\n' ' ' | grep -q '<node id="stages/misc/confiscated-manor.xml"[^>]*found="1"' ||
    { echo "the profile has not the secret stage found"; status=1; }
echo "$text" | tr '\n' ' ' | grep -q '<node id="GEMBINE_HIGHSCORE"[^>]*int="54321"' ||
    { echo "the profile's high score to beat is not 54321"; status=1; }
for text in "Unknown Property" "Unable to call" "screen not found" "Could not load"; do
    if grep -rh "$text" "$run/game.txt" "$run/game" 2>/dev/null | head -n 3 | grep .; then
        echo "the log has \"$text\""
        status=1
    fi
done
exit $status
