#!/usr/bin/env python3
"""Reads an X window dump (xwd, 24/32-bit TrueColor), writes it as PNG and
checks colours the launcher's theme fixes and that its texts are drawn in its
own fonts. Exit status 0 when they are there.

Usage: screenshot_check.py DUMP.xwd OUT.png
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, depth, width, height = fields[0], fields[1], fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if version != 7 or bits_per_pixel != 32 or depth < 24:
        raise SystemExit(f"unsupported dump: version {version}, {bits_per_pixel} bpp, depth {depth}")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    shifts = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        pixels = struct.unpack(f"{order}{width}I", line)
        rows.append([tuple((p & m) >> s for m, s in shifts) for p in pixels])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def tallest_text_run(width, height, rows):
    best = run = 0
    for y in range(height // 8):
        if any(r >= 200 and g >= 200 and b >= 200 for (r, g, b) in rows[y][width * 3 // 10:]):
            run += 1
            best = max(best, run)
        else:
            run = 0
    return best


def main():
    width, height, rows = read_xwd(sys.argv[1])
    write_png(sys.argv[2], width, height, rows)
    counts = {}
    for row in rows:
        for px in row:
            counts[px] = counts.get(px, 0) + 1
    checks = {
        # The accent green of the tab underline and the preset card's border;
        # Wine's OpenGL may round a channel by one.
        "accent green (0, 230, 118)": sum(n for (r, g, b), n in counts.items()
                                          if r <= 2 and abs(g - 230) <= 2 and abs(b - 118) <= 2) >= 400,
        # The frame's clear colour and window background cover most of the screen.
        "dark background": sum(n for (r, g, b), n in counts.items() if r < 20 and g < 25 and b < 45)
        >= width * height // 3,
        # The banner's gradient starts at (10, 20, 38) in its upper left corner.
        "banner gradient corner": any(
            abs(r - 10) <= 3 and abs(g - 20) <= 3 and abs(b - 38) <= 3 for (r, g, b) in
            (rows[y][x] for y in range(8, 14) for x in range(8, 14))),
        # The title in the launcher's own bold font, 32 pixels high or more,
        # rather than Dear ImGui's 13-pixel default: the tallest run of rows
        # holding light text at the top of the right panel.
        "texts in the launcher's fonts": tallest_text_run(width, height, rows) >= 15,
    }
    for name, ok in checks.items():
        print(f"{'ok' if ok else 'MISSING'}: {name}")
    return 0 if all(checks.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
