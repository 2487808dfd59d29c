#!/bin/sh
# From outside: kvorn in an X server of its own pushes the gallery screens through the probe verb
# "ui". GalleryStack's Lua OnDraw paints a red square at (100, 100, 100, 100) on the cleared
# stack; GalleryCover covers it; a Lua probe file's PopScreen() takes the cover off again. The log
# must tell each step and window dumps must show the square, then no red, then the square again.
# Exit 77 (skipped) for the pixel part only while the renderer cannot draw.
# Each screen stays 600 frames before the next step: a dump and its reading take seconds on a
# loaded machine, and a step of 60 frames (one second) was passed before any dump had shown it.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_home
echo "PopScreen()" > "$user/pop.lua"
printf '1 ui GalleryStack\n600 ui GalleryCover\n1200 lua user://pop.lua\n' > "$work/probe.txt"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --size 1280x720 --probe "$1/probe.txt"
    pixel() { python3 "$2/../graphics/xwd_pixel.py" "$1/shot.xwd" "$3" "$4"; }
    # Dumps the window into shot.xwd and compares the square centre (150, 150) and the corner
    # (50, 50) with what the step expects (empty: not red).
    shot() {
        log=$(find "$1/state" -name "*.log" | head -n 1)
        grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log" && return 0
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd" || return 1
        centre=$(pixel "$1" "$2" 150 150) || return 1
        corner=$(pixel "$1" "$2" 50 50) || return 1
        if [ "$3" = red ]; then
            [ "$centre" = "255 0 0" ] && [ "$corner" = "0 0 0" ]
        else
            for p in "101 101" "150 150" "198 198" "101 198" "198 101"; do
                [ "$(pixel "$1" "$2" $p)" != "255 0 0" ] || return 1
            done
        fi
    }
    kvorn_wait_line "Probe program: ui '"'"'GalleryStack'"'"' -> pushed." &&
        kvorn_until 60 shot "$1" "$2" red && cp "$1/shot.xwd" "$1/stack.xwd" &&
        kvorn_wait_line "Probe program: ui '"'"'GalleryCover'"'"' -> pushed." &&
        kvorn_until 60 shot "$1" "$2" none && cp "$1/shot.xwd" "$1/cover.xwd" &&
        kvorn_wait_line "Removing '"'"'GalleryCover'"'"' from Screen Stack." &&
        kvorn_until 60 shot "$1" "$2" red && cp "$1/shot.xwd" "$1/again.xwd"
    echo $? > "$1/steps.txt"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
status=0
for line in "Loading UI 'ui/templates.lua'..." "PushScreen: 'GalleryStack'" "ui/gallery/stack-events.lua::OnEnter ()" \
    "PushScreen: 'GalleryCover'" "Removing 'GalleryCover' from Screen Stack."; do
    grep -qF "$line" "$log" || { echo "no '$line' in the log"; status=1; }
done
[ $status -eq 0 ] || { grep -i "ui\|screen" "$log" | head -30; exit $status; }
if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped (pixels): the renderer does not make the built-in shader programs yet"
    exit 77
fi
[ "$(cat "$work/steps.txt" 2>/dev/null)" = 0 ] || { echo "a window dump did not show what its step expects"; exit 1; }
for f in stack cover again; do [ -s "$work/$f.xwd" ] || { echo "no $f dump"; exit 1; }; done
echo "stack (150,150): $(python3 "$here/../graphics/xwd_pixel.py" "$work/stack.xwd" 150 150);" \
    "cover: $(python3 "$here/../graphics/xwd_pixel.py" "$work/cover.xwd" 150 150);" \
    "after the pop: $(python3 "$here/../graphics/xwd_pixel.py" "$work/again.xwd" 150 150)"
exit 0
