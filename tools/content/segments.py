#!/usr/bin/env python3
"""Writes the beat-laid course segments (assets/templates/seg_*.json, the ones named in LAYOUTS)
and the course part of assets/scenes/GameScene.json: the design-time first segment, the segment
list and the difficulty mix. Run it from anywhere after changing a layout:
    python3 tools/content/segments.py

The beat grid. Layouts are drawn on a grid of half beats at a design tempo of 120 bpm at the
run's speed of 33 units/s (30 x 1.1): a beat is 16.5 units and a half beat, one cell of a layout
string, 8.25 units. Every hazard edge falls on a cell edge and every segment is a whole number
of bars (a bar is 4 beats = 8 cells = 66 units), so a segment stretched along z to a song's
tempo puts its edges on that song's beats. A jump takes 1.0 s, that is 4 cells.

A lane is drawn one character per cell:
    .  ground            _  gap (no ground)          ^  spikes on the ground
    b  a cracked slab that drops once the player is on it
    #  a block on the ground that holds the player back

Rules every layout keeps, so that any segment may follow any other and the built-in perfect
player clears them all: the player enters in the left lane and leaves in the left lane (the
first hazard is on the left, the last on the right; hazards alternate lanes, waits aside); the
first 4 cells are open on both lanes; the same lane's hazards are at least 8 cells apart when
they alternate at 4; and a landing place is open for at least 3 cells past the end of the other
lane's hazard. A "wait" is a hazard in one's lane while the other lane is still closed at the
place an early jump would land: the jump must come late, and the width of that window is what
the mix tightens."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screens import compact, mark  # noqa: E402  (the scene keeps one layout of its JSON)

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENE = os.path.join(TOP, "assets", "scenes", "GameScene.json")
TEMPLATES = os.path.join(TOP, "assets", "templates")

CELL = 8.25
BAR = 8
LANE_X = {"L": -15.0, "R": 15.0}
GROUND_COLOR = {"L": [0.38, 0.3, 0.85, 1], "R": [0.2, 0.5, 0.95, 1]}
SPIKE_COLOR = [0.95, 0.2, 0.25, 1]
SLAB_COLOR = [0.75, 0.4, 0.3, 1]
BLOCK_COLOR = [1.0, 0.6, 0.1, 1]

# Every hazard starts on a whole beat (an even cell) and carries a take-off mark: the whole
# beat on which a jump clears it, written into the template as a TakeoffMark (the game judges
# take-offs against it and draws it on the road). The jump keeps its fixed second at every
# tempo, so a mark is checked at each song's tempo (TEMPOS): taking off on it must leave at
# least MIN_MARGIN seconds to every edge of its safe window (off the hazard before it starts,
# landing past the other lane's hazard, standing again before the next mark, and the last
# landing off the segment before the next one's first mark at its start). The mark is the first
# beat from two before the hazard that does: the beat a player who sees the hazard coming
# would take. A "wait" is a hazard whose other lane is still closed where a jump two beats
# before would land: the other lane's hazard ends on the beat one's own starts, so the beat
# before is the take-off, in the middle of its window at every tempo. Hazards two beats apart
# in turn (a double) take off three beats apart: a jump at 128 bpm lasts 2.13 beats, and the
# player must stand again before the next take-off.
# No segment is longer than 4 bars: the clean-up behind the player removes a segment 600
# units after its start, and 4 bars at the longest stretch (STRETCH) are 480, 530 with a
# song's odd last bars drawn out.
#
# An imported song plays the course at other tempos: its course beat is one of its beats (or
# two, or half of one), so the stretch along z runs over STRETCH (a factor of two: 66-132 bpm,
# then half or double time). Every template is checked over that range too, its marks as the
# song tempos chose them: the part of it where every mark keeps its margin is the template's
# `stretch` in the mix, and the course lays it only there. Doubles three beats apart and waits
# hold down to 0.90 (a jump of 2.2 beats at 133 bpm), waits up to 1.2 (a slow song's landing
# comes late), the last-moment jumps only over 0.91-1.08; the single hazards hold everywhere.
#
# Single hazards: one hazard at a time, 8-10 cells (2.0-2.5 s) apart, wide waits.
# Combinations: 6 cells (1.5 s) apart, waits, a double.
# Dense: a double and a 1.5 s step in every segment (a median near 1.25 s).
# Waits: the same pace with waits in most segments.
# MIX below ramps them in over a run.
# Each layout: its length in bars, then the left and the right lane as hazards on open ground,
# "_4-5" a gap over cells 4 to 5, "^24" spikes on cell 24, "b16-18" a cracked slab, "#4" a
# block. Each holds four jumps, and a wait in some: 4-5 decisions.
# The last-moment jumps' room to their window's edges (seconds; MIN_MARGIN below for the rest):
# their window is 0.26-0.33 s wide with the mark in its middle to 36 ms (96 ms left at 112 bpm,
# 150 at 120), more than a hand that waits to see the landing open has.
NARROW = 0.09
LAYOUTS = {
    # single hazards
    "seg_steps": (4, "_4-5 _20-21", "_12-13 _28-29"),
    "seg_cracked": (4, "b4-7 _20-21", "^12 ^28"),
    "seg_late_ledge": (4, "_4-5 ^20", "_12-19 ^28"),
    "seg_ledge_wait": (4, "_4-5 _20-21", "_12-19 ^28"),
    "seg_spike_double": (4, "^4 _20-21", "^8 ^28"),
    # combinations
    "seg_stairs": (3, "_4-5 _16-17", "_10-11 _22-23"),
    "seg_hold_on": (3, "_4-5 ^14", "_10-13 ^22"),
    "seg_gap_wait": (3, "^4 _14-15", "_8-13 ^20"),
    "seg_slab_spikes": (3, "^4 b16-18", "b10-12 ^22"),
    "seg_triple": (3, "^4 ^14", "^8 ^20"),
    "seg_blocks_wait": (3, "#4 #14", "_10-13 ^22"),
    # dense
    "seg_doubles": (3, "_4-5 _16-17", "^8 _20-21"),
    "seg_double_late": (3, "^4 _16-17", "^8 ^22"),
    "seg_wait_run": (3, "_4-5 ^14", "_8-13 ^22"),
    "seg_slab_run": (3, "_4-5 b16-17", "b8-9 ^20"),
    # waits
    "seg_quad_wait": (3, "^4 ^14", "_8-13 ^22"),
    "seg_block_run": (3, "#4 #14", "^8-13 ^22"),
    # The other lane opens only just before one's own spikes (a spike on a half beat, the ledge
    # ending a beat later): a last-moment jump, 0.3 s of window with its mark on the beat in
    # the middle, which a player who waits to see the landing open makes only with a quick hand.
    "seg_last_moment": (3, "^4 ^15", "_8-16 ^22", NARROW),
    # The same last moment before a gap and before a block, so that one hazard does not hold
    # all of a quick player's deaths.
    "seg_last_gap": (3, "^4 _15-16", "_8-16 ^22", NARROW),
    "seg_last_block": (3, "#4 #15", "_8-16 ^22", NARROW),
    # ... and with the other lane closed by spikes, a cracked slab or blocks instead of a ledge,
    # its last cell a gap: a landing a hair short over spikes catches the body's back as it comes
    # down, where over a gap only the feet count (the catch of a 15 fps frame at 112 bpm).
    "seg_last_spikes": (3, "^4 ^15", "^8-15 _16 ^22", NARROW),
    "seg_last_slab": (3, "^4 ^15", "b8-15 _16 ^22", NARROW),
    "seg_last_wall": (3, "^4 ^15", "#8-15 _16 ^22", NARROW),
    # A long wait beside a ledge before the last moment, in the segment's fourth bar.
    "seg_last_long": (4, "^4 ^23", "_8-24 ^30", NARROW),
    # Islands that zigzag: each lane's gap runs on while the other's ground carries the runner.
    "seg_zigzag_run": (4, "_4-9 _20-25", "_12-17 _28-29"),
}

# The moving hazards, on the same grid. Each: its length in bars, the two lanes' static
# hazards as above, and its moving part (kind, lane, first cell, cells; for the enemy the cells
# it shuttles over, for a platform the cells it covers where it starts).
#   side:    a platform in a gap of its lane that carries a runner standing on it to the other
#            lane (0.75 s, 3 cells), where its next hazard is.
#   forward: a platform at the start of a gap that rides forward at 95 % of the run's speed over
#            `ride` cells once the runner is on it, and stops flush with the ground past the gap
#            (the gap ends where the platform's far end stops).
#   enemy:   a ball shuttling along the other lane (one leg a second, half a second at each end)
#            while the runner passes in its own; the next jump lands past its far end.
MOVING = {
    "seg_side_carry": (4, "_14-23", "^28", ("side", "L", 8, 6)),
    "seg_forward_ride": (4, "^4", "_14-25 ^28", ("forward", "R", 6, 8, 12)),
    "seg_enemy_lane": (4, "^4 ^20", "_8-9 ^28", ("enemy", "R", 11, 6)),
}

# The ramp: each template's weight over a run, straight lines between (seconds of play, weight)
# points, 0 before the first. Single hazards fade as combinations and the dense ones come in,
# so the mix changes a little every few seconds, never all at once at a tier's start. The
# course laid before the run and its first seconds hold single hazards only.
EASY = [(0, 3), (15, 1.5), (45, 0.4), (120, 0.25)]
MOVED = [(5, 0), (30, 1), (120, 0.6)]
LAST = [(5, 0), (30, 1.0)]
MIX = {
    "seg_steps": EASY, "seg_cracked": EASY, "seg_late_ledge": EASY, "seg_ledge_wait": EASY,
    "seg_spike_double": EASY, "seg_zigzag_run": [(5, 0), (20, 1.5), (60, 1), (180, 0.6)],
    "seg_side_carry": MOVED, "seg_enemy_lane": MOVED, "seg_forward_ride": MOVED,
    "seg_stairs": [(5, 0.3), (20, 1.5)], "seg_hold_on": [(5, 1), (20, 1.5)], "seg_gap_wait": [(5, 0.3), (20, 1.5)],
    "seg_slab_spikes": [(5, 0.3), (20, 1.5)], "seg_triple": [(5, 2), (20, 2)],
    "seg_blocks_wait": [(10, 0), (40, 1.5)],
    "seg_doubles": [(15, 0), (60, 1.5)], "seg_double_late": [(15, 0), (60, 1.5)],
    "seg_wait_run": [(20, 0), (60, 1.5)], "seg_slab_run": [(20, 0), (60, 1.5)],
    "seg_quad_wait": [(20, 0), (60, 1.5)], "seg_block_run": [(30, 0), (90, 1.5)],
    "seg_last_moment": LAST, "seg_last_spikes": LAST, "seg_last_slab": LAST, "seg_last_wall": LAST,
    "seg_last_long": LAST,
    "seg_last_gap": [(30, 0), (90, 0.5)], "seg_last_block": [(30, 0), (90, 0.5)],
}

# The signature templates of the songs' loud parts (intensity 0.8 or more: kick, bass and
# backbeat): the quick-footed ones, three times as likely while the song hits hardest. A list
# with a song's name holds for that song alone; imported songs bring their own or use this one.
SIGNATURES = [
    {"song": "", "minIntensity": 0.8, "boost": 3.0,
     "templates": ["seg_zigzag_run", "seg_stairs", "seg_doubles", "seg_triple", "seg_enemy_lane"]},
]

# The tempos of the game's songs (audio/songs/songs.json): every mark must hold at each.
TEMPOS = (112.0, 120.0, 128.0)
# The stretches along z the course applies to an imported song's segments (SongGridAnalysis.cpp),
# and the fewest templates that must hold at each (single hazards among them, for a run's start).
STRETCH = (0.91, 1.82)
MIN_HOLDING = 8
STRETCH_STEP = 0.005
# The physical edges of a safe window, in seconds of running: a take-off this long before a
# hazard's start clears it (the body's front and the first rise of the arc), a landing this long
# after the other lane's hazard ends stands on ground; and a jump ends this long before the
# player can take off again (the ground check after landing).
EDGE = 0.1
STAND = 0.05
JUMP_SECONDS = 1.0
# Room a take-off on its mark leaves to the nearest edge of its window at every tempo: three
# deviations of the built-in rhythm player's casual timing (60 ms) and then some.
MIN_MARGIN = 0.3
# A sideways platform takes the runner across in this long; a landing on a platform lands
# within this many cells of its start.
CARRY_SECONDS = 0.75
CARRY_CELLS = 4
MARK_COLOR = {"L": [0.62, 0.56, 1.0, 1], "R": [0.5, 0.78, 1.0, 1]}

# The design-time segment: open floor for the spawn and the first jump, two bars long, so the
# first hazard of a run comes 3-4 s after the start.
FIRST_SEGMENT_BARS = 2


def lane_cells(bars, spec):
    """The lane string of a layout's hazard list: one character per cell."""
    cells = ["."] * (bars * BAR)
    for item in spec.split():
        kind, span = item[0], item[1:]
        a, _, b = span.partition("-")
        for i in range(int(a), int(b or a) + 1):
            assert cells[i] == ".", f"cells overlap at {i} in {spec!r}"
            cells[i] = kind
    return "".join(cells)


def hazards(bars, left, right, part=None):
    """The layout's hazards in the order the player meets them: (start, end) in beats from the
    segment's start, the lane ("L" or "R") and how it is passed: "jump" (a take-off clears it),
    or, for a moving part, "carry" (a gap with a platform that takes the runner to the other
    lane), "ride" (a gap with a platform that rides it over) or "enemy" (one shuttling along a
    lane the runner keeps out of)."""
    lanes = {"L": lane_cells(bars, left), "R": lane_cells(bars, right)}
    kind, side, first, cells = part[:4] if part else (None, None, 0, 0)
    if kind in ("side", "forward"):
        lane = list(lanes[side])
        for i in range(first, first + cells):
            lane[i] = "_"
        lanes[side] = "".join(lane)
    out = []
    for s, lane in lanes.items():
        for a, b in runs(lane, "_^b#"):
            how = "jump"
            if s == side and a <= first < b and kind in ("side", "forward"):
                how = "carry" if kind == "side" else "ride"
            out.append((a / 2, b / 2, s, how))
    if kind == "enemy":
        out.append((first / 2, (first + cells) / 2, side, "enemy"))
    out.sort()
    return out


def check_lanes(name, hz):
    """The runner enters and leaves in the left lane, each jump and platform in its own lane
    taking it across (a ride keeps it), an enemy in the lane it is not in."""
    lane = "L"
    for start, _, side, how in hz:
        if how == "enemy":
            assert side != lane, f"{name}: the enemy at beat {start} is in the runner's lane"
            continue
        assert side == lane, f"{name}: the hazard at beat {start} is not in the runner's lane"
        if how != "ride":
            lane = "R" if lane == "L" else "L"
    assert lane == "L", f"{name}: the runner leaves in the right lane"


def mark_margin(hz, marks, k, bpm, length):
    """Seconds from mark k (of the hazards jumped) to the nearer edge of its safe window at
    `bpm` (negative outside)."""
    per_s = bpm / 60.0  # beats a second
    jump = JUMP_SECONDS * per_s
    start, _, side, _ = [h for h in hz if h[3] == "jump"][k]
    other = "R" if side == "L" else "L"
    hi = start - EDGE * per_s
    lo = marks[k - 1] + jump + STAND * per_s if k > 0 else -1e9
    for a, b, s, how in hz:
        if s == other and a < start:
            # The landing is past what the other lane held before.
            lo = max(lo, b + EDGE * per_s - jump)
        elif s == other and how == "jump":
            # It leaves time to stand before the next take-off.
            hi = min(hi, a - EDGE * per_s - STAND * per_s - jump)
        elif s == other and how in ("carry", "ride"):
            # A landing on the platform of the lane lands on its start.
            hi = min(hi, a + CARRY_CELLS / 2 - EDGE * per_s - jump)
        if how == "carry" and s == other and a < start:
            # Carried across, the runner stands again once the platform stops.
            lo = max(lo, a + (CARRY_SECONDS + STAND) * per_s)
    # The last landing before the next segment's first mark, which may come on its start.
    hi = min(hi, length - STAND * per_s - jump)
    return min(marks[k] - lo, hi - marks[k]) / per_s


def takeoff_marks(name, bars, hz, margin=MIN_MARGIN):
    """Each jumped hazard's take-off mark in beats from the segment's start (a whole beat, or a
    half beat where no whole one serves), with its lane."""
    check_lanes(name, hz)
    jumps = [h for h in hz if h[3] == "jump"]
    marks = []
    for k, (start, _, _, _) in enumerate(jumps):
        assert start * 2 == int(start * 2), f"{name}: hazard {k + 1} does not start on a half beat"
        first = max(0.0, float(int(start)) - 2.0)
        whole = [first + i for i in range(3) if first + i < start]
        for beat in whole + [b + 0.5 for b in whole if b + 0.5 < start]:
            trial = marks + [beat]
            if all(mark_margin(hz, trial, k, bpm, bars * 4) >= margin for bpm in TEMPOS):
                marks.append(beat)
                break
        else:
            raise AssertionError(f"{name}: no beat before hazard {k + 1} leaves {margin} s to its window's edges")
    # A later mark may have narrowed an earlier one's window (the landing before it): all again.
    for k in range(len(jumps)):
        for bpm in TEMPOS:
            assert mark_margin(hz, marks, k, bpm, bars * 4) >= margin, f"{name}: mark {k + 1} at {bpm} bpm"
    return [(m, side) for m, (_, _, side, _) in zip(marks, jumps)]


def holds(hz, marks, bars, f, margin):
    """Whether every mark keeps `margin` to its window's edges with the segment stretched by f."""
    beats = [m for m, _ in marks]
    return all(mark_margin(hz, beats, k, 120.0 / f, bars * 4) >= margin for k in range(len(beats)))


def stretch_range(name, bars, hz, marks, margin=MIN_MARGIN):
    """The widest range of stretches about the songs' tempos over which every mark holds,
    scanned in STRETCH_STEP from 0.5 to 2.5 (its ends rounded inwards)."""
    lo = hi = 1.0
    assert holds(hz, marks, bars, 1.0, margin), f"{name}: its marks do not hold at the design tempo"
    while lo - STRETCH_STEP >= 0.5 and holds(hz, marks, bars, lo - STRETCH_STEP, margin):
        lo = round(lo - STRETCH_STEP, 3)
    while hi + STRETCH_STEP <= 2.5 and holds(hz, marks, bars, hi + STRETCH_STEP, margin):
        hi = round(hi + STRETCH_STEP, 3)
    for bpm in TEMPOS:
        assert lo <= 120.0 / bpm <= hi, f"{name}: its stretch range misses {bpm} bpm"
    return [lo, hi]


def check_coverage(ranges):
    """At every stretch the course applies, enough templates of the mix hold, single hazards
    among them."""
    f = STRETCH[0]
    while f <= STRETCH[1] + 1e-9:
        ok = [n for n in MIX if ranges[n][0] <= f <= ranges[n][1]]
        assert len(ok) >= MIN_HOLDING, f"only {len(ok)} templates hold at a stretch of {f:.3f}: {ok}"
        assert any(MIX[n][0][0] == 0 for n in ok), f"no template of a run's start holds at a stretch of {f:.3f}"
        f += STRETCH_STEP


def mark_object(side, k, beat):
    """A faint line across the lane on the take-off beat, carrying the mark for the game."""
    z = beat * 2 * CELL
    return {"name": f"Mark{side}{k}", "layer": "Ignore Raycast", "position": [LANE_X[side], 0.06, z],
            "components": [{"type": "TakeoffMark", "beat": beat, "lane": -1 if side == "L" else 1},
                           {"type": "MeshRenderer", "mesh": "box", "material": "course", "color": MARK_COLOR[side],
                            "size": [13, 0.1, 0.8]}]}


def box(name, x, y, z, size, color, layer, tag=None, trigger=False, sized_mesh=True):
    mesh = {"type": "MeshRenderer", "mesh": "box", "material": "course", "color": color}
    if sized_mesh:
        mesh["size"] = list(size)
    o = {"name": name, "layer": layer, "position": [x, y, z],
         "components": [{"type": "BoxCollider", "size": list(size), "isTrigger": trigger}, mesh]}
    if tag:
        o["tag"] = tag
    return o


def runs(lane, chars):
    """(start, end) cell ranges of consecutive cells whose character is in `chars`."""
    out, start = [], None
    for i, c in enumerate(lane + " "):
        if c in chars and start is None:
            start = i
        elif c not in chars and start is not None:
            out.append((start, i))
            start = None
    return out


def segment(name, lanes, marks=()):
    n = len(lanes[0])
    assert all(len(l) == n for l in lanes), f"{name}: lanes of different lengths"
    assert n % BAR == 0, f"{name}: {n} cells is not a whole number of bars"
    length = n * CELL
    children = []
    for side, lane in zip("LR", lanes):
        assert set(lane) <= set("._^b#"), f"{name}: unknown cell in {lane!r}"
        x = LANE_X[side]
        for k, (a, b) in enumerate(runs(lane, ".^#")):
            d = (b - a) * CELL
            children.append(box(f"{side}{k + 1}", x, -2.0, (a * CELL + b * CELL) / 2, (14, 4, d),
                                GROUND_COLOR[side], "Ground"))
        for k, (a, b) in enumerate(runs(lane, "^")):
            d = (b - a) * CELL
            children.append(box(f"Spike{side}{k + 1}", x, 2.0, (a + b) * CELL / 2, (10, 4, d), SPIKE_COLOR,
                                "Hazard", tag="DeathPlane", trigger=True))
        for k, (a, b) in enumerate(runs(lane, "#")):
            d = (b - a) * CELL
            children.append(box(f"Block{side}{k + 1}", x, 5.0, (a + b) * CELL / 2, (14, 10, d), BLOCK_COLOR, "Default"))
        for k, (a, b) in enumerate(runs(lane, "b")):
            d = (b - a) * CELL
            z = (a + b) * CELL / 2
            holder = f"Cracked{side}{k + 1}"
            slab = box("Slab", x, -2.0, z, (14, 4, d), SLAB_COLOR, "Ground")
            slab["components"].insert(0, {"type": "Rigidbody", "isKinematic": True, "useGravity": False,
                                          "mass": 20, "constraints": 112})
            children.append({"name": holder, "layer": "Ignore Raycast", "components": [
                {"type": "BrokenPlane", "brokenPlaneRigidbody": {"ref": f"{name}/{holder}/Slab"}},
                {"type": "BoxCollider", "isTrigger": True, "center": [x, 4, z], "size": [14, 6, d]}],
                "children": [slab]})
    counts = {"L": 0, "R": 0}
    for beat, side in marks:
        counts[side] += 1
        children.append(mark_object(side, counts[side], beat))
    return {"name": name, "layer": "Ignore Raycast", "components": [
        {"type": "PlaneScript", "planeHolderSize": [0, 0, length]},
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 10, length / 2], "size": [60, 40, length]}],
        "children": children}


def moving_part(name, kind, side, first, cells, ride=0):
    """The children of a moving hazard: a platform with its pivots, or a shuttling enemy."""
    x = LANE_X[side]
    z0, z1 = first * CELL, (first + cells) * CELL
    mid, length = (z0 + z1) / 2, z1 - z0
    if kind == "enemy":
        ball = box("Enemy", x, 4.0, z0 + 4.0, (8, 8, 8), [1.0, 0.35, 0.1, 1], "Hazard", tag="DeathPlane",
                   trigger=True, sized_mesh=False)
        ball["components"][1]["mesh"] = "sphere"
        ball["components"].append({"type": "MovingEnemy", "pos1": {"ref": f"{name}/EnemyA"},
                                   "pos2": {"ref": f"{name}/EnemyB"}, "movingEnemy": {"ref": f"{name}/Enemy"},
                                   "delayBetweenTransform": 0.5, "movingEnemyMovingTime": 1.0})
        return [ball, {"name": "EnemyA", "position": [x, 4.0, z0 + 4.0]},
                {"name": "EnemyB", "position": [x, 4.0, z1 - 4.0]}]
    holder = "Side" if kind == "side" else "Forward"
    other = LANE_X["R" if side == "L" else "L"]
    end = [other, -2.0, mid] if kind == "side" else [x, -2.0, mid + ride * CELL]
    platform = box("Platform", x, -2.0, mid, (14, 4, length), [0.1, 0.95, 0.6, 1], "Ground")
    # A forward platform leaves at nearly the runner's speed: it starts only once the runner is
    # well on it (a cell and a half), or it would run away from one still behind its end.
    t0 = z0 + (1.5 * CELL if kind == "forward" else 0.0)
    return [{"name": holder, "layer": "Ignore Raycast", "components": [
        {"type": "MovingPlane", "lPivot": {"ref": f"{name}/{holder}/LPivot"},
         "rPivot": {"ref": f"{name}/{holder}/RPivot"}, "movingPlane": {"ref": f"{name}/{holder}/Platform"},
         "changePlayerLane": kind == "side", "startAtLeftPos": True},
        {"type": "BoxCollider", "isTrigger": True, "center": [x, 4, (t0 + z1) / 2], "size": [14, 6, z1 - t0]}],
        "children": [{"name": "LPivot", "position": [x, -2.0, mid]}, {"name": "RPivot", "position": end},
                     platform]}]


def moving_segment(name, bars, left, right, part, marks):
    """A layout whose lane `part` names has a moving hazard: a platform stands in a gap of its
    lane (the gap drawn under it), an enemy over open ground."""
    kind, side, first, cells = part[:4]
    lanes = [lane_cells(bars, left), lane_cells(bars, right)]
    k = "LR".index(side)
    if kind != "enemy":
        lane = list(lanes[k])
        for i in range(first, first + cells):
            assert lane[i] in "._", f"{name}: the platform's cells {first}-{first + cells - 1} are not open"
            lane[i] = "_"
        lanes[k] = "".join(lane)
    else:
        assert set(lanes[k][first:first + cells]) <= {"."}, f"{name}: the enemy's cells are not open ground"
    seg = segment(name, lanes, marks)
    seg["children"] += moving_part(name, kind, side, first, cells, *part[4:])
    return seg


def write_json(path, data):
    with open(path, "w") as f:
        f.write(compact(data) + "\n")


def update_scene(ranges):
    with open(SCENE) as f:
        scene = json.load(f)
    course = next(o for o in scene["objects"] if o["name"] == "Course")
    planes = next(o for o in course["children"] if o["name"] == "Planes")
    first = next(o for o in course["children"] if o["name"] == "FirstSegment")
    refs = lambda names: [{"template": n} for n in names]
    mix = [{"template": {"template": n}, "at": [float(t) for t, _ in pts], "weight": [float(w) for _, w in pts],
            "stretch": ranges[n]} for n, pts in MIX.items()]
    sigs = [dict(s, templates=refs(s["templates"])) for s in SIGNATURES]
    curve = {"type": "DifficultyCurve", "tiers": [], "mix": mix, "signatures": sigs, "quietSetback": 60.0}
    comps = planes["components"]
    for c in comps:
        if c["type"] == "PlaneManager":
            # What may be laid at all; the curve's mix says how often.
            c["planeHolderTemplateList"] = refs(list(MIX))
    # The curve keeps its place among the components (their order is the order they start in).
    at = next((i for i, c in enumerate(comps) if c["type"] == "DifficultyCurve"), None)
    if at is None:
        comps.append(curve)
    else:
        comps[at] = curve
    length = FIRST_SEGMENT_BARS * BAR * CELL
    for c in first["components"]:
        if c["type"] == "PlaneScript":
            c["planeHolderSize"] = [0, 0, length]
    ground = first["children"][0]
    ground["position"][2] = length / 2
    for c in ground["components"]:
        if "size" in c:
            c["size"][2] = length
    # The marks in the templates are judged by the take-off judge beside the hazard score.
    score = next(o for o in scene["objects"] if o["name"] == "HazardScore")
    if not any(c["type"] == "TakeoffJudge" for c in score["components"]):
        score["components"].append({"type": "TakeoffJudge"})
    write_json(SCENE, mark(scene, TOOL, "the Course's Planes components PlaneManager.planeHolderTemplateList and "
                                         "DifficultyCurve, the size of Course/FirstSegment and the TakeoffJudge "
                                         "on HazardScore"))


TOOL = "tools/content/segments.py"


def main():
    ranges = {}
    for name, (bars, left, right, *margin) in LAYOUTS.items():
        lanes = (lane_cells(bars, left), lane_cells(bars, right))
        hz = hazards(bars, left, right)
        marks = takeoff_marks(name, bars, hz, *margin)
        ranges[name] = stretch_range(name, bars, hz, marks, *margin)
        write_json(os.path.join(TEMPLATES, name + ".json"), mark(segment(name, lanes, marks), TOOL, "the whole file"))
    for name, (bars, left, right, part) in MOVING.items():
        hz = hazards(bars, left, right, part)
        marks = takeoff_marks(name, bars, hz)
        ranges[name] = stretch_range(name, bars, hz, marks)
        write_json(os.path.join(TEMPLATES, name + ".json"),
                   mark(moving_segment(name, bars, left, right, part, marks), TOOL, "the whole file"))
    known = set(LAYOUTS) | set(MOVING)
    for n in list(MIX) + [t for s in SIGNATURES for t in s["templates"]]:
        assert n in known, f"the mix names unknown segment {n}"
    for n, pts in MIX.items():
        assert all(a[0] < b[0] for a, b in zip(pts, pts[1:])), f"{n}: the ramp's times do not rise"
    check_coverage(ranges)
    update_scene(ranges)


if __name__ == "__main__":
    main()
