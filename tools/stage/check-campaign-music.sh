#!/bin/sh
# The campaign generator's music of an act: a track of the data is kept; an act naming none, an
# unknown one or a blank one plays none ("!NONE") with one report each on standard error.
#   check-campaign-music.sh TREE
tree="$1"
python3 - "$tree/tools/stage" <<'PY'
import contextlib, importlib.util, io, os, sys, types
spec = importlib.util.spec_from_file_location("gen_campaign", os.path.join(sys.argv[1], "gen-campaign.py"))
sys.path.insert(0, sys.argv[1])
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)
rows = [("music/in-game/Night_Drive", "music/in-game/Night_Drive", 0), (None, "!NONE", 1),
        ("music/in-game/No_Such_Track", "!NONE", 1), ("", "!NONE", 1), ("../../etc/passwd", "!NONE", 1)]
failed = 0
for track, want, reports in rows:
    act = types.ModuleType("act_x")
    if track is not None:
        act.MUSIC = track
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        got = gen.music_of(act)
    lines = [l for l in err.getvalue().splitlines() if l]
    if got != want or len(lines) != reports:
        print(f"FAIL {track!r}: {got!r} with {len(lines)} reports, wanted {want!r} with {reports}")
        failed = 1
sys.exit(failed)
PY
