#!/usr/bin/env python3
"""How the road reads on screen, from the game scene's camera and from screenshots.

    python3 tools/roadview.py span [WIDTHxHEIGHT ...]
        where the road under the runner and the road 1.5 s ahead (33 units/s) land on the
        screen, by the camera, follow lag and course bend of assets/scenes/GameScene.json,
        and the share of the screen's height between them (needs >= 30 %).
    python3 tools/roadview.py shot SHOT.png ...
        the same projection at the shot's size, then from the pixels: the road is drawn on the
        projected rows (not sky), and no spectrum-wall pixel lies over the road (the walls are
        the only green on screen: hue 90-170 degrees, saturated).
    python3 tools/roadview.py kicks EVENTS.jsonl SHOT.png
        with the frames of a --screenshot-frames series (SHOT.NNNNN.png) and the run's
        --events: at each kick (the bass walls' mean size rising by a quarter of its running
        peak from one spectrum pass to the next, as the game finds kicks), the wall pixel
        area in the frame before against the larger of the kick's frame and the next
        (needs >= 25 %).
Exit status 1 when a measure misses its mark."""
import json
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = os.path.join(HERE, "..", "assets", "scenes", "GameScene.json")
SPEED, AHEAD_SECONDS, ROAD_HALF_WIDTH = 33.0, 1.5, 22.0


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s is not a PNG" % path)
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        size, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if tag == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit("%s: only 8-bit RGB or RGBA" % path)
            channels = 3 if colour == 2 else 4
        elif tag == b"IDAT":
            idat += body
        pos += 12 + size
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def scene_view():
    """The camera's pose relative to the runner, as the follow holds it at run speed."""
    objects = json.load(open(SCENE))["objects"]
    cam = next(o for o in objects if o["name"] == "Main Camera")
    spawn = next(o for o in objects if o["name"] == "SpawnPoint")["position"]
    camera = next(c for c in cam["components"] if c["type"] == "Camera")
    follow = next(c for c in cam["components"] if c["type"] == "CameraController")
    lag = SPEED * follow.get("smoothTime", 0.1)  # a critically damped follow trails by v * smoothTime
    return {
        "height": cam["position"][1],
        "behind": spawn[2] - cam["position"][2] + lag,
        "pitch": math.radians(cam.get("rotation", [0, 0, 0])[0]),
        "tan": math.tan(math.radians(camera.get("fieldOfView", 60)) / 2),
        "bend": follow.get("courseBend", 0.0015),
    }


def project(view, x, y, dz, width, height):
    """Pixel (column, row) of a point dz ahead of the camera, as the course material bends it."""
    rel_y = y - view["bend"] * dz * dz - view["height"]
    p = view["pitch"]
    vz = dz * math.cos(p) - rel_y * math.sin(p)
    vy = rel_y * math.cos(p) + dz * math.sin(p)
    nx, ny = x / (vz * view["tan"] * width / height), vy / (vz * view["tan"])
    return (nx + 1) * width / 2, (1 - ny) * height / 2


def span(view, width, height):
    near = project(view, 0, 0, view["behind"], width, height)[1]
    far = project(view, 0, 0, view["behind"] + SPEED * AHEAD_SECONDS, width, height)[1]
    return near, far, (near - far) / height


def is_wall(r, g, b):
    hi, lo = max(r, g, b), min(r, g, b)
    if hi < 60 or hi - lo < 0.4 * hi:
        return False
    if hi == r:
        hue = 60 * ((g - b) / (hi - lo) % 6)
    elif hi == g:
        hue = 60 * ((b - r) / (hi - lo) + 2)
    else:
        hue = 60 * ((r - g) / (hi - lo) + 4)
    return 90 <= hue <= 170


def pixel(rows, channels, x, y):
    i = x * channels
    return rows[y][i], rows[y][i + 1], rows[y][i + 2]


def road_columns(view, row, width, height, near_dz, far_dz):
    """The road's column range on a row between the runner and the far end (by bisection)."""
    lo, hi = near_dz, far_dz
    for _ in range(40):
        mid = (lo + hi) / 2
        if project(view, 0, 0, mid, width, height)[1] > row:
            lo = mid
        else:
            hi = mid
    left = project(view, -ROAD_HALF_WIDTH, 0, lo, width, height)[0]
    right = project(view, ROAD_HALF_WIDTH, 0, lo, width, height)[0]
    return max(0, int(left)), min(width - 1, int(math.ceil(right)))


def wall_area(width, height, channels, rows):
    return sum(is_wall(*pixel(rows, channels, x, y)) for y in range(height) for x in range(width))


def shot(path, view):
    width, height, channels, rows = read_png(path)
    near, far, share = span(view, width, height)
    near_dz, far_dz = view["behind"], view["behind"] + SPEED * AHEAD_SECONDS
    over, looked, road_rows = 0, 0, 0
    for y in range(max(0, int(far)), min(height, int(near) + 1)):
        left, right = road_columns(view, y, width, height, near_dz, far_dz)
        cells = [pixel(rows, channels, x, y) for x in range(left, right + 1)]
        looked += len(cells)
        over += sum(is_wall(*c) for c in cells)
        # The lanes are blue and violet, bluer than red; the pink sky and its dark void are not.
        road_rows += any(c[2] > c[0] + 20 and c[2] > 90 for c in cells)
    rows_total = max(1, min(height, int(near) + 1) - max(0, int(far)))
    print("%s: %dx%d, road under the runner at row %.0f, 1.5 s ahead at row %.0f: %.1f %% of the height; "
          "road drawn on %d of %d rows; wall pixels over the road: %d of %d" %
          (path, width, height, near, far, 100 * share, road_rows, rows_total, over, looked))
    return share >= 0.30 and over == 0 and road_rows >= 0.9 * rows_total


def kicks(events_path, last_shot):
    stem, ext = os.path.splitext(last_shot)
    bass, when = {}, {}
    for line in open(events_path):
        e = json.loads(line)
        if e["event"] == "walls":
            bass[e["frame"]], when[e["frame"]] = e["bass"], e["time"]
    frames = sorted(bass)
    # As the game's kick finder: a rise by a quarter of the running peak (4 s fall), kicks at
    # least 0.2 s apart.
    peak, found, last = 0.0, [], -1e9
    for a, b in zip(frames, frames[1:]):
        peak = max(peak * math.exp(-(when[b] - when[a]) / 4.0), bass[b])
        if bass[b] - bass[a] > 0.25 * peak and when[b] - last >= 0.2:
            found.append(b)
            last = when[b]
    changes = []
    for k in found:
        names = ["%s.%05d%s" % (stem, f, ext) for f in (k - 1, k, k + 1)]
        if not all(os.path.exists(n) for n in names):
            continue
        areas = [wall_area(*read_png(n)) for n in names]
        if areas[0] == 0:
            continue
        change = max(areas[1], areas[2]) / areas[0] - 1
        changes.append(change)
        print("kick at frame %d: wall pixels %d before, %d and %d from the kick: %+.0f %%" %
              (k, areas[0], areas[1], areas[2], 100 * change))
    if not changes:
        print("no kick inside the series of shots")
        return False
    changes.sort()
    print("%d kicks, median change %+.0f %%, smallest %+.0f %%" %
          (len(changes), 100 * changes[len(changes) // 2], 100 * changes[0]))
    return changes[len(changes) // 2] >= 0.25


def main(argv):
    if len(argv) < 2 or argv[1] not in ("span", "shot", "kicks"):
        print(__doc__)
        return 2
    view = scene_view()
    ok = True
    if argv[1] == "span":
        for size in argv[2:] or ["540x960", "1280x720"]:
            width, height = (int(v) for v in size.split("x"))
            near, far, share = span(view, width, height)
            print("%dx%d: road under the runner at row %.0f, 1.5 s ahead at row %.0f: %.1f %% of the height" %
                  (width, height, near, far, 100 * share))
            ok = ok and share >= 0.30
    elif argv[1] == "shot":
        for path in argv[2:]:
            ok = shot(path, view) and ok
    else:
        ok = kicks(argv[2], argv[3])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
