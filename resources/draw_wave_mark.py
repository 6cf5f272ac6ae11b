#!/usr/bin/env python3
"""Draws uvo_wave_mark.png, the logo of the About panel: the pumping wave of Uvo
(the level dips at each beat and swells back) on a dark rounded tile, in the
interface's palette. Pure Python, no image library: python3 draw_wave_mark.py

The image is 440 x 412, four times the panel's 110 x 103 logo area."""

import math
import struct
import zlib

W, H = 440, 412
BACKGROUND = (0x04, 0x12, 0x1A)
DEEP = (0x1A, 0x7F, 0x99)
ACCENT = (0x4B, 0xE3, 0xD6)
INK = (0xDC, 0xEC, 0xF1)

TILE = (14.0, 14.0, W - 14.0, H - 14.0)
CORNER = 64.0
STROKE = 7.0  # half width of the wave line


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def rounded_rect_distance(x, y, rect, r):
    cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    hx, hy = (rect[2] - rect[0]) / 2 - r, (rect[3] - rect[1]) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def level(p):
    """One pump cycle: a quick dip at the beat, a slow swell back, 0 low .. 1 high."""
    if p < 0.06:
        return 1.0 - 0.5 * (1 - math.cos(math.pi * p / 0.06))
    q = (p - 0.06) / 0.94
    return 1.0 - math.exp(-4.2 * q) * (1 - q * 0.05)


CYCLES = 2
LEFT, RIGHT = 58.0, W - 58.0
TOP, BOTTOM = 120.0, 300.0


def wave_y(x):
    t = (x - LEFT) / (RIGHT - LEFT) * CYCLES
    return BOTTOM - (BOTTOM - TOP) * level(t - math.floor(t)) if 0 <= t < CYCLES else BOTTOM - (BOTTOM - TOP) * level(0.999)


POINTS = [(LEFT + (RIGHT - LEFT) * i / 1200.0, 0.0) for i in range(1201)]
POINTS = [(x, wave_y(x)) for x, _ in POINTS]


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / length2)
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def wave_distance(px, py):
    # Only the segments near this column can be within a few pixels.
    lo = int((px - LEFT - 40) / (RIGHT - LEFT) * 1200)
    hi = int((px - LEFT + 40) / (RIGHT - LEFT) * 1200) + 1
    best = 1e9
    for i in range(max(lo, 0), min(hi, 1200)):
        d = segment_distance(px, py, POINTS[i], POINTS[i + 1])
        if d < best:
            best = d
    return best


def over(dst, colour, alpha):
    a = clamp(alpha)
    out_a = a + dst[3] * (1 - a)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(colour[i] * a + dst[i] * dst[3] * (1 - a)) / out_a for i in range(3)]
    return (mix[0], mix[1], mix[2], out_a)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    d_tile = rounded_rect_distance(px, py, TILE, CORNER)
    coverage = clamp(0.5 - d_tile)
    if coverage <= 0:
        return (0, 0, 0, 0)

    # Tile: deep teal at the top fading into the background.
    g = clamp((py - TILE[1]) / (TILE[3] - TILE[1]))
    base = tuple(DEEP[i] * (1 - g) * 0.55 + BACKGROUND[i] * (1 - (1 - g) * 0.55) for i in range(3))
    c = (base[0], base[1], base[2], 1.0)

    # Liquid under the wave.
    if LEFT <= px <= RIGHT:
        wy = wave_y(px)
        if py > wy:
            depth = clamp((py - wy) / (BOTTOM + 40 - wy))
            c = over(c, ACCENT, 0.30 * (1 - depth) + 0.06)

    # Baseline.
    if LEFT <= px <= RIGHT:
        c = over(c, INK, 0.18 * clamp(1.5 - abs(py - (BOTTOM + 40))))

    # The wave line, with a soft glow.
    d = wave_distance(px, py)
    if d < 40:
        c = over(c, ACCENT, 0.22 * math.exp(-((d / 16.0) ** 2)))
        c = over(c, ACCENT, clamp(STROKE + 0.5 - d))

    # Beat dots on the dips.
    for k in range(CYCLES):
        bx = LEFT + (RIGHT - LEFT) * (k + 0.06) / CYCLES
        c = over(c, INK, clamp(13.5 - math.hypot(px - bx, py - (BOTTOM + 40))))

    # Outline of the tile.
    c = over(c, ACCENT, 0.45 * clamp(2.5 - abs(d_tile + 2.5)))
    return tuple(int(round(clamp(v / 255.0) * 255)) for v in c[:3]) + (int(round(c[3] * coverage * 255)),)


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    import os

    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "uvo_wave_mark.png"), [[pixel(x, y) for x in range(W)] for y in range(H)])
