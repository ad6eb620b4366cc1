#!/usr/bin/env python3
"""How the built-in players fare on each song: plays SEEDS seeds of SECONDS seconds with every
level, every song and every frame rate headless, and reads the event streams. For each it prints
the runs, the deaths, the Kaplan-Meier median run length (a run still going when the game stops
is censored there, not counted as a death) and the plain median; the share of take-offs judged
PERFECT and GOOD; and the causes of death by hazard. Then the checks this game holds itself to:
rhythm-casual outlasts casual twice over on every song, rhythm-expert runs 5 minutes, the
perfect player never dies and takes off PERFECT at least 90 % of the time.
    python3 tools/rhythm_runs.py [--game build/release/lanebeat] [--seeds 10] [--seconds 600]
        [--fps 30,60] [--levels perfect,casual,rhythm-casual,rhythm-expert] [--jobs 6]"""
import argparse
import collections
import os
import statistics
import sys
from concurrent.futures import ThreadPoolExecutor

from run_lengths import game_events, km_median  # one way to play a game and one survival curve for both tools

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SONGS = {0: "neon-run (120 bpm)", 1: "sunset-lanes (112 bpm)", 2: "pulse-drive (128 bpm)"}


def play(game, level, song, fps, seed, seconds):
    """One headless game: its runs as (length, died, hazard) and its judgements by kind."""
    runs, judged, start, end = [], collections.Counter(), None, 0.0
    for e in game_events(game, level, fps, song, seed, seconds):
        end = e["time"]
        if e["event"] == "state" and e["new"] == "Playing":
            start = e["time"]
        elif e["event"] == "judge" and e["kind"] != "miss":
            judged[e["kind"]] += 1
        elif e["event"] == "died" and start is not None:
            runs.append((e["time"] - start, True, e.get("hazard", "?")))
            start = None
    if start is not None:
        runs.append((end - start, False, None))
    return runs, judged


def fmt(v):
    return "> end" if v is None else "%.1f s" % v


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=os.path.join(TOP, "build", "release", "lanebeat"))
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--fps", default="30,60")
    ap.add_argument("--levels", default="perfect,casual,rhythm-casual,rhythm-expert")
    ap.add_argument("--songs", default="0,1,2")
    ap.add_argument("--jobs", type=int, default=6)
    args = ap.parse_args()
    levels = args.levels.split(",")
    rates = [int(x) for x in args.fps.split(",")]
    songs = [int(x) for x in args.songs.split(",")]
    jobs = [(lv, sg, fps, seed) for lv in levels for sg in songs for fps in rates for seed in range(1, args.seeds + 1)]
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda j: play(args.game, *j, args.seconds), jobs))
    table = collections.defaultdict(lambda: ([], collections.Counter()))
    for (lv, sg, fps, _), (runs, judged) in zip(jobs, results):
        table[(lv, sg, fps)][0].extend(runs)
        table[(lv, sg, fps)][1].update(judged)
    km = {}
    failures = []
    for (lv, sg, fps), (runs, judged) in sorted(table.items(), key=lambda kv: (kv[0][1], kv[0][2], levels.index(kv[0][0]))):
        deaths = [r for r in runs if r[1]]
        km[(lv, sg, fps)] = km_median(runs)
        total = sum(judged.values()) or 1
        perfect = judged["perfect"] / total
        hazards = collections.Counter(r[2] for r in deaths)
        print("%-22s %3d fps %-14s runs %3d deaths %3d  KM median %-9s median %-9s perfect %5.1f %% good %5.1f %%  %s" % (
            SONGS.get(sg, sg), fps, lv, len(runs), len(deaths), fmt(km[(lv, sg, fps)]),
            fmt(statistics.median(r[0] for r in runs)), 100 * perfect, 100 * judged["good"] / total,
            dict(hazards)))
        if lv == "perfect" and deaths:
            failures.append("the perfect player died on %s at %d fps" % (SONGS.get(sg, sg), fps))
        if lv == "perfect" and perfect < 0.9:
            failures.append("the perfect player's take-offs %.1f %% PERFECT on %s at %d fps" % (100 * perfect, SONGS.get(sg, sg), fps))
        if lv == "rhythm-expert" and km[(lv, sg, fps)] is not None and km[(lv, sg, fps)] < 300:
            failures.append("rhythm-expert's median run under 5 minutes on %s at %d fps" % (SONGS.get(sg, sg), fps))
    for sg in songs:
        for fps in rates:
            if ("casual", sg, fps) in km and ("rhythm-casual", sg, fps) in km:
                c, r = km[("casual", sg, fps)], km[("rhythm-casual", sg, fps)]
                if c is not None and r is not None and r < 2 * c:
                    failures.append("rhythm-casual %.1f s under twice casual's %.1f s on %s at %d fps" % (
                        r, c, SONGS.get(sg, sg), fps))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
