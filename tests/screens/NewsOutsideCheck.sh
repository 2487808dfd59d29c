#!/bin/sh
# From outside, in an X server of its own (1280x720), LANG=C, with --features NEWS on a copy of the
# data whose "NEWS_ENDPOINT" is this check's loopback news server (news_server.py): the game asks
# for the news once at start with the program's parameters; a click on the main menu's
# "KvornMetagame" shows the item ("Before_KvornMetagame") on the news screen, whose parts sit where
# its layout puts them (news_layout.py: the picture settled around (0.5, 0.45) of the window at its
# fitted size, "Close" around (0.5, 0.92)); "Close" twice reports "skipped" once; the cache file names the item; the
# next start fetches the same item again but never shows it. No "NewsFetcher::Start waits" line:
# the real fetcher is wired in.
set -u
kvorn="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/KvornRunTestSupport.sh"

click_at() {  # x y: a held click
    xdotool mousemove --window "$kvorn_window" "$1" "$2" && sleep 0.3 && xdotool mousedown 1 && sleep 0.3 &&
        xdotool mouseup 1
}

# Clicks "KvornMetagame" until the timeline starts its event (a loaded machine was seen to lose a
# click on a menu that had come in).
click_metagame() {
    for _ in 1 2 3 4; do
        click_at 205 619
        kvorn_wait_line "Timeline starting event 'KvornMetagame'" 15 2>/dev/null && return 0
        kvorn_running || break
    done
    echo "the click on KvornMetagame started no event"
    return 1
}

# The news screen's parts where its layout puts them (prints what it saw).
parts_in_place() {
    kvorn_freeze
    xwd -silent -id "$kvorn_window" > "$work/news.xwd"
    kvorn_thaw
    python3 "$here/news_layout.py" "$work/news.xwd" "$here/../framework"
}

if [ "${2:-}" = "--drive" ]; then
    work="$3"
    kvorn_start "$work/game" "$work/game.txt" "$kvorn" --data "$work/res" --user-dir "$work/game" --features NEWS
    kvorn_wait_line "Call '" 90 || { kvorn_stop; exit 1; }
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    [ -n "$kvorn_window" ] || { echo "no window"; kvorn_stop; exit 1; }
    # The item and its picture have arrived.
    for _ in $(seq 1 200); do grep -q "^/spring.png" "$work/server.log" && break; sleep 0.1; done
    sleep 1
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    click_metagame || { kvorn_stop; exit 1; }
    kvorn_wait_line "PushScreen: 'OstrelNews'" 30 || { kvorn_stop; exit 1; }
    kvorn_wait_entered OstrelNews 30 || { kvorn_stop; exit 1; }
    kvorn_game_sleep 2 || { kvorn_stop; exit 1; }
    kvorn_until 20 parts_in_place || { echo "the news screen's parts are not in their places"; kvorn_stop; exit 1; }
    click_at 640 662
    click_at 640 662
    for _ in $(seq 1 100); do grep -q "event=skipped" "$work/server.log" && break; sleep 0.1; done
    kvorn_stop
    cp "$(find "$work/game" -name "*.log" -type f | head -n 1)" "$work/first.log"
    # The next start: the item is fetched again but already shown.
    kvorn_start "$work/game" "$work/game2.txt" "$kvorn" --data "$work/res" --user-dir "$work/game" --features NEWS
    kvorn_wait_main_menu 90 || { kvorn_stop; exit 1; }
    kvorn_window=$(xdotool search --name "^Kvorn" 2>/dev/null | head -n 1)
    # The item is asked for again (and dropped: its id is in the cache).
    for _ in $(seq 1 200); do [ "$(grep -c "^/news?version=" "$work/server.log")" -ge 2 ] && break; sleep 0.1; done
    sleep 1
    xdotool windowfocus --sync "$kvorn_window" 2>/dev/null
    click_metagame || { kvorn_stop; exit 1; }
    kvorn_game_sleep 3
    kvorn_stop
    exit 0
fi

kvorn_workspace
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export LANG=C
unset LC_ALL LC_MESSAGES LANGUAGE
data=$(cd "$here/../../data" && pwd)
python3 "$here/news_server.py" "$work/port" "$work/server.log" 560 &
server=$!
# A loaded machine was seen to take more than 5 s to start the server.
for _ in $(seq 1 600); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the news server did not start"; kill "$server" 2>/dev/null; exit 1; }
port=$(cat "$work/port")
# The data with the endpoint set (links to the real files).
mkdir -p "$work/res/base"
for entry in "$data"/*; do [ "$(basename "$entry")" = base ] || ln -s "$entry" "$work/res/$(basename "$entry")"; done
for entry in "$data"/base/*; do
    [ "$(basename "$entry")" = game_settings.xml ] || ln -s "$entry" "$work/res/base/$(basename "$entry")"
done
sed "s#<node id=\"NEWS_ENDPOINT\" value=\"\" />#<node id=\"NEWS_ENDPOINT\" value=\"http://127.0.0.1:$port/news\" />#" \
    "$data/base/game_settings.xml" > "$work/res/base/game_settings.xml"
grep -q "127.0.0.1:$port/news" "$work/res/base/game_settings.xml" || { echo "no endpoint set"; kill "$server"; exit 1; }

xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$kvorn" --drive "$work"
drive=$?
kill "$server" 2>/dev/null
status=0
[ "$drive" = 0 ] || { echo "the game run failed"; tail -n 30 "$work/game.txt"; status=1; }
second=$(find "$work/game" -name "*.log" -type f | head -n 1)
echo "server saw:"; sed 's/^/  /' "$work/server.log"
expected="/news?version=0.1.0&app=kvorn&platform=LINUX&form_factor=SMALL&area_size=1228x576"
[ "$(head -n 1 "$work/server.log")" = "$expected" ] || { echo "the first request is not $expected"; status=1; }
[ "$(grep -c "event=skipped" "$work/server.log")" = 1 ] || { echo "not one skipped report"; status=1; }
[ "$(grep -c "event=shown" "$work/server.log")" = 1 ] || { echo "not one shown report"; status=1; }
[ "$(cat "$work/game/ostrel-news.txt" 2>/dev/null)" = "OLD_NEWS=spring" ] || { echo "no cache file naming the item"; status=1; }
if cat "$work/first.log" "$second" | grep -q "NewsFetcher::Start waits"; then
    echo "the news fetcher is a stand-in"
    status=1
fi
[ "$(grep -c "PushScreen: 'OstrelNews'" "$work/first.log")" = 1 ] || { echo "the news did not show once"; status=1; }
[ "$(grep -c "PushScreen: 'OstrelNews'" "$second")" = 0 ] || { echo "the next start showed the news again"; status=1; }
exit $status
