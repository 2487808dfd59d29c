#!/usr/bin/env python3
"""log_order_check.py LOG TEXT...: each text occurs in the log after the line holding the one before."""
import sys

lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
at = 0
for text in sys.argv[2:]:
    while at < len(lines) and text not in lines[at]:
        at += 1
    if at == len(lines):
        sys.exit("'%s' does not follow in the log" % text)
    at += 1
