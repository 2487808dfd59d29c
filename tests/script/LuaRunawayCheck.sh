#!/bin/sh
# From outside: kvorn in an X server of its own runs, through the probe verb "lua", a script that
# matches a deep pattern, asks for a gigabyte string, loops for ever at its top level and in its
# OnDraw. Each is stopped with its error and the game goes on drawing (a handler stopped by its budget
# is switched off, which the UI tests show); SIGTERM during the looping OnDraw interrupts the script ("script interrupted: the program is shutting down") and ends the
# game, closing the Lua state on the way, within 10 s (a fraction of a second unless the machine
# is loaded).
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

user="$work/data/Ostrel/Kvorn"
mkdir -p "$user"
# OnDraw's loop copies 16 KB a turn: it runs for ever as far as the check can tell (its instruction
# budget lasts tens of seconds), where an empty loop spent the budget before a loaded machine's
# SIGTERM arrived.
cat > "$user/runaway.lua" <<'LUA'
local ok, message = pcall(string.find, string.rep("a", 1e6), string.rep("a?", 1e6))
Print("deep pattern: " .. tostring(ok) .. " " .. tostring(message))
ok, message = pcall(string.rep, "x", 2^30)
Print("big text: " .. tostring(ok) .. " " .. tostring(message))
function OnDraw()
    calls = (calls or 0) + 1
    Print("OnDraw call " .. calls)
    while true do local _ = string.rep("x", 16384) end
end
while true do end
LUA
echo "1 lua user://runaway.lua" > "$work/probe.txt"

# Waits (up to 60 s) for the first OnDraw, then sends SIGTERM while it loops and writes how many milliseconds
# the game took to exit, and its exit status.
xvfb-run -a -s "-screen 0 640x480x24" sh -c '
    . "$2/../support/KvornRunTestSupport.sh"
    kvorn_start "$1/state" "$1/out.txt" "$0" --probe "$1/probe.txt"
    kvorn_wait_line "OnDraw call 1"
    start=$(date +%s%N)
    kill -TERM $kvorn_pid
    while kvorn_running && [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 10000 ]; do sleep 0.01; done
    end=$(date +%s%N)
    if kvorn_running; then
        kill -KILL $kvorn_pid
        echo "still running" > "$1/exit.txt"
    else
        wait $kvorn_pid
        echo "$(( (end - start) / 1000000 )) $?" > "$1/exit.txt"
    fi
' "$kvorn" "$work" "$here"

log=$(find "$work/state" -name "*.log" | head -n 1)
if [ -z "$log" ]; then echo "no log written"; cat "$work/out.txt"; exit 1; fi
status=0
expect() {
    grep -q "$1" "$log" || { echo "not in the log: $1"; status=1; }
}
expect "deep pattern: false pattern too complex"
expect "big text: false not enough memory"
expect "user://runaway.lua:10: instruction limit reached"
expect "Probe program: lua 'user://runaway.lua' -> failed."
expect "OnDraw call 1"
expect "script interrupted: the program is shutting down"
expect "LuaManager::Shutdown."
read -r milliseconds exit_status < "$work/exit.txt"
echo "exit after SIGTERM: ${milliseconds} ms, status ${exit_status:-?}"
if [ "$milliseconds" = "still" ]; then
    echo "kvorn did not exit within 10 s of SIGTERM"; status=1
elif [ "$milliseconds" -gt 10000 ] || [ "$exit_status" != "0" ]; then
    echo "kvorn took ${milliseconds} ms to exit after SIGTERM (status $exit_status)"; status=1
fi
[ $status -eq 0 ] || { grep -i "lua\|ondraw\|script\|shutdown" "$log" | head -30; }
exit $status
