#!/usr/bin/env python3
"""Measures the pace of the course with the headless game: for each built-in player level it
plays SEEDS seeds of SECONDS seconds and reads the event streams. For the perfect player it
reports the gaps between required jumps (every jump of a run but the one the spawn makes) in
the first 30 s of a run and after 90 s, and the time of a run's first decision; for the other
levels the lengths of their runs (a run still going when the game stops counts as that long).
    python3 tools/content/pace.py [--game build/release/lanebeat] [--seeds 20] [--seconds 600]
        [--levels perfect,expert,casual,novice] [--jobs 6]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def game_events(game, level, seed, seconds):
    """Plays one headless game with a built-in player and yields its events, parsed, in order."""
    with tempfile.TemporaryDirectory() as data:
        events = os.path.join(data, "events.jsonl")
        cmd = [game, "--headless", "--autoplay-skill", level, "--seed", str(seed), "--seconds", str(seconds),
               "--events", events, "--data-dir", os.path.join(data, "d")]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(events) as f:
            for line in f:
                yield json.loads(line)


def play(game, level, seed, seconds):
    """The runs of one game: a list of (start, end, jump times, died) in game seconds."""
    runs, current, end = [], None, 0.0
    for e in game_events(game, level, seed, seconds):
        end = e["time"]
        if e["event"] == "state" and e["new"] == "Playing":
            current = [e["time"], None, [], False]
        elif current and e["event"] == "jump":
            current[2].append(e["time"])
        elif current and e["event"] == "died":
            current[1], current[3] = e["time"], True
            runs.append(current)
            current = None
    if current:
        current[1] = end
        runs.append(current)
    return runs


def quantiles(values):
    if not values:
        return "none"
    v = sorted(values)
    at = lambda q: v[min(len(v) - 1, int(q * len(v)))]
    return "median %.2f s (p10 %.2f, p90 %.2f, n %d)" % (statistics.median(v), at(0.1), at(0.9), len(v))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=os.path.join(TOP, "build", "release", "lanebeat"))
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--levels", default="perfect,expert,casual,novice")
    ap.add_argument("--jobs", type=int, default=6)
    args = ap.parse_args()
    levels = args.levels.split(",")
    jobs = [(level, seed) for level in levels for seed in range(1, args.seeds + 1)]
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda j: play(args.game, j[0], j[1], args.seconds), jobs))
    by_level = {level: [] for level in levels}
    for (level, _), runs in zip(jobs, results):
        by_level[level].extend(runs)
    for level, runs in by_level.items():
        lengths = [end - start for start, end, _, _ in runs]
        deaths = sum(1 for r in runs if r[3])
        print("%-8s runs %d, deaths %d, run length %s" % (level, len(runs), deaths, quantiles(lengths)))
        if level != "perfect":
            continue
        early, late, first = [], [], []
        for start, _, jumps, _ in runs:
            required = [t - start for t in jumps[1:]]
            if required:
                first.append(required[0])
            for a, b in zip(required, required[1:]):
                (early if b <= 30 else late if a >= 90 else []).append(b - a)
        print("  first decision %s" % quantiles(first))
        print("  gap between required jumps, first 30 s: %s" % quantiles(early))
        print("  gap between required jumps, after 90 s: %s" % quantiles(late))
    return 0


if __name__ == "__main__":
    sys.exit(main())
