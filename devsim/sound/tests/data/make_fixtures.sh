#!/bin/sh
# The WAV fixtures of the sound tests, made with sox (not needed to build or
# test: the files are committed). Each holds 256 frames of generated sound.
set -e
cd "$(dirname "$0")"
sox -D -r 11025 -n -b 16 -c 1 -e signed-integer mono16.wav synth 256s sine 440 vol 0.9
sox -D -r 22050 -n -b 16 -c 2 -e signed-integer stereo16.wav synth 256s sine 440 square 1000
sox -D -r 11025 -n -b 8 -c 1 -e unsigned-integer mono8.wav synth 256s sine 300
sox -D -r 8000 -n -b 8 -c 2 -e unsigned-integer stereo8.wav synth 256s sawtooth 200 sine 500 vol 0.7
