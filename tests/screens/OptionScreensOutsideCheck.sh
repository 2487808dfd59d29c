#!/bin/sh
# From outside, in an X server of its own (1600x900), on a copy of the data whose start menu shows
# the display options: "1024x768" and "Apply" make the window 1024x768, and 13 s later the old
# 1280x720 is back; "Apply" and "Keep" store the mode under "!SETTINGS", and the next start without
# --size opens at 1024x768. On the controls screen, "Key_FIRE", F and Escape make F fire's key, and
# a second start keeps it: its quit saves the profile again (the time played grows), with F still
# fire's key.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

# The window's size, "WxH".
window_size() {
    xwininfo -id "$kvorn_window" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

is_size() {
    [ "$(window_size)" = "$1" ]
}

# The profiles are saved scrambled: their XML text.
profile_text() {
    python3 "$here/../framework/profile_text.py" "$1" 2> /dev/null
}

# F is fire's key in the profile of the run folder $1 (default: this run's).
fire_bound() {
    profile_text "${1:-$run}/game/profiles/0.xml" | grep -q '<node id="fire" wasdmouse="70"'
}

# The time played (ms) the profile of the run folder $1 holds.
time_played() {
    profile_text "$1/game/profiles/0.xml" | sed -n 's/.*id="time_active" value="\([0-9]*\)".*/\1/p'
}

stored_size() {
    profile_text "$run/game/profiles/index.xml" | grep -q 'id="DISPLAY_WIDTH"'
}

click_at() {
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool click 1
}

# Starts the game on RUN's data and user folder (ARG... added) and waits until SCREEN takes input.
start_on() {
    screen="$1"
    shift
    kvorn_start "$run/game" "$run/game.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended \
        --features FREE_RESOLUTION "$@"
    kvorn_wait_entered "$screen" 90 || return 1
    kvorn_wait_line "Removing 'TimelineTransition' from Screen Stack." 60 || return 1
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || return 1
    sleep 0.5
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    return 0
}

# On the 1280x720 layout: the list's "1024x768" line (the seventh on a 1600x900 desktop) and "Apply".
apply_1024() {
    click_at 260 281 && click_at 384 593
}

case "${2:-}" in
--drive-display)
    run="$3"
    start_on DisplayOptions --size 1280x720 || fail "the display options did not come in"
    is_size 1280x720 || fail "the window started at $(window_size)"
    apply_1024
    kvorn_wait_entered KeepDisplaySettings 20 || fail "Apply asked nothing"
    kvorn_until 2 is_size 1024x768 || fail "Apply left the window at $(window_size)"
    kvorn_until 30 is_size 1280x720 || fail "the old mode did not come back: $(window_size)"
    kvorn_wait_line "Removing 'KeepDisplaySettings' from Screen Stack." 10 || fail "the question stayed"
    sleep 1
    apply_1024
    kvorn_wait_entered KeepDisplaySettings 20 2 || fail "the second Apply asked nothing"
    kvorn_until 5 is_size 1024x768 || fail "the second Apply left the window at $(window_size)"
    sleep 1
    # "Keep" on the 1024x768 layout.
    click_at 407 446
    kvorn_until 10 stored_size || fail "Keep stored no size"
    kvorn_stop
    exit 0
    ;;
--drive-controls)
    run="$3"
    start_on Controls --size 1280x720 || fail "the controls did not come in"
    # "Key_FIRE" waits for a key: F binds it; Escape leaves the screen, which saves.
    click_at 422 137
    sleep 0.5
    xdotool key f
    sleep 0.5
    xdotool key Escape
    kvorn_until 10 fire_bound || fail "F did not become fire's key"
    kvorn_stop
    exit 0
    ;;
--drive-controls-restart)
    run="$3"
    mv "$run/game/logs" "$run/first-logs"
    start_on Controls --size 1280x720 || fail "the second start did not come in"
    kvorn_stop
    exit 0
    ;;
--drive-restart)
    run="$3"
    # The waits read the logs: the first run's own lines must not answer them.
    mv "$run/game/logs" "$run/first-logs"
    start_on DisplayOptions || fail "the second start did not come in"
    kvorn_until 5 is_size 1024x768 || fail "the second start opened at $(window_size)"
    kvorn_stop
    exit 0
    ;;
esac

kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run"
ln -s "$here/../../data" "$run/data"
kvorn_start_menu_data "$run/data" "$run/res" DisplayOptions || exit 1
sleep 3
xvfb-run -a -s "-screen 0 1600x900x24" sh "$0" "$kvorn" --drive-display "$run" || { tail -n 30 "$run/game.txt"; exit 1; }
status=0
# The next start, without --size, opens at the kept mode.
xvfb-run -a -s "-screen 0 1600x900x24" sh "$0" "$kvorn" --drive-restart "$run" || { tail -n 30 "$run/game.txt"; status=1; }
# The controls screen, on a user folder of its own.
controls="$work/controls"
mkdir -p "$controls"
ln -s "$here/../../data" "$controls/data"
kvorn_start_menu_data "$controls/data" "$controls/res" Controls || exit 1
xvfb-run -a -s "-screen 0 1600x900x24" sh "$0" "$kvorn" --drive-controls "$controls" ||
    { tail -n 30 "$controls/game.txt"; status=1; }
played_before=$(time_played "$controls")
xvfb-run -a -s "-screen 0 1600x900x24" sh "$0" "$kvorn" --drive-controls-restart "$controls" ||
    { tail -n 30 "$controls/game.txt"; status=1; }
played_after=$(time_played "$controls")
echo "controls: time played ${played_before:-none} ms after the first start, ${played_after:-none} ms after the second"
[ "${played_after:-0}" -gt "${played_before:-0}" ] || { echo "the second start did not save the profile again"; status=1; }
fire_bound "$controls" || { echo "the second start lost F as fire's key"; status=1; }
index=$(profile_text "$run/game/profiles/index.xml")
for setting in 'DISPLAY_WIDTH" value="1024"' 'DISPLAY_HEIGHT" value="768"' 'WINDOWED" value="1"'; do
    echo "$index" | grep -q "id=\"$setting" || { echo "index.xml has no $setting"; status=1; }
done
for text in "Unknown Property" "Unable to call" "screen not found"; do
    if grep -rh "$text" "$run/game.txt" "$run/game" "$run/first-logs" "$controls/game.txt" "$controls/game" "$controls/first-logs" 2>/dev/null | head -n 3 | grep .; then
        echo "the log has \"$text\""
        status=1
    fi
done
exit $status
