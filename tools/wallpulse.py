#!/usr/bin/env python3
"""How much the bass walls swell at the kick: finds the kicks in a --record WAV (onsets of the
energy below about 120 Hz, frame by frame of the game) and reads the bass walls' mean x scale
from the event stream's `walls` lines (one per spectrum pass). For each kick it takes the
largest size in the four frames from the kick on against the smallest in the four before,
and prints the median change and the share of kicks that reach 20 %.

    build/release/lanebeat --headless --autoplay --seed 1 --seconds 60 \\
        --events ev.jsonl --record rec.wav --data-dir $(mktemp -d)
    python3 tools/wallpulse.py rec.wav ev.jsonl [fps, default 30]"""
import array
import json
import math
import struct
import sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise SystemExit("%s is not a WAV file" % path)
    pos, channels, rate, samples = 12, 2, 48000, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = pos + 8
        if tag == b"fmt ":
            channels, rate = struct.unpack("<HI", data[body + 2:body + 8])
        elif tag == b"data":
            end = len(data) if size == 0xFFFFFFFF else min(len(data), body + size)
            samples = array.array("f")
            samples.frombytes(data[body:end - (end - body) % 4])
            break
        pos = body + size + (size & 1)
    if samples is None:
        raise SystemExit("%s has no data chunk" % path)
    return samples, channels, rate


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    fps = int(argv[3]) if len(argv) > 3 else 30
    samples, channels, rate = read_wav(argv[1])
    per = rate // fps
    a = 1.0 - math.exp(-2.0 * math.pi * 120.0 / rate)
    y, energy, acc, n = 0.0, [], 0.0, 0
    for i in range(0, len(samples) - channels + 1, channels):
        y += a * (samples[i] - y)
        acc += y * y
        n += 1
        if n == per:
            energy.append(acc / per)
            acc, n = 0.0, 0
    loud = max(energy) if energy else 0.0
    kicks, last = [], -10
    for f in range(3, len(energy)):
        before = min(energy[f - 3:f])
        if energy[f] > 0.3 * loud and energy[f] > 1.8 * max(before, 1e-12) and f - last >= 6:
            kicks.append(f)
            last = f
    size = {}
    with open(argv[2]) as fh:
        for line in fh:
            e = json.loads(line)
            if e["event"] == "walls":
                size[e["frame"]] = e["bass"]
    changes = []
    for k in kicks:
        after = [size[f] for f in range(k, k + 4) if f in size]
        before = [size[f] for f in range(k - 4, k) if f in size]
        if after and before and min(before) > 0:
            changes.append(max(after) / min(before) - 1.0)
    if not changes:
        print("no kicks with wall sizes around them (%d kicks found)" % len(kicks))
        return 1
    changes.sort()
    median = changes[len(changes) // 2]
    share = sum(c >= 0.2 for c in changes) / len(changes)
    print("kicks %d  bass-wall size change at the kick: median %.0f %%, p10 %.0f %%, %.0f %% of kicks >= 20 %%"
          % (len(changes), 100 * median, 100 * changes[len(changes) // 10], 100 * share))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
