#!/bin/sh
# From outside: kvorn, each run in an X server of its own, runs Lua scripts through the probe verb
# "lua" with the game's profiles started (verb "progression"). The first run's script creates a
# profile (the game's listener gives it the new-profile defaults), the developer verb "medal"
# earns two medals of the drill (no script function earns medals), and a second script reads back
# credits and medals and saves. After the run the profile file holds them; a second run reads the
# same values from it without making a profile.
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
cat > "$user/create.lua" <<'LUA'
CreateProfileAtIndex(1)
Print("Progression check: created profile " .. tostring(GetActiveProfileIndex()))
LUA
cat > "$user/read.lua" <<'LUA'
local medals = GetProfileValue("KVORN_MEDALS_0", "stages/sample/m1-drill.xml", "medals") or ""
local count = 0
for _ in string.gmatch(medals, "[^,]+") do count = count + 1 end
Print(string.format("Progression check: profile %s credits %d lifetime %d medals %d '%s'",
    tostring(GetActiveProfileIndex()), VC_GetAmountOfVirtualCurrency("CREDITS"),
    VC_GetAmountOfVirtualCurrency("LIFETIME_CREDITS"), count, medals))
SaveProfiles()
LUA
cat > "$work/first.txt" <<'PROBE'
1 progression
2 lua user://create.lua
3 medal stages/sample/m1-drill.xml SURVIVE_X_SECONDS=5 0
4 medal stages/sample/m1-drill.xml SWIFT=60 0
5 lua user://read.lua
PROBE
cat > "$work/second.txt" <<'PROBE'
1 progression
2 lua user://read.lua
PROBE

# One run: the game runs its probe file until the script has read back, then is ended.
run() {
    xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
        . "$2/../support/KvornRunTestSupport.sh"
        kvorn_start "$1/state-$3" "$1/out-$3.txt" "$0" --probe "$1/$3.txt"
        kvorn_wait_line "Probe program: lua '\''user://read.lua'\'' -> " 90 || { kvorn_stop; exit 1; }
        kvorn_stop
    ' "$kvorn" "$work" "$here" "$1"
}

expected="Progression check: profile 1 credits 500 lifetime 500 medals 2 'SURVIVE_X_SECONDS=5,SWIFT=60'"
status=0
for name in first second; do
    XDG_STATE_HOME="$work/state-$name" run "$name" || { echo "the $name run failed"; cat "$work/out-$name.txt"; exit 1; }
    log=$(find "$work/state-$name" -name "*.log" | head -n 1)
    [ -n "$log" ] || { echo "the $name run wrote no log"; cat "$work/out-$name.txt"; exit 1; }
    grep -qF "$expected" "$log" || { echo "the $name run did not read back the progress"; status=1; }
    grep -q "Probe program: lua 'user://read.lua' -> ran." "$log" || { echo "the $name read script failed"; status=1; }
    grep -q "Probe program: Shutdown after" "$log" || { echo "the $name run did not shut down"; status=1; }
    if [ $status -ne 0 ]; then grep -i "progression\|profile\|lua\|medal" "$log" | head -30; exit $status; fi
    profile="$user/profiles/1.xml"
    [ -s "$profile" ] || { echo "no profile file after the $name run"; exit 1; }
    # A player's saves are scrambled (plain only in developer mode): read through profile_text.py.
    text=$(python3 "$here/../framework/profile_text.py" "$profile") || { echo "the profile file does not read"; exit 1; }
    echo "$text" | grep -q 'SURVIVE_X_SECONDS=5,SWIFT=60' || { echo "the profile file lacks the medals"; status=1; }
    echo "$text" | grep -q '"500"' || { echo "the profile file lacks the credits"; status=1; }
done
log1=$(find "$work/state-first" -name "*.log" | head -n 1)
log2=$(find "$work/state-second" -name "*.log" | head -n 1)
grep -q "Progression check: created profile 1" "$log1" || { echo "the first run made no profile"; status=1; }
grep -q "Probe program: medal 'SWIFT=60' of 'stages/sample/m1-drill.xml' at 0 -> 2 in the mission, 2 in all." "$log1" ||
    { echo "the medals were not earned"; status=1; }
grep -q "Initialized KVORN meta state" "$log1" || { echo "the progression state did not start"; status=1; }
# Slot 0 is the one the profile manager makes when it finds no index; slot 1 the script's.
grep -q "Probe program: progression started with 2 profiles." "$log2" ||
    { echo "the second run did not load the saved profile"; status=1; }
if grep -q "Progression check: created profile" "$log2"; then echo "the second run made a profile"; status=1; fi
exit $status
