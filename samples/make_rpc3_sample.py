#!/usr/bin/env python3
"""Writes samples/data/rpc3/sample.rsp, the RPC III file of the main job.

Run: python3 samples/make_rpc3_sample.py

Three channels of 4096 values (16-bit integers with a scale factor per
channel), 1024 values per frame, 2048 per group, DELTA_T 2 ms: a wheel-force,
an acceleration and a displacement signal of a short test-track run.
"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "rpc3", "sample.rsp")

FRAME, GROUP, FRAMES, DT = 1024, 2048, 4, 0.002
N = FRAME * FRAMES


def force(i):
    t = i * DT
    return 4.2 * math.sin(2 * math.pi * 1.5 * t) + 0.8 * math.sin(2 * math.pi * 11 * t) + 1.0


def acc(i):
    t = i * DT
    return 9.5 * math.sin(2 * math.pi * 7 * t) * math.exp(-0.2 * t) + 2.0 * math.sin(2 * math.pi * 23 * t)


def disp(i):
    t = i * DT
    return 35.0 * math.sin(2 * math.pi * 0.6 * t) + 3.0 * math.cos(2 * math.pi * 4 * t)


CHANNELS = [("Force left wheel", "kN", force), ("Acc front axle", "m/s^2", acc), ("Displacement", "mm", disp)]


def record(keyword, value):
    k, v = keyword.encode("ascii"), value.encode("ascii")
    return k + b"\0" * (32 - len(k)) + v + b"\0" * (96 - len(v))


def main():
    data = [[f(i) for i in range(N)] for _, _, f in CHANNELS]
    scales = [max(abs(x) for x in d) / 32767 for d in data]
    recs = [("FORMAT", "BINARY"), ("NUM_HEADER_BLOCKS", ""), ("NUM_PARAMS", ""), ("FILE_TYPE", "TIME_HISTORY"),
            ("TIME_TYPE", "RESPONSE"), ("DELTA_T", "%e" % DT), ("CHANNELS", str(len(CHANNELS))),
            ("FRAMES", str(FRAMES)), ("PTS_PER_FRAME", str(FRAME)), ("PTS_PER_GROUP", str(GROUP)),
            ("DATE", "14:30:00 12-MAR-2025"), ("OPERATION", "make_rpc3_sample.py"),
            ("PARENT_1", "track_run_07.rsp")]
    for k, ((name, unit, _), s) in enumerate(zip(CHANNELS, scales), 1):
        recs += [("DESC.CHAN_%d" % k, name), ("UNITS.CHAN_%d" % k, unit), ("SCALE.CHAN_%d" % k, "%e" % s),
                 ("LOWER_LIMIT.CHAN_%d" % k, "%e" % -(s * 32767)), ("UPPER_LIMIT.CHAN_%d" % k, "%e" % (s * 32767))]
    blocks = (len(recs) + 3) // 4
    recs[1] = ("NUM_HEADER_BLOCKS", str(blocks))
    recs[2] = ("NUM_PARAMS", str(len(recs)))
    out = b"".join(record(k, v) for k, v in recs)
    out += b"\0" * (blocks * 512 - len(out))
    for g in range(math.ceil(N / GROUP)):
        for d, s in zip(data, scales):
            words = [max(-32768, min(32767, round(d[r] / s))) if r < N else 0 for r in range(g * GROUP, (g + 1) * GROUP)]
            out += struct.pack("<%dh" % GROUP, *words)
    with open(OUT, "wb") as f:
        f.write(out)


main()
