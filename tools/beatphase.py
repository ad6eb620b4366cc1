#!/usr/bin/env python3
"""How well a run's jumps sit on the song's beat: reads an event stream (--events) and the
song index (songs.json beside the songs) and prints, per song and overall, the number of
jumps and the mean resultant length R of their phases on the beat (1: every jump at the same
point of the beat, about 0 for jumps at random moments), and the same on the half beat (the
eighth notes: a jump on the off-beat counts as on that grid). Only the jumps the course asks
for count: the one a run starts with (the spawn's, on the frame the run begins) does not.

The music clock is the song's position from its last `sound` play event on the music
channel, wrapped by the song's length as the channel loops; headless, the mixer's output
follows the game clock, so a jump's song position is its game time less the play's.

    python3 tools/beatphase.py ev.jsonl [build/release/assets/audio/songs/songs.json]"""
import json
import math
import os
import sys


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    index_path = argv[2] if len(argv) > 2 else os.path.join(here, "build", "release", "assets", "audio",
                                                             "songs", "songs.json")
    with open(index_path) as f:
        songs = {s["file"][:-4]: s for s in json.load(f)["songs"]}
    playing, started, run_frame = None, 0.0, None
    sums = {}
    with open(argv[1]) as f:
        for line in f:
            e = json.loads(line)
            if e["event"] == "sound" and e.get("channel") == "music":
                if e.get("action") == "play":
                    playing, started = songs.get(e.get("name")), e["time"]
                elif e.get("action") == "stop":
                    playing = None
            elif e["event"] == "state" and e.get("new") == "Playing":
                run_frame = e["frame"]
            elif e["event"] == "jump" and playing and e["frame"] != run_frame:
                t = e["time"] - started
                if playing.get("seconds", 0) > 0:
                    t = math.fmod(t, playing["seconds"])
                beat = 60.0 / playing["bpm"]
                phase = 2.0 * math.pi * (t - playing.get("downbeat", 0.0)) / beat
                for key in (playing["name"], "all"):
                    s = sums.setdefault(key, [0, 0.0, 0.0, 0.0, 0.0])
                    s[0] += 1
                    s[1] += math.cos(phase)
                    s[2] += math.sin(phase)
                    s[3] += math.cos(2.0 * phase)
                    s[4] += math.sin(2.0 * phase)
    if "all" not in sums:
        print("no jumps while a known song played")
        return 1
    for key, (n, c, s, c2, s2) in sorted(sums.items(), key=lambda kv: kv[0] == "all"):
        r = math.hypot(c, s) / n
        mean = (math.degrees(math.atan2(s, c)) + 360.0) % 360.0
        print("%-14s jumps %5d  R %.3f  mean phase %5.1f deg  (half beat: R %.3f)"
              % (key, n, r, mean, math.hypot(c2, s2) / n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
