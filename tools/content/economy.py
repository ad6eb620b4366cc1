#!/usr/bin/env python3
"""Measures the economy with the headless game: for each built-in player level it plays SEEDS
seeds of SECONDS seconds and reads the event streams for the coins picked up on the course (a
reward is not counted) per minute of game time, and the points scored over all its runs. The
careful (perfect) player should out-score the eager one, and a casual player pick up 8-12 coins
a minute.
    python3 tools/content/economy.py [--game build/release/lanebeat] [--seeds 20] [--seconds 600]
        [--levels casual,perfect,eager] [--jobs 6]"""
import argparse
import os
import statistics
from concurrent.futures import ThreadPoolExecutor

from pace import game_events

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def play(game, level, seed, seconds):
    """(coins picked up, points over all runs, runs) of one game."""
    coins, points, score, runs = 0, 0, 0, 0
    for e in game_events(game, level, seed, seconds):
        if e["event"] == "coin":
            coins += 1
        elif e["event"] == "score":
            score = e["score"]
        elif e["event"] == "state" and e["new"] == "Playing":
            runs += 1
        elif e["event"] == "state" and e["new"] == "GameOver":
            points, score = points + score, 0
    return coins, points + score, runs


def spread(values):
    return f"median {statistics.median(values):g} (min {min(values):g}, max {max(values):g})"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=os.path.join(TOP, "build", "release", "lanebeat"))
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--levels", default="casual,perfect,eager")
    ap.add_argument("--jobs", type=int, default=6)
    args = ap.parse_args()
    minutes = args.seconds / 60.0
    with ThreadPoolExecutor(args.jobs) as pool:
        for level in args.levels.split(","):
            games = list(pool.map(lambda s: play(args.game, level, s, args.seconds), range(1, args.seeds + 1)))
            print(f"{level}: coins a minute {spread([c / minutes for c, _, _ in games])}; "
                  f"points {spread([p for _, p, _ in games])}; runs {spread([r for _, _, r in games])}")


if __name__ == "__main__":
    main()
