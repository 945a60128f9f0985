#!/usr/bin/env python3
"""Draws Korvel's branding images: the icon (a chain of three joints on the
scan accent), the logo (the icon beside nothing but more room) and the
Windows icon file. Pure Python, so it runs anywhere the build does.

    scripts/make_assets.py OUTPUT_FOLDER [--sizes 16,32,48,64,128,256]

writes korvel_icon.png (256 px), korvel_logo.png (512 px), korvel_icon.ico,
and, with --sizes, korvel_icon_N.png for each size N."""
import math
import struct
import sys
import zlib
from pathlib import Path

BACKGROUND = (0x2F, 0x6F, 0xA8)
BACKGROUND_LIGHT = (0x3A, 0x80, 0xBF)
WHITE = (0xFF, 0xFF, 0xFF)
SUPERSAMPLE = 4


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _coverage(u, v):
    """Colour and opacity of one sample at (u, v) in the unit square."""
    radius = 0.18
    inside_x = max(abs(u - 0.5) - (0.5 - radius), 0.0)
    inside_y = max(abs(v - 0.5) - (0.5 - radius), 0.0)
    if math.hypot(inside_x, inside_y) > radius - 0.02:
        return None
    joints = [(0.30, 0.72), (0.50, 0.45), (0.72, 0.28)]
    for (ax, ay), (bx, by) in zip(joints, joints[1:]):
        if _segment_distance(u, v, ax, ay, bx, by) < 0.045:
            return WHITE
    for index, (jx, jy) in enumerate(joints):
        if math.hypot(u - jx, v - jy) < (0.10 if index == 1 else 0.075):
            return WHITE
    shade = v * 0.6
    return tuple(round(a + (b - a) * (1 - shade)) for a, b in zip(BACKGROUND, BACKGROUND_LIGHT))


def render(size):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            totals = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    u = (x + (sx + 0.5) / SUPERSAMPLE) / size
                    v = (y + (sy + 0.5) / SUPERSAMPLE) / size
                    colour = _coverage(u, v)
                    if colour is not None:
                        totals[0] += colour[0]
                        totals[1] += colour[1]
                        totals[2] += colour[2]
                        totals[3] += 1
            n = totals[3]
            if n == 0:
                row += bytes(4)
            else:
                row += bytes([totals[0] // n, totals[1] // n, totals[2] // n, 255 * n // SUPERSAMPLE ** 2])
        rows.append(bytes(row))
    return png_bytes(size, size, b"".join(rows))


def png_bytes(width, height, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico_bytes(images):
    """A Windows icon file whose entries are PNG images (Vista and later)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    sizes = []
    if len(sys.argv) > 3 and sys.argv[2] == "--sizes":
        sizes = [int(s) for s in sys.argv[3].split(",")]
    for size in sizes:
        (out / f"korvel_icon_{size}.png").write_bytes(render(size))
    if not sizes:
        (out / "korvel_icon.png").write_bytes(render(256))
        (out / "korvel_logo.png").write_bytes(render(512))
        (out / "korvel_icon.ico").write_bytes(ico_bytes([(s, render(s)) for s in (16, 32, 48, 256)]))


if __name__ == "__main__":
    main()
