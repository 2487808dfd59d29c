#!/usr/bin/env python3
"""From outside, in an X server of its own (run under `xvfb-run -a`): the game is killed during its boot.

BootKillCheck.py KVORN [KILLS] [SEED]
- KILLS times (default 20, or VQ_BOOT_KILLS) the game boots on one user folder and is SIGKILLed at a
  random moment 0-4 s in; after each kill the profile files present parse whole, no ".corrupt" file
  exists, and once 0.xml exists its time_created never changes. A last clean run (200 frames) exits
  0 and leaves no temporary file anywhere in the user folder.
- On a fresh folder the game gets SIGTERM 10 ms after "Spawned loading thread.": it exits 0 and the
  log summary ("VELQO log: ...") is its last report.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))
from profile_text import plain_text  # noqa: E402


def parse_profile(path):
    """The saved file's XML root, plain or scrambled (a player's saves are scrambled)."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = plain_text(data)
    except SystemExit as error:
        raise ET.ParseError(str(error))
    return ET.fromstring(text)


def logs(user):
    folder = os.path.join(user, "logs")
    if not os.path.isdir(folder):
        return []
    return sorted((os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".log")), key=os.path.getmtime)


def newest_log_text(user):
    found = logs(user)
    if not found:
        return ""
    with open(found[-1], "rb") as f:
        return f.read().decode("latin-1")


def start(kvorn, user, *extra):
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    return subprocess.Popen([kvorn, "--fixed-step", "--unattended", "--user-dir", user] + list(extra),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)


def time_created(path):
    for node in parse_profile(path).iter("node"):
        if node.get("id") == "time_created":
            return node.get("value")
    return None


def check_profiles(user, created):
    """Failures as texts; `created` holds the first time_created seen."""
    failures = []
    folder = os.path.join(user, "profiles")
    if not os.path.isdir(folder):
        return failures
    for name in os.listdir(folder):
        if ".corrupt" in name:
            failures.append("a profile file was set aside: %s" % name)
    for name in ("index.xml", "0.xml"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        try:
            parse_profile(path)
        except ET.ParseError as error:
            failures.append("%s does not parse: %s" % (name, error))
            continue
        if name == "0.xml":
            value = time_created(path)
            if created[0] is None:
                created[0] = value
            elif value != created[0]:
                failures.append("time_created changed from %s to %s" % (created[0], value))
    return failures


def temporaries(user):
    found = []
    for root, _, files in os.walk(user):
        found += [os.path.join(root, f) for f in files if f.startswith(".vqtmp-") or f.endswith(".tmp")]
    return found


def kill_runs(kvorn, kills, rng):
    user = tempfile.mkdtemp(prefix="vq-boot-kill-")
    created = [None]
    failures = []
    try:
        for i in range(kills):
            game = start(kvorn, user)
            time.sleep(rng.uniform(0.0, 4.0))
            game.send_signal(signal.SIGKILL)
            game.wait()
            for failure in check_profiles(user, created):
                failures.append("after kill %d: %s" % (i + 1, failure))
            if "corrupt" in newest_log_text(user).lower():
                failures.append("boot %d reported a corrupt file" % (i + 1))
        game = start(kvorn, user, "--frames", "200")
        if game.wait(timeout=120) != 0:
            failures.append("the clean run after the kills exited with %d" % game.returncode)
        failures += check_profiles(user, created)
        failures += ["a temporary file is left: %s" % path for path in temporaries(user)]
        if created[0] is None:
            failures.append("no profile 0.xml was ever written")
    finally:
        if failures and os.environ.get("KEEP"):
            print("kept %s" % user)
        else:
            shutil.rmtree(user, ignore_errors=True)
    return failures


def term_after_loader(kvorn):
    user = tempfile.mkdtemp(prefix="vq-boot-term-")
    failures = []
    try:
        game = start(kvorn, user)
        deadline = time.time() + 90
        while "Spawned loading thread." not in newest_log_text(user):
            if time.time() > deadline or game.poll() is not None:
                game.kill()
                game.wait()
                return ["no 'Spawned loading thread.' in the log"]
            time.sleep(0.001)
        time.sleep(0.010)
        game.send_signal(signal.SIGTERM)
        status = game.wait(timeout=120)
        if status != 0:
            failures.append("SIGTERM during the loader: exit %d" % status)
        reports = [line for line in newest_log_text(user).splitlines() if line.strip()]
        last = [line for line in reports if "files left open" not in line]
        if not last or "VELQO log:" not in last[-1]:
            failures.append("the summary is not the last report: %s" % (last[-1] if last else "(empty log)"))
    finally:
        shutil.rmtree(user, ignore_errors=True)
    return failures


def main():
    kvorn = sys.argv[1]
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else int(os.environ.get("VQ_BOOT_KILLS", "20"))
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
    print("seed %d, %d kills" % (seed, kills))
    failures = kill_runs(kvorn, kills, random.Random(seed)) + term_after_loader(kvorn)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
