#!/usr/bin/env python3
"""Run lengths of the built-in players by frame rate: plays SEEDS headless games of SECONDS
seconds for each level, frame rate and song, reads their event files, and prints per level,
rate and song the Kaplan-Meier median run length (a run still going when its game stops counts
as censored, not as a death), the number of runs and deaths, and the coins collected a minute of
play; then, per level, how far the rates' medians lie apart (largest over smallest), and the
deaths per segment template (the segment the runner died on, from the `segment` events of its
course and the `died` event) with each template's share of the level's deaths.
    python3 tools/run_lengths.py [--game build/release/lanebeat] [--levels casual,expert]
        [--fps 30,60,144] [--songs 0,1,2] [--seeds 10] [--seconds 600] [--jobs 6]
The song is chosen as a player would have it stored: DATA/prefs.sqlite3 holds "Selectedsong"."""
import argparse
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def prepare_data(folder, song):
    """A data folder whose store has `song` chosen (and unlocked), as the song list leaves it."""
    os.makedirs(folder)
    db = sqlite3.connect(os.path.join(folder, "prefs.sqlite3"))
    db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
    db.executemany("INSERT INTO prefs VALUES (?, 'int', ?)",
                   [("Selectedsong", song), ("Unlockedhangersong%d" % song, 1)])
    db.commit()
    db.close()


def died_on(segments, z):
    """The template of the segment (template, start z) that holds z; None before the first."""
    best = None
    for name, at in segments:
        if at <= z + 1e-3 and (best is None or at >= best[1]):
            best = (name, at)
    return best[0] if best else None


def runs_of(events):
    """The runs of one game's events: (seconds played, died, coins, template died on), in order."""
    runs, start, coins, end, segments = [], None, 0, 0.0, []
    for e in events:
        end = e["time"]
        if e["event"] == "segment":
            segments.append((e["template"], e["z"]))
        elif e["event"] == "course" and segments:
            # The run moved the segments laid before it started so that the first starts here.
            dz = e["z"] - segments[0][1]
            segments = [(n, z + dz) for n, z in segments]
        elif e["event"] == "state" and e["new"] == "Playing":
            start, coins = e["time"], 0
        elif start is not None and e["event"] == "coin":
            coins += 1
        elif start is not None and e["event"] == "died":
            runs.append((e["time"] - start, True, coins, died_on(segments, e["z"])))
            start, segments = None, []
    if start is not None:
        runs.append((end - start, False, coins, None))
    return runs


def game_events(game, level, fps, song, seed, seconds):
    """The event lines of one headless game of `level` on `song`, in a data folder of its own."""
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "d")
        prepare_data(data, song)
        path = os.path.join(tmp, "events.jsonl")
        cmd = [game, "--headless", "--autoplay-skill", level, "--fps", str(fps), "--seed", str(seed),
               "--seconds", str(seconds), "--events", path, "--data-dir", data]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(path) as f:
            return [json.loads(line) for line in f]


def play(game, level, fps, song, seed, seconds):
    return runs_of(game_events(game, level, fps, song, seed, seconds))


def km_median(runs):
    """The Kaplan-Meier median of (length, died) pairs; None when the survival stays above 1/2."""
    at_risk, survival = len(runs), 1.0
    for length, died in sorted((r[0], r[1]) for r in runs):
        if died:
            survival *= 1.0 - 1.0 / at_risk
            if survival <= 0.5:
                return length
        at_risk -= 1
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=os.path.join(TOP, "build", "release", "lanebeat"))
    ap.add_argument("--levels", default="casual,expert")
    ap.add_argument("--fps", default="30,60,144")
    ap.add_argument("--songs", default="0,1,2")
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--jobs", type=int, default=6)
    args = ap.parse_args()
    levels, rates = args.levels.split(","), [int(r) for r in args.fps.split(",")]
    songs = [int(s) for s in args.songs.split(",")]
    jobs = [(lv, fps, song, seed) for lv in levels for fps in rates for song in songs
            for seed in range(1, args.seeds + 1)]
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda j: play(args.game, *j, args.seconds), jobs))
    pooled = {}
    for (lv, fps, song, _), runs in zip(jobs, results):
        pooled.setdefault((lv, fps, song), []).extend(runs)
    medians = {}
    for (lv, fps, song), runs in sorted(pooled.items()):
        m = km_median(runs)
        medians[(lv, fps, song)] = m
        played = sum(r[0] for r in runs)
        coins = sum(r[2] for r in runs)
        deaths = sum(1 for r in runs if r[1])
        print("%-7s %3d fps song %d: median run %s, runs %d, deaths %d, coins %.1f a minute" %
              (lv, fps, song, "%.1f s" % m if m is not None else "> all", len(runs), deaths,
               coins / (played / 60.0) if played else 0.0))
    for lv in levels:
        for song in songs:
            ms = [medians[(lv, fps, song)] for fps in rates]
            if all(m is not None for m in ms):
                print("%-7s song %d: medians %s, largest over smallest %.3f" %
                      (lv, song, " / ".join("%.1f" % m for m in ms), max(ms) / min(ms)))
    for lv in levels:
        counts = {}
        for (level, _, _), runs in pooled.items():
            if level == lv:
                for r in runs:
                    if r[1]:
                        counts[r[3] or "(start floor)"] = counts.get(r[3] or "(start floor)", 0) + 1
        total = sum(counts.values())
        if total:
            print("%-7s deaths by template (%d): %s" % (lv, total, ", ".join(
                "%s %d (%.0f %%)" % (n, c, 100.0 * c / total)
                for n, c in sorted(counts.items(), key=lambda kv: -kv[1]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
