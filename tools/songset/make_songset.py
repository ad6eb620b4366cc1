#!/usr/bin/python3
"""The beat-tracking test set: songs in many grooves written as MIDI here (fixed seed), rendered
through the General MIDI soundfont with fluidsynth and encoded as MP3, Ogg Vorbis and FLAC with
ffmpeg. Beside each song a .truth.json holds the MIDI's own beat grid (the truth), its bars,
meter, tempo and sections. The set is fixed: change it and earlier figures mean nothing.

usage: tools/songset/make_songset.py OUT_DIR [--held-out SEED [--spread FRACTION]]
  (needs fluidsynth, fluid-soundfont-gm, ffmpeg, python3-mido; about 15 s on four cores)
  --held-out SEED: a set the analyser was not tuned on, to check it generalises: the same grooves
  with another seed (keys, chords, timing, drift) and each tempo moved by up to 12 % (or by up to
  FRACTION with --spread: 0.25 takes the ballad below 60 bpm and punk past 200). Its MIDI
  has one tempo, the drift written into the notes' ticks, so its truth is exact: fluidsynth's
  player runs about 0.13 ms late per tempo event, and the fixed set's one tempo event a beat
  makes its audio run behind its truth by that much a beat (0.03 % of the time)."""

import json
import math
import os
import random
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

import mido

SEED = 22
TICKS = 480  # per quarter note: every meter here counts quarter-note beats
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
DRUMS = 9  # MIDI channel 10

KICK, SNARE, RIM, CLAP, HAT, OPEN_HAT, PEDAL_HAT, RIDE, CRASH, SHAKER, LOW_TOM, TAMBORIM, SURDO, COWBELL = (
    36, 38, 37, 39, 42, 46, 44, 51, 49, 70, 45, 76, 41, 56)

# name, meter, bpm, bars, timing ("straight", "drift", "ramp", "human"), swing, instruments
SONGS = [
    ("rock", 4, 128, 36, "straight", 0.0, dict(chords=29, bass=33)),
    ("rock_drift", 4, 112, 32, "drift", 0.0, dict(chords=30, bass=34)),
    ("funk", 4, 100, 28, "straight", 0.0, dict(chords=7, bass=36)),
    ("swing", 4, 150, 40, "human", 0.62, dict(chords=0, bass=32)),
    ("bossa", 4, 136, 36, "straight", 0.0, dict(chords=24, bass=32)),
    ("samba", 2, 104, 56, "human", 0.0, dict(chords=25, bass=33)),
    ("waltz", 3, 156, 48, "straight", 0.0, dict(chords=48, bass=32)),
    ("waltz_slow", 3, 84, 28, "human", 0.0, dict(chords=0, bass=32)),
    ("ballad", 4, 72, 20, "human", 0.0, dict(chords=4, bass=33)),
    ("polka", 2, 116, 56, "ramp", 0.0, dict(chords=21, bass=58)),
    ("disco", 4, 120, 32, "straight", 0.0, dict(chords=27, bass=38)),
    ("reggae", 4, 78, 22, "straight", 0.0, dict(chords=27, bass=33)),
    ("march", 2, 120, 56, "straight", 0.0, dict(chords=61, bass=58)),
    ("punk", 4, 176, 44, "drift", 0.0, dict(chords=30, bass=34)),
    ("hiphop", 4, 90, 24, "human", 0.58, dict(chords=4, bass=38)),
    ("folk_drift", 3, 108, 36, "drift", 0.0, dict(chords=25, bass=32)),
    ("long_rock", 4, 124, 124, "straight", 0.0, dict(chords=29, bass=33)),
]

PROGRESSIONS = [[0, 7, 9, 5], [0, 5, 7, 5], [9, 5, 0, 7], [0, 9, 5, 7], [2, 7, 0, 0]]
MINOR = {9, 2, 4}


def section_plan(bars):
    """Intro, verse, chorus, breakdown, chorus: bar ranges with a kind and a level."""
    intro = 4
    breakdown = 4
    rest = bars - intro - breakdown
    verse = (rest // 2) // 4 * 4
    chorus1 = (rest - verse) // 2 // 4 * 4 or 4
    chorus2 = bars - intro - verse - chorus1 - breakdown
    plan, start = [], 0
    for kind, n in (("intro", intro), ("verse", verse), ("chorus", chorus1), ("breakdown", breakdown),
                    ("chorus", chorus2)):
        if n > 0:
            plan.append((kind, start, n))
            start += n
    return plan


def tempo_curve(timing, bpm, beats, rng):
    if timing == "drift":
        phase = rng.uniform(0, 2 * math.pi)
        return [bpm * (1 + 0.03 * math.sin(phase + 2 * math.pi * b / beats)) for b in range(beats)]
    if timing == "ramp":
        return [bpm * (0.97 + 0.06 * b / max(1, beats - 1)) for b in range(beats)]
    return [bpm] * beats


class Track:
    def __init__(self, channel, program=None):
        self.channel, self.program, self.notes = channel, program, []

    def note(self, tick, pitch, length, velocity):
        self.notes.append((int(round(tick)), pitch, max(1, int(length)), max(1, min(127, int(velocity)))))

    def messages(self, warp=None):
        events = []
        if self.program is not None:
            events.append((0, 0, mido.Message("program_change", channel=self.channel, program=self.program)))
        for tick, pitch, length, velocity in self.notes:
            tick = max(0, tick)
            on, off = (tick, tick + length) if warp is None else (warp(tick), max(warp(tick) + 1, warp(tick + length)))
            events.append((on, 1, mido.Message("note_on", channel=self.channel, note=pitch, velocity=velocity)))
            events.append((off, 0, mido.Message("note_off", channel=self.channel, note=pitch, velocity=0)))
        events.sort(key=lambda e: (e[0], e[1]))
        track, now = mido.MidiTrack(), 0
        for tick, _, message in events:
            track.append(message.copy(time=tick - now))
            now = tick
        return track


def swung(pos, swing):
    """Eighth-note swing: the off-beat eighth moves to `swing` of the beat."""
    beat, frac = divmod(pos, 1.0)
    if swing and abs(frac - 0.5) < 1e-6:
        frac = swing
    return beat + frac


def drum_pattern(name, meter):
    """(position in beats within a bar, drum, velocity) for the full groove."""
    hits = []
    eighths = [i / 2 for i in range(meter * 2)]
    sixteenths = [i / 4 for i in range(meter * 4)]
    if name in ("rock", "rock_drift", "long_rock", "punk"):
        hits += [(p, HAT, 70 if p % 1 else 90) for p in eighths]
        hits += [(0, KICK, 110), (2, KICK, 105), (2.5, KICK, 90), (1, SNARE, 110), (3, SNARE, 112)]
    elif name == "funk":
        hits += [(p, HAT, 60 + (20 if p % 1 == 0 else 0)) for p in sixteenths]
        hits += [(0, KICK, 115), (0.75, KICK, 85), (2.5, KICK, 100), (3.25, KICK, 80), (1, SNARE, 115),
                 (3, SNARE, 115), (1.75, SNARE, 45), (3.5, SNARE, 45)]
    elif name in ("swing",):
        hits += [(0, RIDE, 95), (1, RIDE, 90), (1.5, RIDE, 70), (2, RIDE, 95), (3, RIDE, 90), (3.5, RIDE, 70)]
        hits += [(1, PEDAL_HAT, 80), (3, PEDAL_HAT, 80), (0, KICK, 60), (2, KICK, 50)]
    elif name == "hiphop":
        hits += [(p, HAT, 70 if p % 1 else 85) for p in eighths]
        hits += [(0, KICK, 120), (1.75, KICK, 90), (2.5, KICK, 110), (1, CLAP, 110), (3, CLAP, 110), (1, SNARE, 100),
                 (3, SNARE, 100)]
    elif name == "bossa":
        hits += [(p, SHAKER, 55 + (15 if p % 1 == 0 else 0)) for p in eighths]
        hits += [(0, KICK, 90), (1.5, KICK, 70), (2, KICK, 90), (3.5, KICK, 70)]
        hits += [(0, RIM, 85), (1, RIM, 80), (2.5, RIM, 80), (3.5, RIM, 80)]
    elif name == "samba":
        hits += [(p, TAMBORIM, 65 + (20 if p % 1 == 0 else 0)) for p in sixteenths]
        hits += [(0, SURDO, 85), (1, SURDO, 120), (0, KICK, 80), (1, KICK, 110), (0.75, SNARE, 60), (1.5, SNARE, 70)]
    elif name in ("waltz", "waltz_slow", "folk_drift"):
        hits += [(0, KICK, 105), (1, HAT, 75), (2, HAT, 75), (1, SNARE, 60), (2, SNARE, 55)]
        if name == "folk_drift":
            hits += [(p, SHAKER, 55) for p in eighths]
    elif name == "ballad":
        hits += [(p, HAT, 55 if p % 1 else 70) for p in eighths]
        hits += [(0, KICK, 100), (2.5, KICK, 80), (1, SNARE, 95), (3, SNARE, 98)]
    elif name in ("polka", "march"):
        hits += [(0, KICK, 110), (1, KICK, 100), (0.5, SNARE, 90), (1.5, SNARE, 90)]
        if name == "march":
            hits += [(p, SNARE, 55) for p in sixteenths if p % 0.5]
            hits += [(0, CRASH, 70)]
    elif name == "disco":
        hits += [(p, KICK, 115) for p in range(4)] + [(1, CLAP, 100), (3, CLAP, 100), (1, SNARE, 90), (3, SNARE, 90)]
        hits += [(p + 0.5, OPEN_HAT, 80) for p in range(4)] + [(p, HAT, 60) for p in range(4)]
    elif name == "reggae":
        hits += [(p, HAT, 55 if p % 1 else 70) for p in eighths]
        hits += [(2, KICK, 115), (2, RIM, 110), (0, PEDAL_HAT, 50)]
    return hits


def comp_pattern(name, meter):
    """(position, length in beats, velocity, part) of the chord instrument; part "bass" or "chord"."""
    if name in ("waltz", "waltz_slow", "folk_drift"):
        return [(0, 0.9, 100, "bass"), (1, 0.8, 75, "chord"), (2, 0.8, 72, "chord")]
    if name in ("polka", "march"):
        return [(0, 0.45, 105, "bass"), (0.5, 0.4, 75, "chord"), (1, 0.45, 95, "bass5"), (1.5, 0.4, 75, "chord")]
    if name == "samba":
        return [(0, 0.45, 95, "bass"), (1, 0.45, 110, "bass5"), (0.5, 0.2, 70, "chord"), (0.75, 0.2, 60, "chord"),
                (1.25, 0.2, 65, "chord"), (1.75, 0.2, 60, "chord")]
    if name == "reggae":
        return [(0, 1.5, 100, "bass"), (2, 1.0, 95, "bass5"), (1.5, 0.25, 85, "chord"), (3.5, 0.25, 85, "chord")]
    if name == "bossa":
        return [(0, 1.0, 90, "bass"), (2, 1.0, 85, "bass5"), (0, 0.4, 70, "chord"), (1.5, 0.4, 65, "chord"),
                (2.5, 0.4, 65, "chord"), (3.0, 0.4, 60, "chord")]
    if name == "swing":
        return [(b, 0.9, 90, "walk") for b in range(4)] + [(1.62, 0.3, 70, "chord"), (3, 0.3, 65, "chord")]
    if name == "funk":
        return [(0, 0.4, 110, "bass"), (0.75, 0.2, 90, "bass"), (1.5, 0.2, 90, "bass5"), (2.5, 0.4, 100, "bass"),
                (1, 0.15, 85, "chord"), (1.75, 0.15, 75, "chord"), (3, 0.15, 85, "chord"), (3.75, 0.15, 70, "chord")]
    if name == "disco":
        return [(p / 2, 0.4, 100 if p % 2 else 90, "octave") for p in range(8)] + [(b, 0.3, 70, "chord") for b in range(4)]
    if name == "ballad":
        return [(0, 2.0, 90, "bass"), (2, 2.0, 85, "bass")] + [(p / 2, 0.5, 60, "arp") for p in range(8)]
    # rock, punk, hiphop: eighth-note bass on the root and chords held a half bar
    return [(p / 2, 0.45, 95 if p % 2 == 0 else 80, "bass") for p in range(meter * 2)] + [
        (0, meter / 2, 80, "chord"), (meter / 2, meter / 2, 75, "chord")]


def build_song(spec, rng, vary_tempo=False, exact=False, spread=0.12):
    name, meter, bpm, bars, timing, swing, programs = spec
    if vary_tempo:
        bpm = round(bpm * rng.uniform(1 - spread, 1 + spread), 1)
        bars = min(bars, 40)
    beats = meter * bars
    tempi = tempo_curve(timing, bpm, beats + 1, rng)
    key = rng.randrange(0, 12)
    progression = rng.choice(PROGRESSIONS)
    human = timing == "human"
    drums, chords, bass = Track(DRUMS), Track(0, programs["chords"]), Track(1, programs["bass"])
    plan = section_plan(bars)

    def at(bar, pos):
        beat = swung(pos, swing)
        tick = (bar * meter + beat) * TICKS
        if human:
            # Up to about 15 ms early or late at this tempo.
            tick += rng.gauss(0, 0.009) * TICKS * tempi[min(beats, bar * meter)] / 60
        return tick

    for kind, start, count in plan:
        for bar in range(start, start + count):
            root = 48 + (key + progression[bar % len(progression)]) % 12
            third = 3 if (progression[bar % len(progression)] in MINOR) else 4
            chord_notes = [root + 12, root + 12 + third, root + 19]
            level = {"intro": 0.55, "verse": 0.8, "chorus": 1.0, "breakdown": 0.45}[kind]
            full = kind in ("verse", "chorus")
            if full or (kind == "intro" and bar >= start + 2):
                for pos, drum, vel in drum_pattern(name, meter):
                    if kind == "intro" and drum not in (HAT, RIDE, SHAKER, TAMBORIM, PEDAL_HAT):
                        continue
                    drums.note(at(bar, pos), drum, TICKS // 8, vel * (0.85 + 0.15 * level) + rng.uniform(-6, 6))
                if kind == "chorus" and bar == start:
                    drums.note(at(bar, 0), CRASH, TICKS // 2, 100)
            for pos, length, vel, part in comp_pattern(name, meter):
                if kind == "breakdown" and part.startswith(("bass", "walk", "octave")) and pos != 0:
                    continue
                velocity = vel * level + rng.uniform(-5, 5)
                tick, dur = at(bar, pos), length * TICKS * 0.95
                if part == "chord":
                    for n in chord_notes:
                        chords.note(tick, n, dur, velocity)
                elif part == "arp":
                    chords.note(tick, chord_notes[int(pos * 2) % 3] + (12 if int(pos * 2) % 4 == 3 else 0), dur, velocity)
                elif part == "bass":
                    bass.note(tick, root - 12, dur, velocity)
                elif part == "bass5":
                    bass.note(tick, root - 5, dur, velocity)
                elif part == "octave":
                    bass.note(tick, root - 12 + (12 if int(pos * 2) % 2 else 0), dur, velocity)
                elif part == "walk":
                    bass.note(tick, root - 12 + [0, 4, 7, 9][int(pos) % 4], dur, velocity)
            if kind == "breakdown":
                for n in chord_notes:
                    chords.note(at(bar, 0), n + 12, meter * TICKS * 0.95, 55)

    midi = mido.MidiFile(ticks_per_beat=TICKS)
    tempo_track = mido.MidiTrack()
    tempo_track.append(mido.MetaMessage("time_signature", numerator=meter, denominator=4, time=0))
    warp = None
    if exact:
        # One tempo for the whole file and the drift in the notes' own ticks: fluidsynth's player
        # runs about 0.13 ms late per tempo event, which a tempo map of one event a beat adds up.
        starts = [0.0]
        for b in range(beats):
            starts.append(starts[-1] + 60.0 / tempi[b])
        tick_seconds = 60.0 / bpm / TICKS

        def warp(tick):
            beat = min(max(tick / TICKS, 0.0), beats - 1e-9)
            whole = int(beat)
            return int(round((starts[whole] + (beat - whole) * 60.0 / tempi[whole]) / tick_seconds))

        tempo_track.append(mido.MetaMessage("set_tempo", tempo=int(round(60e6 / bpm)), time=0))
        times = starts[:beats]
    else:
        for b in range(beats):
            tempo_track.append(mido.MetaMessage("set_tempo", tempo=int(round(60e6 / tempi[b])),
                                                time=0 if b == 0 else TICKS))
        # The truth: the time of every beat by the same tempo map the synthesiser plays.
        times, now = [], 0.0
        for b in range(beats):
            times.append(now)
            now += round(60e6 / tempi[b]) / 1e6
    midi.tracks += [tempo_track, drums.messages(warp), chords.messages(warp), bass.messages(warp)]
    truth = {
        "name": name, "meter": meter, "tempo": bpm, "timing": timing, "swing": swing,
        "beats": [round(t, 6) for t in times],
        "downbeats": [round(times[i], 6) for i in range(0, beats, meter)],
        "sections": [{"kind": k, "start": round(times[s * meter], 6), "bars": n} for k, s, n in plan],
    }
    return midi, truth


def render(job):
    out, name = job
    base = os.path.join(out, name)
    wav = base + ".wav"
    subprocess.run(["fluidsynth", "-ni", "-q", "-F", wav, "-r", "44100", "-g", "0.7", SOUNDFONT, base + ".mid"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for ext, codec in ((".mp3", ["-c:a", "libmp3lame", "-b:a", "192k"]), (".ogg", ["-c:a", "libvorbis", "-q:a", "5"]),
                       (".flac", ["-c:a", "flac"])):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, *codec, base + ext], check=True)
    os.remove(wav)
    return name


def main():
    held_out = len(sys.argv) in (4, 6) and sys.argv[2] == "--held-out"
    spread = 0.12
    if len(sys.argv) == 6:
        if sys.argv[4] != "--spread" or not 0.0 <= float(sys.argv[5]) < 0.5:
            sys.exit(__doc__)
        spread = float(sys.argv[5])
    if len(sys.argv) != 2 and not held_out:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(int(sys.argv[3]) if held_out else SEED)
    for spec in SONGS:
        midi, truth = build_song(spec, rng, held_out, held_out, spread)
        midi.save(os.path.join(out, spec[0] + ".mid"))
        with open(os.path.join(out, spec[0] + ".truth.json"), "w") as f:
            json.dump(truth, f)
    with ProcessPoolExecutor(max_workers=4) as pool:
        for name in pool.map(render, [(out, s[0]) for s in SONGS]):
            print("songset:", name)


if __name__ == "__main__":
    main()
