#!/usr/bin/env python3
"""Prints the XML text of a saved profile file, plain or in the scrambled save form (the engine's
default key): profile_text.py FILE. Exits 1 when the file is missing or its scrambled image does
not decode whole."""
import struct
import sys

KEY = b"VelqoSaveKey1"
HEADER = 22


def plain_text(data):
    if not data.startswith(KEY + b"\0"):
        return data
    length, checksum = struct.unpack("<II", data[14:22])
    body = data[HEADER:]
    if len(body) != length:
        sys.exit("the scrambled image's length does not match")
    total = 0
    for i, byte in enumerate(body):
        total = (total + i * (byte - 256 if byte > 127 else byte)) & 0xFFFFFFFF
    if total != checksum:
        sys.exit("the scrambled image's checksum does not match")
    return bytes((b + i + KEY[i % len(KEY)]) & 0xFF for i, b in enumerate(body))


def main():
    try:
        data = open(sys.argv[1], "rb").read()
    except OSError as error:
        sys.exit(str(error))
    sys.stdout.write(plain_text(data).decode("latin-1"))


if __name__ == "__main__":
    main()
