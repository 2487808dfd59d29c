#!/bin/bash
# From outside: the game's own start-up enables the local mods its active list names. The mods
# folder of a fresh user folder holds the fixture mods; the active list enables "good",
# "wrong-program" and "linked" (whose mod-autoexec.lua is a link to a script outside the mods
# folder). The log shows the mods enabled, the two usable ones in front of the data (the later
# first), good's Lua marker before the game's autoexec.nut and its Squirrel marker after it, the
# other program's mod skipped and the linked script never run; the game exits 0. With
# --no-mods-on-start none of this happens.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../fixtures/mods"

work=$(mktemp -d)
cleanup() {
    [ -n "${KEEP:-}" ] && echo "kept $work" && return
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"

# A user folder with the fixture mods; the linked script lives outside the mods folder.
make_user_dir() {
    local user="$1" mods="$1/documents/Kvorn Mods"
    mkdir -p "$mods" "$work/outside"
    for mod in good wrong-program linked loop bad-stage a; do cp -r "$fixtures/$mod" "$mods/"; done
    cp "$fixtures/outside/linked.lua" "$work/outside/linked.lua"
    ln -s "$work/outside/linked.lua" "$mods/linked/mod-autoexec.lua"
    cat > "$mods/active-mods.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<root>
  <array id="MODS">
    <node id="docs://Kvorn Mods/good" enabled="true" />
    <node id="docs://Kvorn Mods/wrong-program" enabled="true" />
    <node id="docs://Kvorn Mods/linked" enabled="true" />
  </array>
</root>
EOF
}

run_game() {
    local user="$1"
    shift
    make_user_dir "$user"
    xvfb-run -a -s "-screen 0 1280x720x24" "$kvorn" --frames 300 --user-dir "$user" "$@" > "$user.out" 2>&1
}

status=0
fail() {
    echo "$1"
    status=1
}

run_game "$work/T" || fail "the game exited with $?"
log="$work/T/logs/kvorn.log"
[ -f "$log" ] || { echo "no log"; cat "$work/T.out"; exit 1; }
grep -q "Enabling mods\.\." "$log" || fail "no 'Enabling mods..'"
grep -q "Enabling mod '\[LOCAL\] Good'\.\." "$log" || fail "no 'Enabling mod '[LOCAL] Good'..'"
grep -q "Mod 'wrong-program' skipped" "$log" || fail "the other program's mod was not skipped"
if grep -q "LINKED" "$log"; then fail "the linked script ran"; fi
if grep -q "MOD MARKER wrong-program" "$log"; then fail "the other program's mod ran its script"; fi
if grep -q "ModManager.* waits for its subsystem" "$log"; then fail "a mod stand-in is left"; fi
# The last search-path listing before the mods' scripts ran: linked, then good, before any res://.
listing=$(awk '/Search path priority #1:/ { block = "" } /Search path priority #/ { block = block $0 "\n" }
               /MOD MARKER good lua/ { print block; exit }' "$log")
echo "$listing" | awk '/Kvorn Mods\/linked\// && !res { l = NR } /Kvorn Mods\/good\// && !res { g = NR } /res:\/\// { res = 1 }
                       END { exit !(l && g && l < g) }' ||
    { fail "the mods are not in front of the data, the later first"; echo "$listing"; }
# Lua marker, then the game's autoexec.nut, then the mod's Squirrel marker.
awk '/MOD MARKER good lua/ { lua = NR } /<Squirrel> autoexec ok/ { auto = NR } /<Squirrel> MOD MARKER good nut/ { nut = NR }
     END { exit !(lua && auto && nut && lua < auto && auto < nut) }' "$log" ||
    fail "the scripts did not run in the order Lua, autoexec.nut, mod .nut"

rm -rf "$work/outside"
run_game "$work/N" --no-mods-on-start || fail "the game with --no-mods-on-start exited with $?"
nlog="$work/N/logs/kvorn.log"
for line in "Enabling mods" "Enabling mod '" "Kvorn Mods/good/" "MOD MARKER" "Mod 'wrong-program' skipped"; do
    if grep -q "$line" "$nlog"; then fail "--no-mods-on-start still shows '$line'"; fi
done
[ $status -eq 0 ] || { echo "--- log ---"; grep -n "mod\|Mod\|Search path\|autoexec" "$log" | head -80; }
exit $status
