#!/usr/bin/env python3
"""Draws the program's icon, packaging/zeltor.png: the two green stripes the
launcher draws in its right panel's corner, in their colours, on the window's
dark blue in a rounded square. Run by hand when the look changes; the PNG is
kept in the repository.

Usage: make_icon.py OUT.png [SIZE]
"""
import struct
import sys
import zlib

BACKGROUND = (10, 15, 27)  # ImGuiCol_WindowBg
# The stripes as the right panel draws them (x from its anchor, y down, in
# unscaled pixels), each with its colour; both at alpha 0xf0.
STRIPES = [
    (((24, 0), (48, 0), (12, 60), (-12, 60)), (0, 230, 118)),
    (((60, 0), (84, 0), (48, 60), (24, 60)), (0, 200, 83)),
]
ALPHA = 0xF0 / 255


def inside_quad(quad, x, y):
    sign = 0
    for i in range(4):
        (ax, ay), (bx, by) = quad[i], quad[(i + 1) % 4]
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if cross != 0:
            if sign == 0:
                sign = 1 if cross > 0 else -1
            elif (cross > 0) != (sign > 0):
                return False
    return True


def main():
    out = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    samples = 4
    radius = 0.2 * size
    # The mark spans 96 x 60; fit it into three quarters of the width, centred.
    scale = 0.75 * size / 96
    ox, oy = (size - 96 * scale) / 2 + 12 * scale, (size - 60 * scale) / 2
    quads = [([(ox + px * scale, oy + py * scale) for px, py in quad], colour) for quad, colour in STRIPES]

    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            rgb = [0.0, 0.0, 0.0]
            covered = 0
            for i in range(samples):
                for j in range(samples):
                    px, py = x + (i + 0.5) / samples, y + (j + 0.5) / samples
                    qx = max(abs(px - size / 2) - (size / 2 - radius), 0.0)
                    qy = max(abs(py - size / 2) - (size / 2 - radius), 0.0)
                    if qx * qx + qy * qy > radius * radius:
                        continue
                    covered += 1
                    colour = BACKGROUND
                    for quad, stripe in quads:
                        if inside_quad(quad, px, py):
                            colour = tuple(b + (s - b) * ALPHA for b, s in zip(BACKGROUND, stripe))
                    for k in range(3):
                        rgb[k] += colour[k]
            if covered:
                row += bytes(int(round(v / covered)) for v in rgb)
            else:
                row += b"\x00\x00\x00"
            row.append(int(round(255 * covered / (samples * samples))))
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
