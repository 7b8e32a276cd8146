#!/usr/bin/env python3
"""Makes the pictures of the extra packs' demo part: writes each as PPM and
converts it with ImageMagick's `convert`. Run from this folder; the results
are committed and this script is not packed."""
import math
import subprocess

N = 256


def save(name, pixel):
    rows = bytearray()
    for j in range(N):
        for i in range(N):
            rows += bytes(max(0, min(255, int(c * 255))) for c in pixel(i / (N - 1), j / (N - 1)))
    ppm = f"/tmp/{name}.ppm"
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (N, N) + rows)
    subprocess.run(["convert", ppm, "-quality", "92", name], check=True)


def chrome(u, v):
    # Deep blue sky above, gold ground below, a bright window highlight and a dark rim.
    x, y = u * 2 - 1, v * 2 - 1
    d = math.hypot(x, y)
    sky = (0.15 + 0.35 * (1 - v), 0.4 + 0.45 * (1 - v), 1.0)
    ground = (1.0 * v, 0.62 * v, 0.18 * v)
    t = 1 / (1 + math.exp((y - 0.1) * 12))
    c = [s * t + g * (1 - t) for s, g in zip(sky, ground)]
    spot = math.exp(-((x + 0.35) ** 2 + (y + 0.4) ** 2) * 18)
    band = 0.25 * math.exp(-((y - 0.12) * 30) ** 2)
    rim = 1 - 0.7 * max(0.0, d - 0.8) / 0.2 if d < 1 else 0.3
    return [(ci + spot + band) * rim for ci in c]


def metamap(u, v):
    # Smooth hills and valleys; only the red channel counts.
    i, j = u * N, v * N
    f = 0.5 + 0.22 * math.sin(i / 11) * math.cos(j / 14) + 0.2 * math.sin((i + j) / 19) + 0.08 * math.cos((i - j) / 7)
    return (f, f, f)


def skin(u, v):
    # Warm cells with cool seams.
    s = abs(math.sin(u * math.pi * 8) * math.sin(v * math.pi * 8)) ** 0.5
    return (1.0 * s + 0.1, 0.35 + 0.45 * s * v, 0.15 + 0.5 * (1 - s))


def glow(u, v):
    # A soft ring of light, black outside, for additive rectangles.
    d = math.hypot(u * 2 - 1, v * 2 - 1)
    e = math.exp(-((d - 0.62) * 9) ** 2) + 0.35 * math.exp(-(d * 3) ** 2)
    return (e * 0.5, e * 0.8, e * 1.0)


save("chrome.jpg", chrome)
save("metamap.jpg", metamap)
save("skin.jpg", skin)
save("glow.jpg", glow)
