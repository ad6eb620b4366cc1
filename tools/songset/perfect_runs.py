#!/usr/bin/python3
"""The perfect built-in player on the test set's songs, played as the player's own (--song):
for each song and seed one headless run of SECONDS, counting the runs that ended in a death,
and the take-offs' concentration on the song's real beats (the MIDI's grid in NAME.truth.json):
the mean resultant length R of their beat phases (1: all at one point of the beat). Only the
jumps the course asks for count, not the one a run starts with. One line per song, then all.

The song's clock is its position from the last `sound` play event on the music channel,
wrapped by its file's length (from the library) as it loops; headless, the mixer's output follows the game clock.

usage: tools/songset/perfect_runs.py SET_DIR [--seeds N] [--seconds S] [--format .mp3] [--jobs J]
       [--game build/release/lanebeat]"""

import argparse
import bisect
import json
import math
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def beat_phase(t, beats):
    """Where t falls in its beat of the truth grid, 0 to 1; None outside the grid."""
    i = bisect.bisect_right(beats, t) - 1
    if i < 0 or i + 1 >= len(beats):
        return None
    return (t - beats[i]) / (beats[i + 1] - beats[i])


def one_run(game, song, truth, seed, seconds):
    with tempfile.TemporaryDirectory() as data:
        events = os.path.join(data, "ev.jsonl")
        cmd = [game, "--headless", "--autoplay", "--seed", str(seed), "--seconds", str(seconds), "--data-dir",
               os.path.join(data, "d"), "--events", events, "--song", song]
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        deaths, phases, played, started, run_frame, imported = 0, [], None, 0.0, None, False
        # The song loops at the length of its file, as the library read it.
        with open(os.path.join(data, "d", "songs.json")) as f:
            length = json.load(f)["songs"][0]["duration"]
        with open(events) as f:
            for line in f:
                e = json.loads(line)
                kind = e["event"]
                if kind == "sound" and e.get("channel") == "music" and e.get("action") == "play":
                    imported = e.get("name", "").startswith("song-")
                    played, started = e.get("name"), e["time"]
                elif kind == "state" and e.get("new") == "Playing":
                    run_frame = e["frame"]
                elif kind == "state" and e.get("new") == "GameOver":
                    deaths += 1
                elif kind == "jump" and imported and run_frame is not None and e["frame"] != run_frame:
                    p = beat_phase((e["time"] - started) % length, truth["beats"])
                    if p is not None:
                        phases.append(p)
        return deaths, phases, imported


def resultant(phases):
    if not phases:
        return 0.0
    c = sum(math.cos(2 * math.pi * p) for p in phases) / len(phases)
    s = sum(math.sin(2 * math.pi * p) for p in phases) / len(phases)
    return math.hypot(c, s)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("set_dir")
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=180.0)
    ap.add_argument("--format", default=".mp3")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--game", default="build/release/lanebeat")
    a = ap.parse_args()
    names = sorted(f[:-len(".truth.json")] for f in os.listdir(a.set_dir) if f.endswith(".truth.json"))
    jobs = []
    with ThreadPoolExecutor(a.jobs) as pool:
        for name in names:
            with open(os.path.join(a.set_dir, name + ".truth.json")) as f:
                truth = json.load(f)
            song = os.path.abspath(os.path.join(a.set_dir, name + a.format))
            for seed in range(1, a.seeds + 1):
                jobs.append((name, pool.submit(one_run, a.game, song, truth, seed, a.seconds)))
    total_deaths, all_phases, runs = 0, [], 0
    by_song = {}
    for name, job in jobs:
        deaths, phases, imported = job.result()
        if not imported:
            print("%s: the run did not play the imported song" % name, file=sys.stderr)
            return 1
        d = by_song.setdefault(name, [0, []])
        d[0] += deaths
        d[1] += phases
        total_deaths += deaths
        all_phases += phases
        runs += 1
    for name in names:
        deaths, phases = by_song[name]
        print("%-12s deaths %d in %d runs   jumps %4d   R %.3f" % (name, deaths, a.seeds, len(phases), resultant(phases)))
    print("all          deaths %d in %d runs of %g s   jumps %d   R %.3f" % (total_deaths, runs, a.seconds,
                                                                              len(all_phases), resultant(all_phases)))
    return 0 if total_deaths == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
