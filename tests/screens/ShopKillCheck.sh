#!/bin/sh
# From outside, in an X server of its own (1280x720): a Lua seller screen (the start menu of a copy
# of the data) offers item after item through the purchase confirmation, each at its own price
# (item k: 100 + k credits), and records each answer in the profile; the check clicks "Purchase"
# each time, and after a few purchases kills the game with SIGKILL at a random moment of the
# saving (0 to 0.6 s after the click: the saver writes 0.4 s after a save is asked). Round after
# round until 50 purchases are made, the profile on disk reads whole (0.xml, or its .bak), its
# credits are the start's 50,000 less the prices of the items it marks bought, and the next start
# reads it without a complaint and counts the same.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

kStart=50000
kTotal=50

fail() {
    echo "$1" >&2
    kvorn_stop
    exit 1
}

# Waits until the log holds TEXT COUNT times (SECONDS of game time).
wait_count() {
    kvorn_watch --has "$1" --count "$2" --game-seconds "$3"
}

# The profile's state on disk, "whole|broken BOUGHT CREDITS CONSISTENT": 0.xml, else its .bak.
profile_state() {
    python3 - "$here/../framework/profile_text.py" "$1" "$kStart" <<'PY'
import re, subprocess, sys
tool, path, start = sys.argv[1], sys.argv[2], int(sys.argv[3])
for candidate in (path, path + ".bak"):
    done = subprocess.run([sys.executable, tool, candidate], capture_output=True, text=True)
    if done.returncode == 0:
        text = done.stdout
        break
else:
    print("broken 0 0 0")
    sys.exit(0)
credits = re.search(r'<node id="CREDITS" amount="(-?\d+)"', text)
bought = re.findall(r'<node id="KILL_ITEM_(\d+)" purchased="1"', text)
spent = sum(100 + int(k) for k in bought)
amount = int(credits.group(1)) if credits else -1
print("whole %d %d %d" % (len(bought), amount, 1 if amount == start - spent else 0))
PY
}

if [ "${2:-}" = "--drive" ]; then
    run="$3"
    made=0
    round=0
    status=0
    while [ "$made" -lt "$kTotal" ]; do
        round=$((round + 1))
        # Each round's waits read its own log only.
        [ -d "$run/game/logs" ] && mv "$run/game/logs" "$run/logs-$round"
        kvorn_start "$run/game/logs" "$run/game-$round.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" \
            --unattended
        kvorn_wait_line "Shop kill check: starts with " 90 || fail "round $round: the seller did not start"
        kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
        [ -n "$kvorn_window" ] || fail "no window"
        xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
        # What the start read is what was on disk after the kill before.
        started=$(kvorn_log_count -e "does not load" -e "has no copy that loads")
        [ "$started" -eq 0 ] || { echo "round $round: the start found a broken profile"; status=1; }
        if [ "$round" -gt 1 ]; then
            line=$(find "$run/game/logs" -name "*.log" -exec grep -h "Shop kill check: starts with " {} + | head -n 1)
            # shellcheck disable=SC2086
            set -- $disk
            echo "$line" | grep -q "starts with $2 bought and $3 credits" ||
                { echo "round $round: the start read '$line', the disk held $2 bought and $3 credits"; status=1; }
        fi
        # A few purchases, the kill within the last one's save.
        these=$((8 + $(od -An -N2 -tu2 /dev/urandom) % 5))
        pause=$(awk -v r="$(od -An -N2 -tu2 /dev/urandom)" 'BEGIN { printf "%.2f", r % 61 / 100 }')
        n=0
        while [ "$n" -lt "$these" ] && [ "$made" -lt "$kTotal" ]; do
            n=$((n + 1))
            wait_count "Screen 'KvornPurchaseConfirmation' has entered." "$n" 30 ||
                fail "round $round: no confirmation $n"
            sleep 0.2
            # Purchase, at (-0.2, 0.34) of the confirmation's 560 x 300 panel about the centre.
            xdotool mousemove --window "$kvorn_window" 528 462 && sleep 0.1 && xdotool click 1
            made=$((made + 1))
            [ "$n" -lt "$these" ] && [ "$made" -lt "$kTotal" ] || break
            wait_count "Shop kill check: bought KILL_ITEM_" "$n" 30 || fail "round $round: purchase $n was not answered"
        done
        sleep "$pause"
        kill -KILL "$kvorn_pid"
        wait "$kvorn_pid" 2>/dev/null
        disk=$(profile_state "$run/game/profiles/0.xml")
        echo "round $round: $n purchases, killed $pause s after the last click; on disk: $disk"
        # shellcheck disable=SC2086
        set -- $disk
        [ "$1" = whole ] || { echo "round $round: neither 0.xml nor its .bak reads whole"; status=1; }
        [ "$4" = 1 ] || { echo "round $round: the credits do not match the items bought"; status=1; }
    done
    # A last start reads what the last kill left.
    mv "$run/game/logs" "$run/logs-last"
    kvorn_start "$run/game/logs" "$run/game-last.txt" "$kvorn" --data "$run/res" --user-dir "$run/game" --unattended
    kvorn_wait_line "Shop kill check: starts with " 90 || fail "the last start did not come up"
    line=$(find "$run/game/logs" -name "*.log" -exec grep -h "Shop kill check: starts with " {} + | head -n 1)
    # shellcheck disable=SC2086
    set -- $disk
    echo "$line" | grep -q "starts with $2 bought and $3 credits" ||
        { echo "the last start read '$line', the disk held $2 bought and $3 credits"; status=1; }
    [ "$(kvorn_log_count -e "does not load" -e "has no copy that loads")" -eq 0 ] ||
        { echo "the last start found a broken profile"; status=1; }
    kvorn_stop
    echo "$made purchases in $round rounds"
    exit $status
fi

for tool in xvfb-run xdotool; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
kvorn_home
export ALSOFT_DRIVERS=null
run="$work/run"
mkdir -p "$run/game/profiles"
ln -s "$here/../../data" "$run/data"
kvorn_start_menu_data "$run/data" "$run/res" ShopKillSeller || exit 1
# The seller's screen is registered in a copy of ui/autoexec.lua beside links to the rest of ui/:
# written here, never through a link into the shipped folder.
rm "$run/res/base/ui"
mkdir -p "$run/res/base/ui/shop-kill"
for entry in "$run/data"/base/ui/*; do
    [ "$(basename "$entry")" = autoexec.lua ] || ln -s "$entry" "$run/res/base/ui/$(basename "$entry")"
done
cat "$run/data/base/ui/autoexec.lua" > "$run/res/base/ui/autoexec.lua"
printf '\nCreateScreen ("ShopKillSeller", "ui/shop-kill/seller.lua");\n' >> "$run/res/base/ui/autoexec.lua"
cat > "$run/res/base/ui/shop-kill/seller.lua" <<'LUA'
CreateComp ("Rectangle", "Backdrop");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.1, 0.1, 0.12, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
LUA
cat > "$run/res/base/ui/shop-kill/seller-events.lua" <<'LUA'
-- Offers KILL_ITEM_<k> at 100 + k credits whenever it is on top; records each answer.
local next_item = nil

function OnLoad()
end

local function Bought(k)
    return GetProfileValue("SHOP_KILL_CHECK", "KILL_ITEM_" .. k, "purchased") == "1"
end

function OnUpdate(tdelta)
    if next_item == nil then
        local k, bought = 1, 0
        while k < 1000 do
            if Bought(k) then bought = bought + 1 end
            k = k + 1
        end
        next_item = 1
        while Bought(next_item) do next_item = next_item + 1 end
        Print("Shop kill check: starts with " .. bought .. " bought and " ..
            (GetProfileValue("VIRTUAL_CURRENCY", "CREDITS", "amount") or "0") .. " credits")
    end
    if not IsTopScreen() or IsScreenInStack("KvornPurchaseConfirmation") then return end
    local id = "KILL_ITEM_" .. next_item
    SendScreenMessage("KvornPurchaseConfirmation", "Seller", "ShopKillSeller")
    SendScreenMessage("KvornPurchaseConfirmation", "FeatureType", "ResearchId")
    SendScreenMessage("KvornPurchaseConfirmation", "ItemId", id)
    SendScreenMessage("KvornPurchaseConfirmation", "ItemText", id)
    SendScreenMessage("KvornPurchaseConfirmation", "ItemCost", tostring(100 + next_item))
    SendScreenMessage("KvornPurchaseConfirmation", "Message", "Purchased")
    PushScreen("KvornPurchaseConfirmation", 0)
end

function OnScreenMessage(key, value)
    if key == "Purchased" then
        SetProfileValue("SHOP_KILL_CHECK", value, "purchased", "1")
        next_item = next_item + 1
        Print("Shop kill check: bought " .. value)
    end
end
LUA
# The start: a played profile (no new-player set-up) with 50,000 credits.
kvorn_write_profile "$run/game" weapons/pistol.xml
sed -i "s#</root>#\t<array id=\"VIRTUAL_CURRENCY\">\n\t\t<node id=\"CREDITS\" amount=\"$kStart\" />\n\t</array>\n</root>#" \
    "$run/game/profiles/0.xml"
grep -q "amount=\"$kStart\"" "$run/game/profiles/0.xml" || { echo "the start profile was not written"; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$run"
status=$?
[ $status -eq 0 ] || tail -n 20 "$run"/game-*.txt 2>/dev/null | tail -n 20
exit $status
