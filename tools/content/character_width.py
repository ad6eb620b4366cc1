#!/usr/bin/env python3
"""Measures the running character's width on screen from a screenshot of a run: the widest row
of the default character's yellow body below the header, in pixels and as a share of the
screen's width. Reads 8-bit RGB or RGBA PNGs without outside modules.
    DISPLAY=:95 build/release/lanebeat --autoplay --frames 330 --screenshot run.png
    python3 tools/content/character_width.py run.png"""
import sys, zlib, struct


def read(path):
    d = open(path, 'rb').read(); p = 8; chunks = []; 
    while p < len(d):
        n, t = struct.unpack('>I4s', d[p:p+8]); chunks.append((t, d[p+8:p+8+n])); p += 12 + n
    ihdr = [c for t, c in chunks if t == b'IHDR'][0]
    w, h, bd, ct = struct.unpack('>IIBB', ihdr[:10]); bpp = 4 if ct == 6 else 3
    raw = zlib.decompress(b''.join(c for t, c in chunks if t == b'IDAT'))
    rows = []; prev = bytearray(w * bpp); i = 0
    for y in range(h):
        f = raw[i]; line = bytearray(raw[i+1:i+1+w*bpp]); i += 1 + w * bpp
        for x in range(len(line)):
            a = line[x-bpp] if x >= bpp else 0; b = prev[x]; c = prev[x-bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line); prev = line
    return w, h, bpp, rows
w, h, bpp, rows = read(sys.argv[1])
best = (0, 0, 0)
for y in range(200, h):
    xs = [x for x in range(w) if rows[y][x*bpp] > 170 and 120 < rows[y][x*bpp+1] < 235 and rows[y][x*bpp+2] < 110]
    if xs and max(xs) - min(xs) + 1 > best[0] and max(xs) - min(xs) < 200: best = (max(xs) - min(xs) + 1, y, min(xs))
print(f"{w}x{h}: character {best[0]} px wide ({100*best[0]/w:.1f} % of the width) at row {best[1]}")
