#!/usr/bin/env python3
"""Every test a build folder lists must have its program built there.
check-test-programs.py BUILD [CTEST LABEL OPTIONS...]
Lists the tests of BUILD as ctest would run them (the options, such as -L plain or -LE "fuzz|plain",
pick the set) and names each one whose program is missing: a GoogleTest program that was not built
(its place holder "NAME_NOT_BUILT"), or a program of the build folder named in its command that does
not exist. Exits 1 when any is missing, so a build step fails there instead of a test failing with
"not found" later."""
import json
import os
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip())
        return 2
    build = os.path.abspath(sys.argv[1])
    listed = subprocess.run(["ctest", "--show-only=json-v1"] + sys.argv[2:], cwd=build, capture_output=True,
                            text=True)
    if listed.returncode != 0:
        print("check-test-programs: ctest could not list the tests of %s:\n%s" % (build, listed.stderr))
        return 1
    missing = []
    for test in json.loads(listed.stdout).get("tests", []):
        command = test.get("command") or []
        words = [w for part in command for w in part.split()]
        # A GoogleTest program's tests are known once it is built; before, one place holder stands.
        placeholder = [w for w in words + [test["name"]] if w.endswith("_NOT_BUILT")]
        absent = [w for w in words if w.startswith(build + "/") and not os.path.exists(w)]
        if placeholder or absent:
            what = placeholder[0][:-len("_NOT_BUILT")] if placeholder else os.path.relpath(absent[0], build)
            missing.append((test["name"], what))
    for name, program in missing:
        print("check-test-programs: the test %s is listed in %s, but its program %s is not built" %
              (name, build, program))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
