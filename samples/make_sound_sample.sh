#!/bin/sh
# The sound diagram's input: 0.1 s of a 440 Hz tone (left) and a 1 kHz tone
# (right), 16-bit stereo at 22050 Hz, made with sox.
set -e
cd "$(dirname "$0")/data/sound"
sox -D -r 22050 -n -b 16 -c 2 -e signed-integer tone.wav synth 2205s sine 440 sine 1000 vol 0.8
