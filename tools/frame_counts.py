#!/usr/bin/env python3
"""Instructions per frame from callgrind's per-frame dumps of the headless game: the median, the
99th percentile and their ratio over a range of frames, and the costliest frames. The dumps come from
    valgrind --tool=callgrind --separate-threads=yes --dump-before='lb::World::RunFrame*' \
        --dump-instr=no build/release/lanebeat --headless --autoplay --frames 2400
run in DIR; dump N of the main thread (callgrind.out.PID.N-01) holds what ran between two frames'
starts: one frame, and the built-in player's look before the next.
    python3 tools/frame_counts.py [DIR] [--first 300] [--last 2400] [--top 10]"""
import argparse
import os
import re
import statistics
import sys

DUMP = re.compile(r"^callgrind\.out\.\d+\.(\d+)-01$")


def totals(path):
    """The instruction total of one dump (its `totals:` line, else `summary:`)."""
    found = None
    with open(path) as f:
        for line in f:
            if line.startswith("totals:") or (found is None and line.startswith("summary:")):
                found = int(line.split()[1])
    return found


def frame_counts(folder):
    """{dump number: instructions} for the main thread's dumps in a folder."""
    counts = {}
    for name in os.listdir(folder):
        m = DUMP.match(name)
        if m:
            n = totals(os.path.join(folder, name))
            if n is not None:
                counts[int(m.group(1))] = n
    return counts


def percentile(sorted_values, p):
    """Nearest rank: the smallest value that at least p % of the values do not exceed."""
    rank = max(1, -(-len(sorted_values) * p // 100))
    return sorted_values[int(rank) - 1]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder", nargs="?", default=".")
    ap.add_argument("--first", type=int, default=300)
    ap.add_argument("--last", type=int, default=2400)
    ap.add_argument("--top", type=int, default=10, help="list this many of the costliest frames")
    args = ap.parse_args()
    counts = frame_counts(args.folder)
    chosen = {n: c for n, c in counts.items() if args.first <= n <= args.last}
    if not chosen:
        sys.exit(f"no main-thread dumps numbered {args.first}-{args.last} in {args.folder}")
    values = sorted(chosen.values())
    median = statistics.median(values)
    p99 = percentile(values, 99)
    print(f"frames {min(chosen)}-{max(chosen)} ({len(values)}): median {median:,.0f}, p99 {p99:,}, "
          f"p99/median {p99 / median:.3f}, mean {statistics.fmean(values):,.0f}, max {values[-1]:,}")
    for n, c in sorted(chosen.items(), key=lambda kv: -kv[1])[:args.top]:
        print(f"  dump {n}: {c:,}")


if __name__ == "__main__":
    main()
