#!/usr/bin/env python3
"""Writes the campaign's mission stages (stages/campaign/*.xml).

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


def main():
    out = datafolders.output_folder(sys.argv)
    folder = os.path.join(out, "stages", "campaign")
    os.makedirs(folder, exist_ok=True)
    for name, make in MISSIONS:
        with open(os.path.join(folder, name), "w", encoding="iso-8859-1", newline="\n") as f:
            f.write(make().text())
    datafolders.place(out, sys.argv)


if __name__ == "__main__":
    main()
