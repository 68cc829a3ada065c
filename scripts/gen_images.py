#!/usr/bin/env python3
"""Draws the program's pictures: window backgrounds, gradients, logos.

Every image is computed here from code (gradients, value noise, simple
shapes); nothing is copied from elsewhere. The build runs this script and
carries the results inside the program.

    python3 scripts/gen_images.py --out DIR               # every image
    python3 scripts/gen_images.py --out DIR dark_bg.png   # just these
    python3 scripts/gen_images.py --list                  # the file names
    python3 scripts/gen_images.py --check --out res/img logo_Corvalune.svg
                                        # exit 1 when a file there is stale

The SVG logo is kept in the repository (res/img/logo_Corvalune.svg) for
the program to carry as text; the PNGs are drawn at build time.

Files are written flat into DIR under their bare names, through a temporary
file and a rename. The same script always gives the same bytes.
Python 3 standard library only.
"""

import argparse
import math
import os
import random
import struct
import sys
import zlib

SIZE = 1024  # backgrounds and gradients are square

# --- colours -----------------------------------------------------------------


def hexrgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def add(a, b, t):
    return tuple(x + y * t for x, y in zip(a, b))


def scale(a, t):
    return tuple(x * t for x in a)


def screen(a, b, t):
    """Lightens a towards b like a soft light source of strength t."""
    return tuple(x + (255.0 - x) * (y / 255.0) * t for x, y in zip(a, b))


def smoothstep(e0, e1, x):
    if x <= e0:
        return 0.0
    if x >= e1:
        return 1.0
    x = (x - e0) / (e1 - e0)
    return x * x * (3.0 - 2.0 * x)


def ramp(stops, t):
    """Colour at t along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


# --- noise -------------------------------------------------------------------


class Noise:
    """Gradient noise on a hashed lattice, with fractal sums. Values lie
    around 0.5, mostly within 0..1."""

    ROT = (math.cos(0.6435), math.sin(0.6435))  # turn each octave off the grid
    GRAD = [(math.cos(k * math.pi / 8), math.sin(k * math.pi / 8)) for k in range(16)]

    def __init__(self, seed):
        rnd = random.Random(seed)
        perm = list(range(256))
        rnd.shuffle(perm)
        self.p = perm + perm + [perm[0]]
        self.h = [self.GRAD[rnd.randrange(16)] for _ in range(256)]

    def at(self, x, y):
        xi = math.floor(x)
        yi = math.floor(y)
        xf = x - xi
        yf = y - yi
        xi &= 255
        yi &= 255
        p = self.p
        h = self.h
        pa = p[xi]
        pb = p[xi + 1]
        ax, ay = h[p[pa + yi]]
        bx, by = h[p[pb + yi]]
        cx, cy = h[p[pa + yi + 1]]
        dx, dy = h[p[pb + yi + 1]]
        a = ax * xf + ay * yf
        b = bx * (xf - 1.0) + by * yf
        c = cx * xf + cy * (yf - 1.0)
        d = dx * (xf - 1.0) + dy * (yf - 1.0)
        u = xf * xf * xf * (xf * (xf * 6.0 - 15.0) + 10.0)
        v = yf * yf * yf * (yf * (yf * 6.0 - 15.0) + 10.0)
        ab = a + (b - a) * u
        cd = c + (d - c) * u
        return 0.5 + 0.9 * (ab + (cd - ab) * v)

    def fbm(self, x, y, octaves=5, gain=0.5):
        total = 0.0
        amp = 0.5
        norm = 0.0
        cr, sr = self.ROT
        for _ in range(octaves):
            total += amp * self.at(x, y)
            norm += amp
            x, y = (x * cr - y * sr) * 2.03 + 19.1, (x * sr + y * cr) * 2.03 + 7.7
            amp *= gain
        return total / norm

    def ridged(self, x, y, octaves=4):
        """Sharp creases where the noise crosses its middle (veins)."""
        total = 0.0
        amp = 0.5
        norm = 0.0
        cr, sr = self.ROT
        for _ in range(octaves):
            n = 1.0 - abs(self.at(x, y) * 2.0 - 1.0)
            total += amp * n * n
            norm += amp
            x, y = (x * cr - y * sr) * 2.1 + 3.3, (x * sr + y * cr) * 2.1 + 11.9
            amp *= 0.5
        return total / norm


# --- raster pipeline -----------------------------------------------------------
# A picture is a function of (u, v) in [0, 1] giving a colour with channels in
# 0..255. It is sampled on a coarse grid, enlarged smoothly to full size, then
# finished per pixel with film grain and an ordered dither (no banding), and
# written as RGBA.

BAYER = [
    [0, 32, 8, 40, 2, 34, 10, 42],
    [48, 16, 56, 24, 50, 18, 58, 26],
    [12, 44, 4, 36, 14, 46, 6, 38],
    [60, 28, 52, 20, 62, 30, 54, 22],
    [3, 35, 11, 43, 1, 33, 9, 41],
    [51, 19, 59, 27, 49, 17, 57, 25],
    [15, 47, 7, 39, 13, 45, 5, 37],
    [63, 31, 55, 23, 61, 29, 53, 21],
]


def sample_grid(fn, n):
    """n x n samples at pixel centres, as three lists of rows."""
    rows = ([], [], [])
    for j in range(n):
        v = (j + 0.5) / n
        rr, gg, bb = [], [], []
        for i in range(n):
            r, g, b = fn((i + 0.5) / n, v)
            rr.append(r)
            gg.append(g)
            bb.append(b)
        rows[0].append(rr)
        rows[1].append(gg)
        rows[2].append(bb)
    return rows


def taps(n, size):
    """Bilinear source index pairs and weights for enlarging n to size."""
    out = []
    for i in range(size):
        s = (i + 0.5) * n / size - 0.5
        s = min(max(s, 0.0), n - 1.0)
        i0 = int(s)
        i1 = min(i0 + 1, n - 1)
        out.append((i0, i1, s - i0))
    return out


def widen(row, tx):
    return [row[a] + (row[b] - row[a]) * t for a, b, t in tx]


def render(fn, grid=256, grain=0.0, seed=1, extras=None, size=SIZE):
    """Full-size RGBA rows (bytes, unfiltered) of the picture fn."""
    coarse = sample_grid(fn, grid)
    tx = taps(grid, size)
    wide = [[widen(r, tx) for r in ch] for ch in coarse]
    ty = taps(grid, size)
    rnd = random.Random(seed * 7919 + 13)
    bayer = [[(v + 0.5) / 64.0 for v in row] for row in BAYER]
    alpha = bytes([255]) * size
    out = []
    for y in range(size):
        j0, j1, t = ty[y]
        brow = bayer[y & 7]
        if grain > 0.0:
            # Monochrome grain, triangular, the same for the three channels.
            d = [brow[x & 7] + (rnd.random() - rnd.random()) * grain for x in range(size)]
        else:
            d = [brow[x & 7] for x in range(size)]
        chans = []
        for ch in range(3):
            a = wide[ch][j0]
            b = wide[ch][j1]
            vals = [p + (q - p) * t + e for p, q, e in zip(a, b, d)]
            if extras is not None:
                extras(ch, y, vals)
            chans.append(bytes(0 if v < 0 else 255 if v >= 255 else int(v) for v in vals))
        buf = bytearray(size * 4)
        buf[0::4] = chans[0]
        buf[1::4] = chans[1]
        buf[2::4] = chans[2]
        buf[3::4] = alpha
        out.append(bytes(buf))
    return out


def sub_filter(row):
    """PNG Sub filter of one RGBA row: each byte minus the byte one pixel to
    its left, modulo 256. Done on the row as one big integer, byte lanes kept
    apart by the usual borrow-free subtraction, which is fast in Python."""
    n = len(row)
    ones = (1 << (8 * n)) - 1
    high = int.from_bytes(b"\x80" * n, "big")
    low = high ^ ones
    x = int.from_bytes(row, "big")
    y = x >> 32
    return (((x | high) - (y & low)) ^ ((x ^ (y ^ ones)) & high)).to_bytes(n, "big")


def png_bytes(width, height, rows):
    """RGBA rows -> PNG file bytes (Sub filter, deflate level 9)."""
    stride = width * 4
    raw = bytearray()
    for row in rows:
        assert len(row) == stride
        raw.append(1)  # Sub
        raw += sub_filter(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# --- textured backgrounds ----------------------------------------------------------


def vignette(u, v, strength):
    dx = u - 0.5
    dy = v - 0.5
    return 1.0 - strength * smoothstep(0.2, 0.95, math.sqrt(dx * dx + dy * dy) * 1.35)


def glow(u, v, cx, cy, radius):
    dx = (u - cx) / radius
    dy = (v - cy) / radius
    return math.exp(-(dx * dx + dy * dy))


def bg_dark():
    n = Noise(101)
    top, bottom = (26, 28, 34), (10, 11, 15)
    tint = hexrgb("#9AAFC8")

    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 1.0, v))
        cloud = n.fbm(u * 3.0, v * 3.0, 5)
        c = scale(c, 0.8 + 0.4 * cloud)
        c = screen(c, tint, 0.08 * glow(u, v, 0.18, 0.08, 0.55))
        return scale(c, vignette(u, v, 0.35))
    return fn, 256, 1.6


def bg_qrvx():
    n = Noise(202)
    top, bottom = (34, 15, 12), (10, 5, 4)
    red, orange = hexrgb("#D32F2F"), hexrgb("#FF6D00")

    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 0.9, v))
        wx = n.fbm(u * 1.7 + 4.0, v * 1.7, 4)
        wy = n.fbm(u * 1.7, v * 1.7 + 9.0, 4)
        # Smoke drifting upwards: stretched vertically, folded by the warp.
        smoke = n.fbm(u * 2.4 + wx * 1.1, v * 1.3 + wy * 1.4, 6, 0.55)
        c = scale(c, 0.7 + 0.6 * smoke)
        ember = glow(u, v, 0.5, 1.12, 0.62)
        c = add(c, red, 0.3 * ember * (0.4 + 1.0 * smoke))
        c = add(c, orange, 0.08 * glow(u, v, 0.5, 1.05, 0.3))
        c = add(c, red, 0.06 * glow(u, v, 0.9, 0.0, 0.45))
        return scale(c, vignette(u, v, 0.4))
    return fn, 256, 1.8


def bg_dune():
    n = Noise(303)
    top, bottom = (253, 248, 240), (236, 223, 200)
    shade, light = (196, 160, 118), (255, 251, 244)

    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 1.0, v * 0.8 + u * 0.2))
        warp = n.fbm(u * 2.0, v * 2.0, 4)
        # Wind ripples: a slanted wave, bent by the warp, steeper on one side.
        phase = (v * 46.0 + u * 9.0 + warp * 14.0) % 1.0
        ripple = phase * 1.25 if phase < 0.8 else (1.0 - phase) * 5.0
        strength = 0.5 + 0.5 * n.fbm(u * 3.0 + 5.0, v * 3.0, 3)
        c = mix(c, shade, 0.09 * ripple * strength)
        c = mix(c, light, 0.05 * (1.0 - ripple) * strength)
        drift = n.fbm(u * 1.5 + 9.0, v * 1.5 + 2.0, 4)
        return mix(c, shade, 0.08 * smoothstep(0.45, 0.8, drift))
    return fn, 512, 2.2


def bg_iridescent():
    n = Noise(404)
    base = (250, 247, 255)
    pearl = [(0.0, hexrgb("#E9DDF7")), (0.25, hexrgb("#D4F1EE")), (0.5, hexrgb("#F9E1EE")),
             (0.75, hexrgb("#F6EFD9")), (1.0, hexrgb("#E9DDF7"))]

    def fn(u, v):
        wx = n.fbm(u * 1.8, v * 1.8, 4)
        wy = n.fbm(u * 1.8 + 7.0, v * 1.8 + 3.0, 4)
        f = n.fbm(u * 1.6 + wx * 2.2, v * 1.6 + wy * 2.2, 5)
        hue = (f * 2.2 + u * 0.35 - v * 0.2) % 1.0
        film = ramp(pearl, hue)
        sheen = smoothstep(0.35, 0.75, n.fbm(u * 2.4 + wy, v * 2.4 + wx, 4))
        c = mix(base, film, 0.55 + 0.35 * sheen)
        return screen(c, (255, 255, 255), 0.35 * glow(u, v, 0.3, 0.15, 0.6))
    return fn, 256, 1.2


def bg_jade():
    n = Noise(505)
    deep, stone = (5, 16, 13), (20, 50, 40)
    jade, gold = hexrgb("#2FA07A"), hexrgb("#C9A24E")

    def fn(u, v):
        mottle = n.fbm(u * 3.5, v * 3.5, 6)
        c = mix(deep, stone, smoothstep(0.25, 0.85, mottle))
        wx = n.fbm(u * 2.0 + 3.0, v * 2.0, 3)
        vein = n.ridged(u * 2.2 + wx * 0.8, v * 2.2 - wx * 0.5, 4)
        c = add(c, jade, 0.2 * smoothstep(0.7, 0.98, vein))
        # One thin gold thread wandering across the stone.
        s = math.sin((u * 1.6 - v * 2.4 + wx * 2.6) * math.pi)
        c = add(c, gold, 0.1 * (1.0 - abs(s)) ** 40 * smoothstep(0.3, 0.7, mottle))
        c = add(c, jade, 0.05 * glow(u, v, 0.75, 0.2, 0.5))
        return scale(c, vignette(u, v, 0.35))
    return fn, 384, 1.6


def bg_light():
    n = Noise(606)
    top, bottom = (251, 251, 253), (239, 240, 244)

    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 1.0, v))
        cloud = n.fbm(u * 2.5, v * 2.5, 5)
        c = scale(c, 0.985 + 0.03 * cloud)
        return screen(c, (255, 255, 255), 0.5 * glow(u, v, 0.2, 0.1, 0.5))
    return fn, 256, 1.4


def bg_marble():
    n = Noise(707)
    white, warm = (251, 250, 248), (238, 233, 226)
    grey, taupe = hexrgb("#6E7580"), hexrgb("#8A7D6C")

    def fn(u, v):
        cloud = n.fbm(u * 2.0, v * 2.0, 5)
        c = mix(white, warm, smoothstep(0.3, 0.9, cloud * 0.7 + v * 0.3))
        wx = n.fbm(u * 1.4, v * 1.4 + 4.0, 6)
        # Main veins: a slanted stripe pattern folded by turbulence, each
        # with a soft grey halo.
        s = 1.0 - abs(math.sin((u * 2.2 + v * 1.4 + wx * 2.4) * math.pi))
        c = mix(c, grey, 0.07 * s ** 3 + 0.2 * s ** 12 * (0.5 + 0.5 * cloud))
        # Fine warm threads crossing them.
        wy = n.fbm(u * 2.0 + 7.0, v * 2.0, 5)
        t = 1.0 - abs(math.sin((v * 3.2 - u * 1.3 + wy * 1.8) * math.pi * 1.5))
        c = mix(c, taupe, 0.14 * t ** 40)
        return c
    return fn, 512, 1.2


def bg_corva():
    n = Noise(808)
    top, bottom = (24, 15, 43), (9, 6, 19)
    plum, lilac = hexrgb("#9A6BA8"), hexrgb("#A898D8")

    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 1.0, v))
        wx = n.fbm(u * 2.0, v * 2.0, 4)
        wy = n.fbm(u * 2.0 + 5.0, v * 2.0 + 8.0, 4)
        neb = n.fbm(u * 2.4 + wx * 1.8, v * 2.4 + wy * 1.8, 6)
        band = glow(u, v, 0.62 + 0.2 * (v - 0.5), 0.45, 0.55)
        c = add(c, plum, 0.32 * smoothstep(0.35, 0.85, neb) * band)
        c = add(c, lilac, 0.15 * smoothstep(0.55, 0.9, neb) * band)
        return scale(c, vignette(u, v, 0.45))
    return fn, 256, 1.5


def corva_stars():
    """Faint stars, a few hundred, each a soft 3 x 3 dot."""
    rnd = random.Random(8080)
    stars = {}
    for _ in range(420):
        x = rnd.randrange(2, SIZE - 2)
        y = rnd.randrange(2, SIZE - 2)
        b = 18.0 + 70.0 * rnd.random() ** 3
        tint = (0.92, 0.9, 1.0) if rnd.random() < 0.7 else (1.0, 0.92, 0.98)
        for dy, w_row in ((-1, 0.25), (0, 1.0), (1, 0.25)):
            for dx, w_col in ((-1, 0.25), (0, 1.0), (1, 0.25)):
                w = w_row * w_col * (1.0 if dx == 0 or dy == 0 else 0.5)
                stars.setdefault(y + dy, []).append((x + dx, b * w, tint))

    def extras(ch, y, vals):
        for x, b, tint in stars.get(y, ()):
            vals[x] += b * tint[ch]
    return extras


def bg_pop(dark):
    n = Noise(909 if dark else 910)
    if dark:
        base_top, base_bottom = (17, 17, 26), (9, 9, 14)
        blobs = [(0.15, 0.2, 0.42, hexrgb("#7C6CFF"), 0.30),
                 (0.88, 0.3, 0.38, hexrgb("#FF6EC7"), 0.22),
                 (0.55, 0.95, 0.45, hexrgb("#3FC8E4"), 0.14),
                 (0.3, 0.75, 0.3, hexrgb("#FF6EC7"), 0.07)]
    else:
        base_top, base_bottom = (251, 251, 255), (243, 243, 251)
        blobs = [(0.12, 0.15, 0.45, hexrgb("#6040E0"), 0.13),
                 (0.9, 0.25, 0.4, hexrgb("#E040A0"), 0.11),
                 (0.6, 0.98, 0.5, hexrgb("#30B8D8"), 0.10),
                 (0.3, 0.7, 0.3, hexrgb("#E040A0"), 0.05)]

    def fn(u, v):
        c = mix(base_top, base_bottom, v)
        wx = (n.fbm(u * 1.5, v * 1.5, 3) - 0.5) * 0.25
        wy = (n.fbm(u * 1.5 + 6.0, v * 1.5 + 1.0, 3) - 0.5) * 0.25
        for bx, by, r, col, s in blobs:
            g = glow(u + wx, v + wy, bx, by, r)
            c = add(c, col, s * g) if dark else mix(c, col, s * g)
        if dark:
            c = scale(c, vignette(u, v, 0.3))
        return c
    return fn, 128, 1.5 if dark else 1.2


# --- gradients -------------------------------------------------------------------
# Smooth versions of the backgrounds: the same light, no texture.


def gradient(top, bottom, accents, dark):
    def fn(u, v):
        c = mix(top, bottom, smoothstep(0.0, 1.0, v * 0.85 + u * 0.15))
        for cx, cy, r, col, s in accents:
            g = glow(u, v, cx, cy, r)
            c = add(c, col, s * g) if dark else mix(c, col, s * g)
        if dark:
            c = scale(c, vignette(u, v, 0.3))
        return c
    return fn, 64, 0.0


GRADIENTS = {
    "dark_gradient.png": ((30, 30, 36), (8, 8, 11), [(0.2, 0.0, 0.7, (70, 76, 92), 0.25)], True),
    "light_gradient.png": ((253, 253, 254), (234, 235, 239), [(0.2, 0.0, 0.7, (255, 255, 255), 0.6)], False),
    "gradient_dark_bg.png": ((26, 28, 34), (10, 11, 15),
                             [(0.15, 0.05, 0.6, hexrgb("#9AAFC8"), 0.08),
                              (0.9, 0.95, 0.5, hexrgb("#7DABA3"), 0.05)], True),
    "gradient_qrvx_bg.png": ((32, 14, 11), (10, 5, 4),
                             [(0.5, 1.1, 0.6, hexrgb("#D32F2F"), 0.2),
                              (0.85, 0.0, 0.45, hexrgb("#FF6D00"), 0.05)], True),
    "gradient_dune_bg.png": ((253, 248, 240), (238, 224, 200),
                             [(0.85, 0.1, 0.5, (255, 253, 247), 0.6),
                              (0.1, 0.95, 0.5, hexrgb("#B07840"), 0.12)], False),
    "gradient_iridescent_bg.png": ((252, 248, 255), (238, 231, 251),
                                   [(0.1, 0.1, 0.5, hexrgb("#D4F1EE"), 0.6),
                                    (0.9, 0.4, 0.5, hexrgb("#F9E1EE"), 0.6),
                                    (0.4, 0.95, 0.5, hexrgb("#E9DDF7"), 0.7)], False),
    "gradient_light_bg.png": ((251, 251, 253), (239, 240, 244),
                              [(0.2, 0.05, 0.6, (255, 255, 255), 0.6),
                               (0.9, 0.95, 0.5, hexrgb("#5A6A7A"), 0.04)], False),
    "gradient_marble_bg.png": ((251, 250, 248), (237, 232, 225),
                               [(0.8, 0.15, 0.5, (255, 255, 255), 0.5),
                                (0.15, 0.9, 0.5, hexrgb("#8A7D6C"), 0.08)], False),
    "gradient_corva_bg.png": ((24, 15, 43), (9, 6, 19),
                              [(0.7, 0.35, 0.5, hexrgb("#9A6BA8"), 0.12),
                               (0.25, 0.8, 0.4, hexrgb("#A898D8"), 0.06)], True),
    "gradient_pop-dark_bg.png": ((17, 17, 26), (9, 9, 14),
                                 [(0.15, 0.2, 0.42, hexrgb("#7C6CFF"), 0.26),
                                  (0.88, 0.3, 0.38, hexrgb("#FF6EC7"), 0.18),
                                  (0.55, 0.95, 0.45, hexrgb("#3FC8E4"), 0.1)], True),
    "gradient_pop-light_bg.png": ((251, 251, 255), (243, 243, 251),
                                  [(0.12, 0.15, 0.45, hexrgb("#6040E0"), 0.11),
                                   (0.9, 0.25, 0.4, hexrgb("#E040A0"), 0.09),
                                   (0.6, 0.98, 0.5, hexrgb("#30B8D8"), 0.08)], False),
}

TEXTURES = {
    "dark_bg.png": bg_dark,
    "qrvx_bg.png": bg_qrvx,
    "dune_bg.png": bg_dune,
    "iridescent_bg.png": bg_iridescent,
    "jade_bg.png": bg_jade,
    "light_bg.png": bg_light,
    "marble_bg.png": bg_marble,
    "corva_bg.png": bg_corva,
    "pop-dark_bg.png": lambda: bg_pop(True),
    "pop-light_bg.png": lambda: bg_pop(False),
}


# --- logo ------------------------------------------------------------------------
# A crescent moon with a four-pointed star in its hollow, in a 128 x 128 box.
# The SVG and the PNG logos share this geometry.

LOGO_RED = "#d82652"
OUTER = (58.0, 68.0, 48.0)   # circle the crescent is cut from: cx, cy, r
INNER = (78.0, 52.0, 40.0)   # circle cut away
STARS = [(80.0, 50.0, 19.0, 4.6), (111.0, 18.0, 8.0, 2.0)]  # cx, cy, outer, inner radius


def star_points(cx, cy, ro, ri):
    pts = []
    for k in range(8):
        a = -math.pi / 2 + k * math.pi / 4
        r = ro if k % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def in_circle(x, y, c):
    dx = x - c[0]
    dy = y - c[1]
    return dx * dx + dy * dy <= c[2] * c[2]


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def in_crescent(x, y):
    return in_circle(x, y, OUTER) and not in_circle(x, y, INNER)


STAR_POLYS = [star_points(*s) for s in STARS]


def in_stars(x, y):
    return any(in_polygon(x, y, p) for p in STAR_POLYS)


def circle_intersections(c1, c2):
    x1, y1, r1 = c1
    x2, y2, r2 = c2
    dx, dy = x2 - x1, y2 - y1
    d = math.hypot(dx, dy)
    a = (r1 * r1 - r2 * r2 + d * d) / (2 * d)
    h = math.sqrt(r1 * r1 - a * a)
    mx, my = x1 + a * dx / d, y1 + a * dy / d
    return (mx + h * dy / d, my - h * dx / d), (mx - h * dy / d, my + h * dx / d)


def arc_sweep(center, start, end, through):
    """SVG sweep flag of the arc around center from start to end via through."""
    def ang(p):
        return math.atan2(p[1] - center[1], p[0] - center[0])
    a0, a1, at = ang(start), ang(end), ang(through)
    # Sweep flag 1 walks angles upwards (clockwise on screen, y pointing down).
    span = (a1 - a0) % (2 * math.pi)
    return 1 if (at - a0) % (2 * math.pi) < span else 0


def logo_svg():
    p, q = circle_intersections(OUTER, INNER)
    ox, oy, orad = OUTER
    ix, iy, irad = INNER
    # Outer edge: the long way round the outer circle, away from the cut.
    d = math.hypot(ix - ox, iy - oy)
    far = (ox - (ix - ox) / d * orad, oy - (iy - oy) / d * orad)
    near = (ix - (ix - ox) / d * irad, iy - (iy - oy) / d * irad)
    s1 = arc_sweep(OUTER[:2], p, q, far)
    s2 = arc_sweep(INNER[:2], q, p, near)

    def f(v):
        return ("%.2f" % v).rstrip("0").rstrip(".")
    crescent = "M%s %sA%s %s 0 1 %d %s %sA%s %s 0 1 %d %s %sZ" % (
        f(p[0]), f(p[1]), f(orad), f(orad), s1, f(q[0]), f(q[1]),
        f(irad), f(irad), s2, f(p[0]), f(p[1]))
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128" width="128" height="128">',
        '  <path fill="%s" d="%s"/>' % (LOGO_RED, crescent),
    ]
    for poly in STAR_POLYS:
        pts = " ".join("%s,%s" % (f(x), f(y)) for x, y in poly)
        lines.append('  <polygon fill="#ffffff" points="%s"/>' % pts)
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("ascii")


def raster(width, height, layers, ss=4):
    """Anti-aliased RGBA rows: layers are (inside(x, y), colour(x, y)) painted
    in order over a transparent canvas, ss x ss samples per pixel."""
    rows = []
    offs = [(k + 0.5) / ss for k in range(ss)]
    n = float(ss * ss)
    for y in range(height):
        buf = bytearray(width * 4)
        for x in range(width):
            r = g = b = a = 0.0  # premultiplied
            for inside, colour in layers:
                hits = 0
                for oy in offs:
                    for ox in offs:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    cov = hits / n
                    cr, cg, cb = colour(x + 0.5, y + 0.5)
                    r = cr * cov + r * (1 - cov)
                    g = cg * cov + g * (1 - cov)
                    b = cb * cov + b * (1 - cov)
                    a = cov + a * (1 - cov)
            if a > 0:
                buf[x * 4:x * 4 + 4] = bytes((min(255, int(r / a + 0.5)), min(255, int(g / a + 0.5)),
                                              min(255, int(b / a + 0.5)), min(255, int(a * 255 + 0.5))))
        rows.append(bytes(buf))
    return rows


def solid(rgb):
    return lambda x, y: rgb


def scaled(inside, k, cx=64.0, cy=64.0):
    return lambda x, y: inside(cx + (x - cx) / k, cy + (y - cy) / k)


def logo_png(variant):
    red = hexrgb(LOGO_RED)
    if variant == "icon":
        # The window icon sits on a dark tile so it reads on any panel.
        def tile(x, y):
            dx = max(abs(x - 64.0) - 40.0, 0.0)
            dy = max(abs(y - 64.0) - 40.0, 0.0)
            return dx * dx + dy * dy <= 22.0 * 22.0

        def tile_colour(x, y):
            return mix((46, 18, 30), (16, 7, 12), y / 128.0)
        layers = [(tile, tile_colour),
                  (scaled(in_crescent, 0.8), solid(red)),
                  (scaled(in_stars, 0.8), solid((255, 255, 255)))]
    else:
        light = (255, 255, 255) if variant == "dark" else (44, 34, 48)
        layers = [(in_crescent, solid(red)), (in_stars, solid(light))]
    return png_bytes(128, 128, raster(128, 128, layers))


def coin_png():
    """The coin: a pointy-top hexagon carrying a white Q-shaped mark."""
    w, h = 110, 128
    cx, cy, rad = 55.0, 64.0, 63.5
    hexagon = [(cx + rad * math.cos(-math.pi / 2 + k * math.pi / 3),
                cy + rad * math.sin(-math.pi / 2 + k * math.pi / 3)) for k in range(6)]
    inner = [(cx + (x - cx) * 0.86, cy + (y - cy) * 0.86) for x, y in hexagon]
    top, bottom = hexrgb("#E8416A"), hexrgb("#A3173C")

    def body(x, y):
        return mix(top, bottom, y / 128.0)

    def rim(x, y):
        return in_polygon(x, y, hexagon) and not in_polygon(x, y, inner)

    def ring(x, y):
        d = math.hypot(x - cx, y - (cy - 3.0))
        return 17.0 <= d <= 27.0

    def tail(x, y):
        # A short bar leaning down to the right, crossing the ring.
        ux, uy = 0.7071, 0.7071
        px, py = x - (cx + 14.0), y - (cy + 12.0)
        along = px * ux + py * uy
        across = -px * uy + py * ux
        return -9.0 <= along <= 12.0 and abs(across) <= 4.6

    layers = [(lambda x, y: in_polygon(x, y, hexagon), body),
              (rim, solid((241, 88, 122))),
              (lambda x, y: ring(x, y) or tail(x, y), solid((255, 255, 255)))]
    return png_bytes(w, h, raster(w, h, layers))


LOGOS = {
    "logo_Corvalune.png": lambda: logo_png("icon"),
    "logo_Corvalune_dark.png": lambda: logo_png("dark"),
    "logo_Corvalune_light.png": lambda: logo_png("light"),
    "logo_quorvex_128.png": coin_png,
}

SVG_NAME = "logo_Corvalune.svg"


# --- driver ------------------------------------------------------------------------


def make(name):
    if name in TEXTURES:
        fn, grid, grain = TEXTURES[name]()
        extras = corva_stars() if name == "corva_bg.png" else None
        seed = sum(name.encode())
        return png_bytes(SIZE, SIZE, render(fn, grid, grain, seed, extras))
    if name in GRADIENTS:
        fn, grid, grain = gradient(*GRADIENTS[name])
        return png_bytes(SIZE, SIZE, render(fn, grid, grain, 1))
    if name in LOGOS:
        return LOGOS[name]()
    if name == SVG_NAME:
        return logo_svg()
    raise KeyError(name)


def all_names():
    return list(TEXTURES) + list(GRADIENTS) + list(LOGOS) + [SVG_NAME]


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", help="folder to write into")
    ap.add_argument("--list", action="store_true", help="print the file names and stop")
    ap.add_argument("--check", action="store_true", help="compare with the files in --out, write nothing")
    ap.add_argument("names", nargs="*", help="files to write (default: all)")
    args = ap.parse_args(argv)
    if args.list:
        print("\n".join(all_names()))
        return 0
    if not args.out:
        ap.error("--out is required")
    names = args.names or all_names()
    unknown = [n for n in names if n not in all_names()]
    if unknown:
        ap.error("unknown image: " + ", ".join(unknown))
    if args.check:
        stale = []
        for name in names:
            path = os.path.join(args.out, name)
            try:
                with open(path, "rb") as f:
                    current = f.read() == make(name)
            except OSError:
                current = False
            if not current:
                stale.append(path)
        for path in stale:
            print("stale: " + path, file=sys.stderr)
        return 1 if stale else 0
    os.makedirs(args.out, exist_ok=True)
    for name in names:
        write(os.path.join(args.out, name), make(name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
