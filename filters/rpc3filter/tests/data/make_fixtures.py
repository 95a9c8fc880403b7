#!/usr/bin/env python3
"""Writes the RPC III fixtures of the rpc3filter tests into this folder.

Run: python3 filters/rpc3filter/tests/data/make_fixtures.py

The bytes are built here from the format's rules, independently of the
filter's own code: 128-byte records (keyword in bytes 0-31, value from byte
32, zero-padded) in 512-byte header blocks, then groups of PTS_PER_GROUP
little-endian values per channel.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def record(keyword, value):
    k = keyword.encode("cp1252")[:31]
    v = value.encode("cp1252")[:95]
    return k + b"\0" * (32 - len(k)) + v + b"\0" * (96 - len(v))


def header(records, blocks=None):
    """records: (keyword, value) pairs; NUM_HEADER_BLOCKS None = computed."""
    n = blocks if blocks is not None else (len(records) + 3) // 4
    out = b"".join(record(k, str(n) if (k == "NUM_HEADER_BLOCKS" and v is None) else v) for k, v in records)
    return out + b"\0" * max(0, n * 512 - len(out))


def standard(channels, frame, group, frames, extra=()):
    return [("FORMAT", "BINARY"), ("NUM_HEADER_BLOCKS", None), ("NUM_PARAMS", "0"),
            ("CHANNELS", str(channels)), ("PTS_PER_FRAME", str(frame)), ("PTS_PER_GROUP", str(group)),
            ("FRAMES", str(frames)), ("DELTA_T", "0.01")] + list(extra)


def shorts(values):
    return struct.pack("<%dh" % len(values), *values)


def groups(channels, groups_, group):
    """Channel c (from 0), row r (from 1) holds the raw value c * 1000 + r."""
    v = []
    for g in range(groups_):
        for c in range(channels):
            v += [c * 1000 + g * group + k for k in range(1, group + 1)]
    return shorts(v)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# 2 channels, 256 per group and frame, 3 frames: 768 rows per channel; the
# value of channel 2 row 257 stands in the fourth 512-byte data block.
write("two_channels_three_frames.rsp",
      header(standard(2, 256, 256, 3, [
          ("DESC.CHAN_1", '  "Force left wheel hub"  '), ("UNITS.CHAN_1", ' "kN" '),
          ("SCALE.CHAN_1", "1.0"), ("LOWER_LIMIT.CHAN_1", "-1000"), ("UPPER_LIMIT.CHAN_1", "2000"),
          ("DESC.CHAN_2", 'Acc "front" axle'), ("UNITS.CHAN_2", "m/s^2"), ("SCALE.CHAN_2", "0.5"),
          ("FILE_TYPE", "TIME_HISTORY"), ("TIME_TYPE", "RESPONSE"), ("DATE", "10:08:27 26-DEC-2026"),
          ("PARENT_1", "base.rsp"), ("PARENT_2", "  other.rsp "),
      ])) + groups(2, 3, 256))

# frame 4, group 8, 4 frames (16 rows): one full group per channel, then a
# short block of 6 values for channel 1: it gives exactly one more frame.
write("short_last_group.rsp", header(standard(2, 4, 8, 4)) + groups(2, 1, 8) + shorts([7] * 6))

# The data section holds 3 values, less than one frame of 4.
write("shorter_than_a_frame.rsp", header(standard(1, 4, 8, 2)) + shorts([1, 2, 3]))

def with_header_blocks(value):
    return [(k, value if k == "NUM_HEADER_BLOCKS" else v) for k, v in standard(1, 4, 4, 1)]


write("header_blocks_0.rsp", header(with_header_blocks("0"), blocks=2) + shorts([1, 2, 3, 4]))
write("header_blocks_300.rsp", header(with_header_blocks("300"), blocks=2) + shorts([1, 2, 3, 4]))

# NUM_HEADER_BLOCKS 3, but the file ends inside the second block.
write("truncated_header.rsp", header(standard(1, 4, 4, 1), blocks=3)[:700])

# DESC.CHAN_3 in a file of 2 channels.
write("channel_number_out_of_range.rsp",
      header(standard(2, 4, 4, 1, [("DESC.CHAN_3", "three")])) + groups(2, 1, 4))

write("no_pts_per_group.rsp",
      header([r for r in standard(1, 4, 4, 1) if r[0] != "PTS_PER_GROUP"]) + shorts([1, 2, 3, 4]))

# 4-byte IEEE singles; the scale does not apply to them.
write("floating_point.rsp",
      header(standard(1, 4, 4, 1, [("DATA_TYPE", "FLOATING_POINT"), ("SCALE.CHAN_1", "10")]))
      + struct.pack("<4f", 1.5, -2.25, 1e-3, 3e5))


# --- The export of a fixed store, as the filter must write it -------------
# Store: 1 "Zeit" (s) 0, 0.01, ... (300 values), the time channel;
#        2 "Force left" (kN): (i % 37 - 12) * 0.25, 300 values;
#        3 "Acc" (m/s^2): i * 0.5 - 2, 10 values.
# Variables: RPC3TimeType 1, RPC3ChannelNo 1. Clock: 2026-12-26 10:08:27.
def export_golden():
    force = [(i % 37 - 12) * 0.25 for i in range(300)]
    acc = [i * 0.5 - 2 for i in range(10)]
    chans = [("Force left", "kN", force), ("Acc", "m/s^2", acc)]
    n = len(chans)
    blocks = math.ceil((2048 + 768 * n) / 512)
    frames = math.ceil(max(len(v) for _, _, v in chans) / 256)
    recs = [("FORMAT", "BINARY"), ("NUM_HEADER_BLOCKS", "%d" % blocks), ("NUM_PARAMS", "%d" % (16 + 6 * n)),
            ("FILE_TYPE", "TIME_HISTORY"), ("DATE", "10:08:27 26-DEC-2026"), ("OPERATION", "rpc3filter"),
            ("TIME_TYPE", "DRIVE"), ("DELTA_T", "%10.10g" % 0.01), ("CHANNELS", "%d" % n),
            ("FRAMES", "%d" % frames), ("PTS_PER_FRAME", "256"), ("PTS_PER_GROUP", "256"),
            ("BYPASS_FILTER", "1"), ("PARTITIONS", "1"), ("HALF_FRAMES", "0"), ("REPEATS", "0")]
    factors = []
    for k, (name, unit, v) in enumerate(chans, 1):
        lo, hi = min(v), max(v)
        m = max(abs(lo), abs(hi))
        f = 32767.0 / m if m != 0 else 1.0
        factors.append(f)
        q = lambda t: '"%s"' % t if " " in t else t
        recs += [("DESC.CHAN_%d" % k, q(name)), ("UNITS.CHAN_%d" % k, q(unit)), ("MAP.CHAN_%d" % k, "%d" % k),
                 ("LOWER_LIMIT.CHAN_%d" % k, "%e" % lo), ("UPPER_LIMIT.CHAN_%d" % k, "%e" % hi),
                 ("SCALE.CHAN_%d" % k, "%e" % (1.0 / f))]
    out = header(recs, blocks)
    for b in range(frames * n):
        k = b % n
        o = 256 * (b // n)
        v = chans[k][2]
        raw = [max(-32768, min(32767, math.trunc(v[r - 1] * factors[k]))) if r <= len(v) else 0
               for r in range(o + 1, o + 257)]
        out += shorts(raw)
    return out


write("export_golden.rsp", export_golden())
