#!/usr/bin/env python3
"""A stand-in for the headless game in the tests of scripts/web-test: it writes a short event
file for --seed and prints the summary line. --differ PART changes that part (course, score,
deaths, coins, spectrum) so the comparison must notice; --fail exits 1 as a crashed game would.
"""
import argparse
import json

parser = argparse.ArgumentParser()
parser.add_argument("--differ", default="")
parser.add_argument("--fail", action="store_true")
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--events")
args, _ = parser.parse_known_args()
if args.fail:
    raise SystemExit(1)
d = args.differ
events = [
    {"frame": 0, "event": "segment", "template": "seg_b" if d == "course" else "seg_a", "z": 132.0},
    {"frame": 3, "event": "walls", "bass": 136.69050 + (1e-6 if d == "spectrum" else 0.0), "count": 3},
    {"frame": 40, "event": "score", "score": 2 if d == "score" else 1},
    {"frame": 50, "event": "coin", "value": 37 + (1 if d == "coins" else 0)},
    {"frame": 90 + (1 if d == "deaths" else 0), "event": "died", "cause": "deathplane", "x": 0.0, "z": 40.0},
]
with open(args.events, "w", encoding="utf-8") as f:
    for e in events:
        f.write(json.dumps(e) + "\n")
print(f"runs: 1, best score: {2 if d == 'score' else 1}, coins: {37 + args.seed}, mean run: 3.0 s")
