#!/usr/bin/env python3
"""Writes the campaign's mission stages (stages/campaign/*.xml) and the stage scripts that tell the
player of the ways they open (scripts/stage-scripts/campaign/*.nut).

    tools/stage/gen-campaign.py [DATA_BASE]      (default: this tree; `make campaign` runs it)

Each mission is a plan of characters, one per wall point (campaign_stage.py): '#' a concrete wall
(its piece chosen by the tileset's patterns), 'E' the entry point, 'X' the mission exit, '.' floor;
every other character is an actor of the mission's legend. The random choices (floor tiles, marks)
come from each mission's fixed seed, so the files are reproducible: the CTest
campaign_stages_regenerate compares them byte for byte with the committed ones.
"""
import os
import sys

import datafolders
import campaign_act1
import campaign_act2
import campaign_act3
import campaign_secrets

# Files named in story order: the stage's number is its place in the campaign ("s" for the secret ones).
MISSIONS = campaign_act1.MISSIONS + campaign_act2.MISSIONS + campaign_act3.MISSIONS + campaign_secrets.MISSIONS
ACTS = [campaign_act1, campaign_act2, campaign_act3, campaign_secrets]


def music_of(act):
    """The act's track of the playlist; an act without one, or naming no track of data/base/music,
    plays none ("!NONE"), with one report."""
    track = getattr(act, "MUSIC", None)
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "base")
    if not track or not any(os.path.exists(os.path.join(here, track + ext)) for ext in (".ogg", ".mp3", ".wav")):
        print(f"gen-campaign.py: {act.__name__} names no music track of the data ({track!r}); its missions play none",
              file=sys.stderr)
        return "!NONE"
    return track


def main():
    out = datafolders.output_folder(sys.argv)
    folder = os.path.join(out, "stages", "campaign")
    scripts = os.path.join(out, "scripts", "stage-scripts", "campaign")
    os.makedirs(folder, exist_ok=True)
    for act in ACTS:
        music = music_of(act)
        for name, make in act.MISSIONS:
            mission = make()
            mission.music = music
            if mission.ways:
                script = name[:-len(".xml")] + ".nut"
                mission.script = "scripts/stage-scripts/campaign/" + script
                os.makedirs(scripts, exist_ok=True)
                with open(os.path.join(scripts, script), "w", encoding="iso-8859-1", newline="\n") as f:
                    f.write(mission.script_text())
            with open(os.path.join(folder, name), "w", encoding="iso-8859-1", newline="\n") as f:
                f.write(mission.text())
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
