#!/usr/bin/env python3
"""Writes the pictures of the particle part (uncompressed 24-bit TGA, bottom
row first):
  spark.tga  64 x 64   a soft white dot for the fountain's sprites
  flame.tga  64 x 64   flame heights for the fire flower (red channel), smooth
                       and periodic in both directions so scrolling wraps
  fire.tga   64 x 4    the flower's colours from the centre (left) to the rim
  rays.tga   128 x 128 a glow with twelve rays for the light balls
"""
import math
import struct


def write(name, width, height, pixel):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    data = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = (max(0, min(255, int(round(c * 255)))) for c in pixel(x, y))
            data += bytes((b, g, r))
    with open(name, "wb") as f:
        f.write(header + data)


def spark(x, y):
    d = math.hypot((x + 0.5) / 32 - 1, (y + 0.5) / 32 - 1)
    a = max(0.0, 1 - d) ** 2.2
    return a, a, a


def flame(x, y):
    u, v = x / 64, y / 64
    h = (0.62 + 0.2 * math.sin(2 * math.pi * (3 * u + v))
         + 0.14 * math.sin(2 * math.pi * (7 * u - 2 * v) + 1.3)
         + 0.08 * math.sin(2 * math.pi * (11 * u + 3 * v) + 0.4))
    h = max(0.25, min(1.0, h))
    return h, h, h


def fire(x, y):
    u = x / 63 / 0.9  # the rim samples u = 0.9
    stops = [(0.0, (1, 1, 0.9)), (0.25, (1, 0.9, 0.35)), (0.55, (1, 0.45, 0.05)),
             (0.85, (0.6, 0.05, 0.02)), (1.0, (0.08, 0, 0))]
    for (u0, c0), (u1, c1) in zip(stops, stops[1:]):
        if u <= u1:
            k = (u - u0) / (u1 - u0)
            return tuple(a + (b - a) * k for a, b in zip(c0, c1))
    return stops[-1][1]


def rays(x, y):
    dx, dy = (x + 0.5) / 64 - 1, (y + 0.5) / 64 - 1
    d = math.hypot(dx, dy) / 0.9
    phi = math.atan2(dy, dx)
    ray = (0.5 + 0.5 * math.cos(12 * phi)) ** 6 * max(0.0, 1 - d) ** 1.5
    glow = max(0.0, 1 - d) ** 2
    a = min(1.0, 0.8 * glow + 0.7 * ray)
    return 0.75 * a, 0.85 * a, a


if __name__ == "__main__":
    write("spark.tga", 64, 64, spark)
    write("flame.tga", 64, 64, flame)
    write("fire.tga", 64, 4, fire)
    write("rays.tga", 128, 128, rays)
