#!/usr/bin/env python3
"""A quick model of the built-in perfect player on the layouts of segments.py, for laying out
segments without a game run: it strings segments of one tier together at a tempo, runs the
player's look-ahead rules over them (a second of sight in its lane, the landing place from 10
units short of it to 0.6 s past it, a last-moment jump at 0.2 s) and tells where it would die
and where its jumps fall on the beat. The headless game stays the measure; this only finds a
layout that cannot work before a run shows it.
    python3 tools/content/lanesim.py [--bpm 100,120,140] [--segments 400] [--fps 30]"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import segments  # noqa: E402

SPEED = 33.0
JUMP = 1.0
DESIGN_CELL = segments.CELL


def course(names, stretch):
    """Unsafe z ranges per lane ([(a, b, kind)], [..]) and the total length."""
    lanes, z0 = ([], []), segments.FIRST_SEGMENT_BARS * segments.BAR * DESIGN_CELL * stretch
    cell = DESIGN_CELL * stretch
    for n in names:
        bars, left, right = segments.LAYOUTS[n]
        for k, spec in enumerate((left, right)):
            cells = segments.lane_cells(bars, spec)
            for a, b in segments.runs(cells, "_^b#"):
                lanes[k].append((z0 + a * cell, z0 + b * cell, cells[a]))
        z0 += bars * segments.BAR * cell
    return lanes, z0


def unsafe_at(lane, z):
    return any(a <= z < b for a, b, _ in lane)


def first_danger(lane, z0, z1):
    z = z0
    while z <= z1:
        if unsafe_at(lane, z):
            return z - z0
        z += 3.0
    # Raised things (spikes, blocks) are seen along the lane as well.
    for a, b, kind in lane:
        if kind in "^#" and z0 <= a <= z1 or (kind in "^#" and a < z0 < b):
            return max(0.0, a - z0)
    return -1.0


def play(names, bpm, fps):
    """(died at z or None, [jump take-off z])."""
    stretch = 120.0 / bpm
    lanes, end = course(names, stretch)
    dt = 1.0 / fps
    p, lane, air_until, jumps = 0.0, 0, -1.0, []
    t = 0.0
    while p < end:
        if t >= air_until:
            if air_until > 0 and t - dt < air_until:
                # Just landed: on a gap, a slab or a spike that is the end.
                if unsafe_at(lanes[lane], p):
                    return p, jumps
            for a, b, kind in lanes[lane]:
                inside = (a + 3.0 <= p < b - 1.0) if kind == "_" else (a - 1.0 <= p < b + 1.0)
                if inside and kind != "b":
                    return p, jumps
                if kind == "b" and a + 6.0 <= p < b:
                    return p, jumps
            danger = first_danger(lanes[lane], p + 2.0, p + SPEED)
            if danger >= 0.0:
                landing = p + SPEED * JUMP
                safe = first_danger(lanes[1 - lane], landing - 10.0, landing + SPEED * 0.6) < 0.0
                if safe or danger < SPEED * 0.2:
                    jumps.append(p)
                    air_until = t + JUMP
                    lane = 1 - lane
        t += dt
        p += SPEED * dt
    return None, jumps


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bpm", default="100,110,120,130,140")
    ap.add_argument("--segments", type=int, default=300)
    ap.add_argument("--fps", type=int, default=30)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    bad = 0
    for bpm in [float(b) for b in args.bpm.split(",")]:
        beat = 60.0 / bpm * SPEED
        for ti, (_, names) in enumerate(segments.TIERS):
            rng = random.Random(args.seed)
            seq = [rng.choice(names) for _ in range(args.segments)]
            died, jumps = play(seq, bpm, args.fps)
            c = sum(math.cos(2 * math.pi * z / beat) for z in jumps)
            s = sum(math.sin(2 * math.pi * z / beat) for z in jumps)
            r = math.hypot(c, s) / max(1, len(jumps))
            where = ""
            if died is not None:
                bad += 1
                z, k = died, 0
                z0 = segments.FIRST_SEGMENT_BARS * segments.BAR * DESIGN_CELL * 120.0 / bpm
                while k < len(seq) and z0 + segments.LAYOUTS[seq[k]][0] * 66 * 120.0 / bpm <= z:
                    z0 += segments.LAYOUTS[seq[k]][0] * 66 * 120.0 / bpm
                    k += 1
                prev = seq[k - 1] if k else "first"
                where = " DIED in %s (after %s) at cell %.1f" % (seq[k] if k < len(seq) else "end", prev,
                                                                 (z - z0) / (DESIGN_CELL * 120.0 / bpm))
            print("bpm %5.1f tier %d  jumps %5d  R %.3f%s" % (bpm, ti, len(jumps), r, where))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
