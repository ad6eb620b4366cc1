#!/usr/bin/python3
"""Scores our song analyser and Debian's aubio on the test set of make_songset.py, in one run:
beat F-measure (+-70 ms, the first 5 s left out), the share of songs whose tempo is right within
4 % (an octave off counts as wrong), downbeat F-measure and the meter (ours only: aubio finds no
bars), and the time each takes per file, in its own process and without its start-up: ours as
lanebeat-songanalyse reports it (decoding and analysis), aubio's as its Python module takes to
read and beat-track the file the way `aubio beat` does (aubio.source, aubio.tempo, 1024/512).
One line per file, then the means per format and all.

usage: tools/songset/evaluate.py SET_DIR [ANALYSER] [--no-aubio]
  ANALYSER: our command-line analyser (default build/release/tools/songanalyse/lanebeat-songanalyse)
  --no-aubio: ours alone (quicker, while working on the analyser)"""

import json
import os
import re
import statistics
import subprocess
import sys
import time

WINDOW = 0.070
SKIP = 5.0
FORMATS = (".mp3", ".ogg", ".flac")


def f_measure(estimated, truth, end):
    est = [t for t in estimated if SKIP <= t <= end]
    ref = [t for t in truth if SKIP <= t <= end]
    if not est or not ref:
        return 0.0
    used, hits, j = [False] * len(est), 0, 0
    for r in ref:
        while j < len(est) and est[j] < r - WINDOW:
            j += 1
        k = j
        while k < len(est) and est[k] <= r + WINDOW:
            if not used[k]:
                used[k] = True
                hits += 1
                break
            k += 1
    if hits == 0:
        return 0.0
    p, r = hits / len(est), hits / len(ref)
    return 2 * p * r / (p + r)


def tempo_right(estimated, truth_tempo):
    return estimated > 0 and abs(estimated - truth_tempo) <= 0.04 * truth_tempo


def run_ours(tool, path):
    done = subprocess.run([tool, path], check=True, capture_output=True, text=True)
    match = re.search(r"whole in ([0-9.]+) s", done.stderr)
    return json.loads(done.stdout), float(match.group(1))


def aubio_seconds(path):
    import aubio  # Debian's python3-aubio, beside aubio-tools
    hop = 512
    start = time.perf_counter()
    source = aubio.source(path, 0, hop)
    tracker = aubio.tempo("default", 1024, hop, source.samplerate)
    while True:
        samples, read = source()
        tracker(samples)
        if read < hop:
            break
    return time.perf_counter() - start


def run_aubio(path):
    beats = subprocess.run(["aubio", "beat", path], check=True, capture_output=True, text=True).stdout
    tempo = subprocess.run(["aubio", "tempo", path], check=True, capture_output=True, text=True).stdout
    times = [float(x) for x in beats.split()]
    bpm = float(tempo.split()[0]) if tempo.split() else 0.0
    return times, bpm, aubio_seconds(path)


def main():
    args = [a for a in sys.argv[1:] if a != "--no-aubio"]
    with_aubio = len(args) == len(sys.argv) - 1
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    folder = args[0]
    tool = args[1] if len(args) == 2 else "build/release/tools/songanalyse/lanebeat-songanalyse"
    names = sorted(n[: -len(".truth.json")] for n in os.listdir(folder) if n.endswith(".truth.json"))
    rows = []
    print(f"{'file':<22}{'F ours':>8}{'F aubio':>8}{'bpm true':>9}{'ours':>8}{'aubio':>8}{'downF':>7}"
          f"{'meter':>6}{'s ours':>8}{'s aubio':>8}")
    for name in names:
        with open(os.path.join(folder, name + ".truth.json")) as f:
            truth = json.load(f)
        beats = truth["beats"]
        end = beats[-1] + 0.5 * (beats[-1] - beats[-2])
        intervals = [b - a for a, b in zip(beats, beats[1:])]
        true_tempo = 60.0 / statistics.median(intervals)
        for ext in FORMATS:
            path = os.path.join(folder, name + ext)
            ours, ours_s = run_ours(tool, path)
            a_beats, a_bpm, aubio_s = run_aubio(path) if with_aubio else ([], 0.0, 1e-9)
            row = dict(file=name + ext, ext=ext, timing=truth["timing"],
                       f_ours=f_measure(ours["beats"], beats, end), f_aubio=f_measure(a_beats, beats, end),
                       t_ours=tempo_right(ours["tempo"], true_tempo), t_aubio=tempo_right(a_bpm, true_tempo),
                       down=f_measure(ours["downbeats"], truth["downbeats"], end),
                       meter=ours["meter"] == truth["meter"], s_ours=ours_s, s_aubio=aubio_s,
                       seconds=ours["duration"])
            rows.append(row)
            print(f"{row['file']:<22}{row['f_ours']:8.3f}{row['f_aubio']:8.3f}{true_tempo:9.1f}{ours['tempo']:8.1f}"
                  f"{a_bpm:8.1f}{row['down']:7.3f}{ours['meter']:>6}{ours_s:8.3f}{aubio_s:8.3f}")
    print()
    for label, subset in [(ext, [r for r in rows if r["ext"] == ext]) for ext in FORMATS] + [
            ("drifting", [r for r in rows if r["timing"] in ("drift", "ramp")]),
            ("humanised", [r for r in rows if r["timing"] == "human"]), ("all", rows)]:
        if not subset:
            continue
        mean = lambda key: sum(float(r[key]) for r in subset) / len(subset)
        audio = sum(r["seconds"] for r in subset)
        print(f"{label:<10} files {len(subset):3}  beat F ours {mean('f_ours'):.3f} aubio {mean('f_aubio'):.3f}  "
              f"tempo right ours {mean('t_ours'):.0%} aubio {mean('t_aubio'):.0%}  downbeat F {mean('down'):.3f}  "
              f"meter right {mean('meter'):.0%}  speed ours {audio / sum(r['s_ours'] for r in subset):.0f}x "
              f"aubio beat {audio / sum(r['s_aubio'] for r in subset):.0f}x real time")


if __name__ == "__main__":
    main()
