#!/bin/sh
# Makes the test sounds with sox, reproducibly (-R: fixed seeds, no dither noise, no dates).
# Usage: tools/gen-sounds.sh [OUTPUT_DIR]   (default: tests/fixtures/audio)
# The outputs are committed; the audio tests run this into a temporary folder and compare bytes.
set -eu
out=${1:-$(dirname "$0")/../tests/fixtures/audio}
command -v sox >/dev/null || { echo "gen-sounds.sh: sox is not installed" >&2; exit 1; }
mkdir -p "$out/sfx/test" "$out/music/test"

tone() { # name seconds frequency rate channels [extra sox options]
    name=$1 seconds=$2 freq=$3 rate=$4 channels=$5
    shift 5
    case $name in *.wav) set -- -b 16 "$@" ;; esac
    sox -R -r "$rate" -c "$channels" -n "$@" "$out/$name" synth "$seconds" sine "$freq" vol 0.5
}

# Effects heard in the outside check: half a second each, 16-bit mono WAV.
tone sfx/test/tone-440.wav 0.5 440 44100 1
tone sfx/test/tone-660.wav 0.5 660 44100 1
# A 10 ms sound for looping streams, and the same as Ogg Vorbis.
tone sfx/test/short.wav 0.01 1000 22050 1
tone sfx/test/short.ogg 0.01 1000 22050 1 -C 0
# Ogg Vorbis at the decode limit: 131072 stereo frames = 524,288 bytes decoded; one frame more.
tone sfx/test/limit.ogg 131072s 500 22050 2 -C 0
tone sfx/test/over.ogg 131073s 500 22050 2 -C 0
# Two seconds of music as .mp3.
tone music/test/two-seconds.mp3 2 330 44100 2 -C 64
