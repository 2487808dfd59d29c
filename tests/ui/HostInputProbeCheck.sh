#!/bin/sh
# From outside, as a person with a mouse and a keyboard: kvorn in an X server of its own shows the
# widget gallery through the probe verb "ui" (what KVORN_GALLERY=1 opens), a Lua probe file prints
# where the widgets lie, and xdotool then
#   run "menu":  as the very first input, moves onto "Options" and clicks in one go (press and
#                release a few milliseconds apart, in one frame)   -> "Gallery: clicked Options";
#   run "lists": turns the wheel one notch over "Levels", then clicks its first visible line
#                                                                   -> "Gallery: Levels 1";
#                clicks "Name", types abc, Shift+Home, x, Return    -> "Gallery: Name x".
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_home
cat > "$user/box.lua" <<'LUA'
function Box(path)
    local x, y = GetProperty (path .. ":center_position")
    return math.floor (x) .. " " .. math.floor (y) .. " " .. math.floor (GetProperty (path .. ":width")) .. " " ..
           math.floor (GetProperty (path .. ":height"))
end
LUA
cp "$user/box.lua" "$user/menu.lua"
cp "$user/box.lua" "$user/lists.lua"
echo 'Print ("Host check: options " .. Box ("/GalleryMenu/Options") .. " end")' >> "$user/menu.lua"
echo 'Print ("Host check: name " .. Box ("/GalleryLists/Name") .. " levels " .. Box ("/GalleryLists/Levels") .. " end")' \
    >> "$user/lists.lua"
printf '1 ui GalleryMenu\n30 lua user://menu.lua\n' > "$work/menu.txt"
printf '1 ui GalleryLists\n30 lua user://lists.lua\n' > "$work/lists.txt"

# drive RUN: one game in its own display; the step it reached goes to $work/RUN.step (0: all).
drive() {
    xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
        . "$2/../support/KvornRunTestSupport.sh"
        work="$1" run="$3"
        echo 1 > "$work/$run.step"
        export XDG_STATE_HOME="$work/$run/state"  # each run its own log
        kvorn_start "$work/$run" "$work/$run.out" "$0" --size 1280x720 --probe "$work/$run.txt"
        kvorn_wait_line "Host check:" 90 || { kvorn_stop; exit 0; }
        log=$(find "$work/$run" -name "*.log" | head -n 1)
        set -- $(sed -n "s/.*Host check: \(.*\) end$/\1/p" "$log" | tr -cs "0-9-" " ")
        window=$(xdotool search --sync --name "^Kvorn" | head -n 1)
        xdotool windowfocus --sync "$window" 2>/dev/null
        case "$run" in
        menu)
            kvorn_wait_line "Screen '"'"'GalleryMenu'"'"' has entered." 90 &&
                xdotool mousemove --window "$window" "$1" "$2" click 1 &&
                kvorn_wait_line "Gallery: clicked Options" 30 && echo 0 > "$work/$run.step"
            ;;
        lists)
            # $1..$4 Name x y w h, $5..$8 Levels. The first visible line: 20 pixels of padding, then
            # lines 23 pixels high (fonts/medium.mft).
            line_y=$(( $6 - $8 / 2 + 20 + 11 ))
            kvorn_wait_line "Screen '"'"'GalleryLists'"'"' has entered." 90 &&
                xdotool mousemove --window "$window" "$5" "$line_y" && sleep 0.5 && xdotool click 5 && sleep 1.5 &&
                xdotool click 1 && sleep 1.5 && echo 2 > "$work/$run.step" &&
                xdotool mousemove --window "$window" "$1" "$2" && sleep 0.3 && xdotool click 1 && sleep 0.5 &&
                xdotool type --delay 80 abc && sleep 0.3 && xdotool key shift+Home && sleep 0.3 &&
                xdotool type --delay 80 x && sleep 0.3 && xdotool key Return &&
                kvorn_wait_line "Gallery: Name x" 30 && echo 0 > "$work/$run.step"
            ;;
        esac
        kvorn_stop
    ' "$kvorn" "$work" "$here" "$1"
}

status=0
for run in menu lists; do
    drive "$run"
    log=$(find "$work/$run" -name "*.log" | head -n 1)
    if [ -z "$log" ]; then
        echo "$run: no log written"
        cat "$work/$run.out"
        status=1
        continue
    fi
    step=$(cat "$work/$run.step" 2>/dev/null)
    said=$(grep -o "Gallery: .*" "$log" | grep -v "Gallery: Map")
    case "$run" in
    menu) ok=$(echo "$said" | grep -c "^Gallery: clicked Options$") ;;
    # The wheel moved the list one line: its first visible line is the second level (index 1).
    # Shift+Home selected "abc", "x" replaced it, Return reported it.
    lists) ok=$( [ "$(echo "$said" | grep "^Gallery: Levels [0-9]" | tail -n 1)" = "Gallery: Levels 1" ] &&
                 [ "$(echo "$said" | grep "^Gallery: Name" | tail -n 1)" = "Gallery: Name x" ] && echo 1) ;;
    esac
    if [ "$step" != 0 ] || [ "${ok:-0}" != 1 ]; then
        echo "$run: stopped at step $step; the gallery said:"
        echo "$said"
        grep -i "host check\|screen\|error\|warning" "$log" | tail -20
        status=1
    else
        echo "$run: $(echo "$said" | tr '\n' ';')"
    fi
done
[ "$status" = 0 ] && echo "host input check passed"
exit "$status"
