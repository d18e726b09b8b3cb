#!/usr/bin/env python3
"""Draws the title screen's built-in picture: a kestrel hovering over hills
at dusk, 480 by 300 pixels. Writes the PNG file and prints it as the C++ byte
array that src/app/SplashImageSet.cpp holds (kBuiltInPicture)."""
import math
import struct
import sys
import zlib

W, H = 480, 300


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def picture():
    top, horizon = (24, 28, 72), (236, 136, 74)
    px = [[mix(top, horizon, (y / (H * 0.72)) ** 1.4 if y < H * 0.72 else 1.0) for _ in range(W)] for y in range(H)]
    # The sun, low on the horizon.
    for y in range(H):
        for x in range(W):
            if (x - 330) ** 2 + (y - 205) ** 2 < 38 ** 2:
                px[y][x] = (252, 214, 120)
    # Two ranges of hills, the nearer darker.
    for y in range(H):
        for x in range(W):
            far = 200 + 18 * math.sin(x / 47.0) + 9 * math.sin(x / 13.0 + 1.0)
            near = 238 + 22 * math.sin(x / 71.0 + 2.0) + 6 * math.sin(x / 19.0)
            if y > near:
                px[y][x] = (34, 30, 52)
            elif y > far:
                px[y][x] = (78, 58, 92)
    # The kestrel: body, spread wings and a fanned tail, hovering.
    bird = [(200, 58), (208, 64), (212, 76), (250, 70), (294, 64), (256, 82), (214, 92), (208, 100), (222, 132),
            (200, 137), (178, 132), (192, 100), (186, 92), (144, 82), (106, 64), (150, 70), (188, 76), (192, 64)]
    for y in range(40, 150):
        for x in range(80, 310):
            if inside(bird, x + 0.5, y + 0.5):
                px[y][x] = (30, 20, 24)
    return px


def png(px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    data = png(picture())
    if len(sys.argv) > 1:
        open(sys.argv[1], "wb").write(data)
    for i in range(0, len(data), 16):
        print("    " + " ".join("0x%02X," % b for b in data[i:i + 16]))


if __name__ == "__main__":
    main()
