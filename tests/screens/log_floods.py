#!/usr/bin/env python3
"""log_floods.py LIMIT LOG...: no warning or error of one kind appears more than LIMIT times in the
game's logs. A kind is the message with its line number and time taken off and its numbers made
alike ("Bitmap 'x' reference count less than zero." every frame is one kind, counted)."""
import collections
import re
import sys

PREFIX = re.compile(r"^\d+: \[[^\]]*\] ")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    limit = int(sys.argv[1])
    counts = collections.Counter()
    for path in sys.argv[2:]:
        with open(path, errors="replace") as log:
            for line in log:
                if "[WARNING]" not in line and "[ERROR]" not in line:
                    continue
                kind = re.sub(r"\d+", "#", PREFIX.sub("", line.strip()))
                counts[kind] += 1
    floods = [(n, kind) for kind, n in counts.items() if n > limit]
    for n, kind in sorted(floods, reverse=True):
        print("%d times: %s" % (n, kind))
    sys.exit(1 if floods else 0)


if __name__ == "__main__":
    main()
