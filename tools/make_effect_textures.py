#!/usr/bin/env python3
"""Writes the particle textures of the car effects into data/effects/:
SoftPuff.png, a white puff whose alpha falls off towards its rim (tyre smoke
and dust), ExhaustPuff.png, a rounder and denser puff (exhaust smoke, thin
and small, would vanish in the wispy one), and SparkDot.png, a small bright
dot (sparks). The particles' own colours tint them.
Run from anywhere: python3 tools/make_effect_textures.py"""
import math
import os
import random
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "effects")


def png(path, size, alpha):
    rows = b""
    for y in range(size):
        row = b"\x00"
        for x in range(size):
            row += bytes((255, 255, 255, max(0, min(255, int(round(alpha(x, y) * 255))))))
        rows += row
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
    print(path)


def main():
    size = 64
    rng = random.Random(7)
    # A few soft lobes make the puff less of a perfect disc.
    lobes = [(rng.uniform(-0.25, 0.25), rng.uniform(-0.25, 0.25), rng.uniform(0.35, 0.55)) for _ in range(5)]

    def puff(x, y):
        u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
        a = 0.0
        for cx, cy, r in lobes:
            d = math.hypot(u - cx, v - cy) / r
            a = max(a, max(0.0, 1 - d * d))
        return a * max(0.0, 1 - math.hypot(u, v)) ** 0.5

    # Full in the middle, gone at the rim; a slow ripple around it keeps the
    # edge from reading as a perfect disc.
    ripple = [(rng.uniform(0, 2 * math.pi), k) for k in (3, 5)]

    def exhaust(x, y):
        u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
        angle = math.atan2(v, u)
        rim = 1 + sum(0.06 * math.sin(k * angle + phase) for phase, k in ripple)
        d = math.hypot(u, v) / rim
        t = max(0.0, 1 - d)
        return t * t * (3 - 2 * t)

    def dot(x, y):
        u, v = (x + 0.5) / 16 * 2 - 1, (y + 0.5) / 16 * 2 - 1
        d = math.hypot(u, v)
        return max(0.0, 1 - d) ** 1.5

    png(os.path.join(OUT, "SoftPuff.png"), size, puff)
    png(os.path.join(OUT, "ExhaustPuff.png"), size, exhaust)
    png(os.path.join(OUT, "SparkDot.png"), 16, dot)


if __name__ == "__main__":
    main()
