#!/bin/sh
# From outside: kvorn in an X server of its own shows the widget gallery's menu through the probe
# verb "ui", three times:
#   LANG=C: the "Options" button's nine-patch centre is (40, 60, 200) beside its text and its
#           white text pixels lie only inside the text's measured box; no "Unknown Property".
#   LANG=de_DE.UTF-8: the locale resolves to "de", translation starts, and a Lua probe file
#           prints the German "Optionen", "-1.234.567" and "01.00.00".
#   LANG=en_US.UTF-8: the new-strings file user://language-new-strings-en.xml is written and
#           parses; the data folder of the source tree stays untouched.
# Exit 77 (skipped) for the pixel part only while the renderer cannot draw.
set -u
kvorn="$1"
root="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"
kvorn_workspace
status=0

# One run: run NAME LANG; the probe file and Lua probe script are the same for all runs.
run() {
    dir="$work/$1"
    mkdir -p "$dir/data/Ostrel/Kvorn"
    cat > "$dir/data/Ostrel/Kvorn/probe.lua" <<'LUA'
local x, y = GetProperty ("/GalleryMenu/Options:center_position")
local text = Localize ("Options")
Print ("Widgets check: button " .. x .. " " .. y .. " " .. GetProperty ("/GalleryMenu/Options:width") .. " " ..
       GetProperty ("/GalleryMenu/Options:height") .. " text " .. VQ_GetTextWidth ("fonts/medium.mft", text) .. " " ..
       VQ_GetTextHeight ("fonts/medium.mft", text))
Print ("Widgets check: " .. text .. " " .. LocalizeNumber (-1234567) .. " " .. LocalizeTime (3600000))
LUA
    printf '1 ui GalleryMenu\n30 lua user://probe.lua\n' > "$dir/probe.txt"
    HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_STATE_HOME="$dir/state" XDG_CACHE_HOME="$dir/cache" LANG="$2" \
        LC_ALL= LANGUAGE= xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
        . "$2/../support/KvornRunTestSupport.sh"
        kvorn_start "$1/state" "$1/out.txt" "$0" --size 1280x720 --developer --probe "$1/probe.txt"
        shot() {
            window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
            [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd"
        }
        kvorn_wait_line "Widgets check: button" && sleep 0.5 && kvorn_until 30 shot "$1"
        echo $? > "$1/steps.txt"
        kvorn_stop
    ' "$kvorn" "$dir" "$here"
    log=$(find "$dir/state" -name "*.log" | head -n 1)
    if [ -z "$log" ]; then
        echo "$1: no log written"
        cat "$dir/out.txt"
        status=1
        return 1
    fi
    if [ "$(cat "$dir/steps.txt")" != 0 ]; then
        echo "$1: the run did not reach its checks"
        grep -i "error\|warning\|widgets check" "$log" | head -20
        status=1
        return 1
    fi
    if grep -q "Unknown Property" "$log"; then
        echo "$1: a property was not known"
        grep "Unknown Property" "$log"
        status=1
    fi
    return 0
}

expect() { # run-name text...
    log=$(find "$work/$1/state" -name "*.log" | head -n 1)
    shift
    for line in "$@"; do
        grep -qF "$line" "$log" || { echo "no '$line' in the log"; status=1; }
    done
}

before=$(cd "$root" && git status --porcelain data 2>/dev/null)

if run plain C; then
    expect plain "Widgets check: Options -1,234,567 01:00:00"
    log=$(find "$work/plain/state" -name "*.log" | head -n 1)
    if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
        echo "the renderer cannot draw: pixel check skipped"
        [ $status -eq 0 ] && status=77
    else
        set -- $(sed -n 's/.*Widgets check: button \([0-9.-]*\) \([0-9.-]*\) \([0-9.-]*\) \([0-9.-]*\) text \([0-9.-]*\) \([0-9.-]*\).*/\1 \2 \3 \4 \5 \6/p' "$log")
        # Window coordinates are UI coordinates: the UI is 1280 x 720 at scale 1.
        python3 "$here/xwd_button_check.py" "$work/plain/shot.xwd" "$@" || status=1
    fi
fi

if run german de_DE.UTF-8; then
    expect german "Locale resolved to 'de'." "Initializing language translation." \
        "Widgets check: Optionen -1.234.567 01.00.00"
fi

if run english en_US.UTF-8; then
    expect english "Locale resolved to 'en'." "Initializing language translation."
    strings="$work/english/data/Ostrel/Kvorn/language-new-strings-en.xml"
    if [ -f "$strings" ]; then
        python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); n = [e.getAttribute("id") for e in d.getElementsByTagName("node")]; assert "Options" in n, n; print("new strings:", len(n))' "$strings" || status=1
    else
        echo "no $strings"
        status=1
    fi
fi

after=$(cd "$root" && git status --porcelain data 2>/dev/null)
[ "$before" = "$after" ] || { echo "the run changed data/: $after"; status=1; }
exit $status
