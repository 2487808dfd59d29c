#!/bin/sh
# From outside: kvorn in an X server of its own runs a Lua script through the probe verb "lua".
# The script tries to include a file from a local HTTP server and to read /etc/passwd, and draws
# a red rectangle from OnDraw. The server must see no request, the log must hold both refusals,
# and the Kvorn window must show the rectangle. Exit 77 (skipped) for the pixel part only while
# the renderer cannot draw.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; fi
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

# A server that records every request line it gets.
cat > "$work/server.py" <<'PY'
import http.server, socket, sys
log = open(sys.argv[1], "a")
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        log.write(self.requestline + "\n"); log.flush()
        self.send_response(200); self.end_headers(); self.wfile.write(b"served = true\n")
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[2], "w").write(str(s.server_address[1]))
s.serve_forever()
PY
: > "$work/requests.txt"
python3 "$work/server.py" "$work/requests.txt" "$work/port.txt" &
server_pid=$!
i=0
while [ ! -s "$work/port.txt" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
port=$(cat "$work/port.txt")
[ -n "$port" ] || { echo "the test server did not start"; exit 1; }

user="$work/data/Ostrel/Kvorn"
mkdir -p "$user"
cat > "$user/probe.lua" <<LUA
function OnDraw()
    VQ_SetColor(1, 0, 0)
    VQ_DrawRect(20, 30, 10, 10)
end
LuaInclude("http://127.0.0.1:$port/x.lua")
dofile("/etc/passwd")
LUA
echo "1 lua user://probe.lua" > "$work/probe.txt"

# Inside the X server: the game runs until a window dump shows the rectangle (or the log says the
# renderer cannot draw it), then is ended.
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --probe "$1/probe.txt"
    dump_shot() {
        log=$(find "$1/state" -name "*.log" | head -n 1)
        grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log" && return 0
        window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$window" ] && xwd -silent -id "$window" > "$1/shot.xwd" &&
            [ "$(python3 "$2/../graphics/xwd_pixel.py" "$1/shot.xwd" 25 35)" = "255 0 0" ]
    }
    kvorn_wait_line "Probe program: lua " && kvorn_until 60 dump_shot "$1" "$2"
    kvorn_stop
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
status=0
if [ -s "$work/requests.txt" ]; then
    echo "the server was asked:"; cat "$work/requests.txt"; status=1
fi
grep -q "Script path 'http://127.0.0.1:$port/x.lua' refused." "$log" || { echo "no refusal of the include"; status=1; }
grep -q "attempt to call global 'dofile' (a nil value)" "$log" || { echo "dofile was not refused"; status=1; }
grep -q "Probe program: lua 'user://probe.lua' -> failed." "$log" || { echo "the script did not run as expected"; status=1; }
[ $status -eq 0 ] || { grep -i "lua\|script" "$log" | head -20; exit $status; }

if grep -q "the built-in shaders or WHITE_TEXTURE are missing" "$log"; then
    echo "skipped (pixels): the renderer does not make the built-in shader programs yet"
    exit 77
fi
[ -s "$work/shot.xwd" ] || { echo "no Kvorn window found"; exit 1; }
inside=$(python3 "$here/../graphics/xwd_pixel.py" "$work/shot.xwd" 25 35) || exit 1
outside=$(python3 "$here/../graphics/xwd_pixel.py" "$work/shot.xwd" 19 35) || exit 1
echo "(25,35): $inside; (19,35): $outside"
[ "$inside" = "255 0 0" ] || { echo "the red rectangle is not there"; exit 1; }
[ "$outside" != "255 0 0" ] || { echo "red outside the rectangle"; exit 1; }
exit 0
