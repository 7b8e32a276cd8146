#!/usr/bin/env python3
"""Writes tunnel.tga: the 256 x 256 texture of the grid part, a pattern of
glowing tiles whose hue runs along v. Every term is periodic in u and v, so
the texture tiles without seams when a grid wraps around it."""
import math
import struct

SIZE = 256
TILES = 4


def pixel(x, y):
    u, v = x / SIZE, y / SIZE
    # Distance to the nearest tile edge, 0 on the edge and 0.5 in the middle.
    du = abs((u * TILES) % 1.0 - 0.5)
    dv = abs((v * TILES) % 1.0 - 0.5)
    edge = 0.5 - max(du, dv)
    glow = math.exp(-edge * 28.0)
    core = max(0.0, 1.0 - math.hypot(du, dv) * 2.2) ** 1.5
    hue = 2 * math.pi * (v + 0.25 * math.sin(2 * math.pi * u))
    base = [0.5 + 0.5 * math.cos(hue + k * 2 * math.pi / 3) for k in range(3)]
    out = []
    for k, c in enumerate(base):
        warm = (1.0, 0.85, 0.6)[k]
        value = 0.12 * c + 0.75 * c * core + 0.9 * glow * warm
        out.append(max(0, min(255, int(round(value * 255)))))
    return out


def main():
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 24, 0)
    rows = bytearray()
    for y in range(SIZE):  # bottom row first
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            rows += bytes((b, g, r))
    with open("tunnel.tga", "wb") as f:
        f.write(header + rows)


if __name__ == "__main__":
    main()
