#!/usr/bin/env python3
"""Whether a change to the engine left the game's runs as they were: plays a fixed table of headless
runs (seeds, built-in player levels, frame rates, songs) and either keeps their event files as the
reference or compares new ones with it byte for byte. A change meant to make the frame cheaper
must leave every file identical.
    python3 tools/event_identity.py record DIR [--game build/release/lanebeat] [--jobs 6]
    python3 tools/event_identity.py check DIR [--game build/release/lanebeat] [--jobs 6]
`record` writes DIR/NAME.jsonl for each run; `check` plays them again and names every run whose
file differs (with its first differing line); exit 1 when any differs."""
import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from run_lengths import prepare_data

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (seed, level, fps, seconds, song): the default song and both others, every level, 30/60/144 fps.
RUNS = [
    (1, "perfect", 30, 300, 0),
    (2, "novice", 30, 300, 0),
    (3, "casual", 60, 240, 1),
    (4, "expert", 144, 120, 2),
    (5, "novice", 60, 240, 2),
    (6, "eager", 30, 240, 1),
    (7, "expert", 30, 600, 0),
    (8, "casual", 144, 90, 0),
]


def name(run):
    seed, level, fps, seconds, song = run
    return f"s{seed}-{level}-{fps}fps-{seconds}s-song{song}"


def play(game, run, out):
    seed, level, fps, seconds, song = run
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "data")
        prepare_data(data, song)
        cmd = [game, "--headless", "--autoplay-skill", level, "--seed", str(seed), "--fps", str(fps),
               "--seconds", str(seconds), "--data-dir", data, "--events", out]
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            return f"exit {done.returncode}: {done.stderr.strip()[-300:]}"
    return None


def first_difference(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        for number, (la, lb) in enumerate(zip(fa, fb), 1):
            if la != lb:
                return f"line {number}:\n  was {la[:200]!r}\n  now {lb[:200]!r}"
    return "one file is a prefix of the other"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["record", "check"])
    ap.add_argument("folder")
    ap.add_argument("--game", default=os.path.join(TOP, "build/release/lanebeat"))
    ap.add_argument("--jobs", type=int, default=6)
    args = ap.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    scratch = tempfile.mkdtemp()

    def one(run):
        reference = os.path.join(args.folder, name(run) + ".jsonl")
        out = reference if args.mode == "record" else os.path.join(scratch, name(run) + ".jsonl")
        failed = play(args.game, run, out)
        if failed:
            return f"{name(run)}: {failed}"
        if args.mode == "check":
            with open(reference, "rb") as a, open(out, "rb") as b:
                if a.read() != b.read():
                    return f"{name(run)} differs at {first_difference(reference, out)}"
        return None

    with ThreadPoolExecutor(args.jobs) as pool:
        problems = [p for p in pool.map(one, RUNS) if p]
    for p in problems:
        print(p)
    print(f"{len(RUNS) - len(problems)} of {len(RUNS)} runs {'recorded' if args.mode == 'record' else 'identical'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
