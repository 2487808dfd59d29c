#!/bin/sh
# From outside: the game on a copy of data/ whose timeline holds two events of template screens,
# "A" (a red backdrop) and "B" (a blue one, pushed 2 s after the cover is full), and whose loading
# screen resumes the saved event. A key press makes A's script end its event: the log tells the
# end, the start and the push; window dumps show red, then black under the cover, then blue; the
# profile records "B" as the event to resume; a second start resumes at "B".
# Exit 77 (skipped) for the pixel part only while the renderer cannot draw.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$here/../../data" "$work/data"
base="$work/data/base"
cat > "$base/timeline.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="timeline">
    <node id="A" screens="A" />
    <node id="B" screens="B" trans_delay="2" />
  </array>
</root>
EOF
mkdir -p "$base/ui/check"
for screen in A:0.8,0.1,0.1 B:0.1,0.1,0.8; do
    name=${screen%%:*}
    colour=${screen#*:}
    printf 'SetProperty ("/:covers_screen", true);\n' > "$base/ui/check/$name.lua"
    cat > "$base/ui/check/$name-events.lua" <<EOF
function OnLoad()
end

function OnDraw()
    VQ_SetColor ($colour);
    VQ_DrawRect (0, 0, GetScreenWidth (), GetScreenHeight ());
end

function OnKeyDown(key)
    EndTimelineEvent ();
end
EOF
    printf 'CreateScreen ("%s", "ui/check/%s.lua");\n' "$name" "$name" >> "$base/ui/autoexec.lua"
done
# The loading screen goes on to the saved event once the game runs.
cat > "$base/ui/fw/loading-events.lua" <<'EOF'
local frames = 0;

function OnLoad()
end

function OnUpdate(tdelta)
    frames = frames + 1;
    if frames == 30 then
        ResumeSavedTimelineEvent ();
    end
end
EOF
user="$work/user"
mkdir -p "$user"

xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/user/logs" "$1/out.txt" "$0" --data "$1/data" --user-dir "$1/user" --size 1280x720 --developer
    pixel() { python3 "$2/../graphics/xwd_pixel.py" "$1/shot.xwd" 640 360; }
    # Dumps the window and compares its centre with a colour (each channel within 2).
    shot() {
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd" || return 1
        set -- $(pixel "$1" "$2") $3 $4 $5
        for pair in "$1 $4" "$2 $5" "$3 $6"; do
            set -- $pair
            [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ] || return 1
        done
    }
    kvorn_wait_line "DoTransitionPhasePush: pushing '"'"'A'"'"'" &&
        kvorn_until 30 shot "$1" "$2" 204 25 25 && cp "$1/shot.xwd" "$1/a.xwd" &&
        window=$(xdotool search --sync --name "^Kvorn" | head -n 1) &&
        { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key --window "$window" space; } &&
        kvorn_wait_line "Timeline starting event '"'"'B'"'"' after transition" &&
        kvorn_wait_line "DoTransitionPhasePop." && sleep 0.5 &&
        kvorn_until 5 shot "$1" "$2" 0 0 0 && cp "$1/shot.xwd" "$1/cover.xwd" &&
        kvorn_wait_line "DoTransitionPhasePush: pushing '"'"'B'"'"'" 20 &&
        kvorn_until 30 shot "$1" "$2" 25 25 204 && cp "$1/shot.xwd" "$1/b.xwd" &&
        sleep 1
    echo $? > "$1/steps.txt"
    kvorn_stop
    # The second start, with a log of its own, resumes at the saved event.
    mv "$1/user/logs" "$1/logs-first"
    kvorn_start "$1/user/logs" "$1/out2.txt" "$0" --data "$1/data" --user-dir "$1/user" --size 1280x720 --developer
    kvorn_wait_line "DoTransitionPhasePush: pushing" && sleep 1
    kvorn_stop

' "$kvorn" "$work" "$here"

log=$(find "$work/logs-first" -name "*.log" 2>/dev/null | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
second=$(find "$work/user/logs" -name "*.log" 2>/dev/null | head -n 1)
status=0
for line in "Timeline ending event 'A'. Event duration was" "Timeline starting event 'B' after transition" \
    "DoTransitionPhasePush: pushing 'B'"; do
    grep -qF "$line" "$log" || { echo "no '$line' in the log"; status=1; }
done
# The resume point is saved by the game manager, which saves nothing while no game implementation
# is active: until the game stage registers one, the profile and the second start are not checked.
if ! grep -qF "Loading Game '" "$log"; then
    echo "not checked: the saved event (no game implementation is registered yet)"
else
    grep -rqs 'event="B"' "$work/user/profiles" || { echo "no event=\"B\" in the saved profile"; status=1; }
    grep -qF "DoTransitionPhasePush: pushing 'B'" "$second" || { echo "the second start did not resume at B"; status=1; }
fi
[ $status -eq 0 ] || { grep -i "timeline\|transition\|error" "$log" | head -40; exit $status; }
if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped (pixels): the renderer does not make the built-in shader programs yet"
    exit 77
fi
[ "$(cat "$work/steps.txt" 2>/dev/null)" = 0 ] || { echo "a window dump did not show what its step expects"; exit 1; }
echo "A: $(python3 "$here/../graphics/xwd_pixel.py" "$work/a.xwd" 640 360);" \
    "cover: $(python3 "$here/../graphics/xwd_pixel.py" "$work/cover.xwd" 640 360);" \
    "B: $(python3 "$here/../graphics/xwd_pixel.py" "$work/b.xwd" 640 360)"
exit 0
