#!/usr/bin/env python3
"""Draws the program's icon, packaging/zeltor.png: the launcher's play mark in
its accent green on its dark blue, in a rounded square with a green edge.
Run by hand when the look changes; the PNG is kept in the repository.

Usage: make_icon.py OUT.png [SIZE]
"""
import struct
import sys
import zlib

GREEN = (0, 230, 118)
BACKGROUND = (10, 15, 27)


def coverage(size, x, y, samples=4):
    """Per-sample inside tests: (in rounded square, in edge band, in triangle)."""
    s = size
    radius, edge = 0.2 * s, 0.045 * s
    h = 0.25 * s
    cx, cy = 0.5 * s + 0.06 * s, 0.5 * s
    # The play triangle of the launcher's button, pointing right.
    a, b, c = (cx - 0.7 * h * 1.3, cy - h * 1.3), (cx - 0.7 * h * 1.3, cy + h * 1.3), (cx + h * 1.3, cy)
    inside = band = tri = 0
    for i in range(samples):
        for j in range(samples):
            px, py = x + (i + 0.5) / samples, y + (j + 0.5) / samples
            # Distance outside the rounded square, negative inside.
            qx = max(abs(px - s / 2) - (s / 2 - radius), 0.0)
            qy = max(abs(py - s / 2) - (s / 2 - radius), 0.0)
            inner = min(max(abs(px - s / 2) - (s / 2 - radius), abs(py - s / 2) - (s / 2 - radius)), 0.0)
            d = (qx * qx + qy * qy) ** 0.5 + inner - radius
            if d <= 0:
                inside += 1
                if d > -edge:
                    band += 1

            def side(p, q):
                return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])

            if side(a, b) <= 0 and side(b, c) <= 0 and side(c, a) <= 0:
                tri += 1
    n = samples * samples
    return inside / n, band / n, tri / n


def main():
    out = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            inside, band, tri = coverage(size, x, y)
            green = min(band + tri, 1.0)
            colour = [BACKGROUND[k] * (1 - green / max(inside, 1e-9)) + GREEN[k] * green / max(inside, 1e-9)
                      if inside else 0 for k in range(3)]
            row += bytes(int(round(v)) for v in colour) + bytes([int(round(255 * inside))])
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
