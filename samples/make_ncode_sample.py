#!/usr/bin/env python3
"""Writes data/ncode/force.dac: an nCode/nSoft data file (version 2) of a
time series, 200 float32 values of a 5 Hz sine of amplitude 2.5 kN sampled
at 100 Hz, with channel and axis names and units in the 512-byte header."""
import math
import os
import struct

header = bytearray(512)


def put(offset, fmt, value):
    struct.pack_into("<" + fmt, header, offset, value)


def text(offset, width, value):
    raw = value.encode("latin-1")[:width]
    header[offset:offset + len(raw)] = raw


count = 200
rate = 100.0
put(4, "f", rate)          # sample rate
put(8, "f", 0.0)           # x start
put(12, "f", 1.0 / rate)   # x increment
put(124, "i", count)       # the value count of version 2
put(128, "h", 0)           # a time series
put(132, "h", -2)          # y unit given
text(136, 12, "kN")
put(148, "h", -2)          # x unit given
text(150, 12, "s")
put(190, "h", 2)           # version
text(356, 24, "Kraft")
text(380, 24, "Zeit")
values = [2.5 * math.sin(2 * math.pi * 5 * i / rate) for i in range(count)]
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "ncode", "force.dac")
with open(out, "wb") as f:
    f.write(header)
    f.write(struct.pack("<%df" % count, *values))
