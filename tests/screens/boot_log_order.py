#!/usr/bin/env python3
"""boot_log_order.py LOG [FEATURES]: the boot's lines come in order (each after the one before);
a "..Preloading Screen '%s'.." line for every screen; no "Spawned loading thread." when FEATURES
holds NO_MULTITHREADED_LOADING."""
import sys

ORDER = ["Loading all profiles.", "Profiles database index doesn't exists. Creating new.", "Spawned loading thread.",
         "autoexec ok", "Loading engine assets...", "..Preloading Screen 'MainMenu'..", "Saving all profiles.",
         "Timeline starting event 'StartMenu' after transition", "PushScreen: 'MainMenu'"]


def main():
    lines = open(sys.argv[1], encoding="latin-1").read().splitlines()
    inline = len(sys.argv) > 2 and "NO_MULTITHREADED_LOADING" in sys.argv[2]
    order = [step for step in ORDER if not (inline and step == "Spawned loading thread.")]
    failed = False
    if inline and any("Spawned loading thread." in line for line in lines):
        print("a loading thread was spawned with NO_MULTITHREADED_LOADING")
        failed = True
    at = 0
    for step in order:
        found = next((i for i in range(at, len(lines)) if step in lines[i]), None)
        if found is None:
            print("'%s' is missing or out of order" % step)
            failed = True
            continue
        at = found + 1
    for screen in ("Background", "Loading", "MainMenu", "ExitConfirmation", "MOTD", "KvornMetagame"):
        if not any("..Preloading Screen '%s'.." % screen in line for line in lines):
            print("no preload of '%s'" % screen)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
