#!/usr/bin/env python3
"""Draws the project's own images.

    make_images.py icon OUT.ico          the program icon (16x16 and 32x32, 32-bit)
    make_images.py test-images DIR       small PNG fixtures for the render tests

The icon is an open book in white on a blue rounded square.
"""
import os
import struct
import sys
import zlib


def _inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def _icon_pixels(size):
    """Rows of (b, g, r, a), top row first."""
    rows = []
    radius = max(2, size // 5)
    for y in range(size):
        row = []
        for x in range(size):
            if not _inside_rounded(x, y, size, radius):
                row.append((0, 0, 0, 0))
                continue
            # Background: a vertical blue gradient.
            t = y / (size - 1)
            bg = (int(0xd1 - 0x30 * t), int(0x85 - 0x20 * t), int(0x26), 255)
            # The book: two pages meeting at the spine, slightly lower in the middle.
            u = x / (size - 1)
            v = y / (size - 1)
            sag = 0.06 * (1 - abs(u - 0.5) * 2)
            in_pages = 0.18 <= u <= 0.82 and 0.28 + sag <= v <= 0.74 + sag
            spine = abs(u - 0.5) < 0.5 / size + 0.01
            if in_pages and not spine:
                row.append((0xff, 0xff, 0xff, 255))
            else:
                row.append(bg)
        rows.append(row)
    return rows


def _icon_image(size):
    rows = _icon_pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)


def write_icon(path):
    sizes = [16, 32]
    images = [_icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


def write_png(path, width, height, pixel):
    """Writes an RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)


def write_test_images(folder):
    os.makedirs(folder, exist_ok=True)
    # 10 x 10: a 2-pixel red frame around a blue centre.
    write_png(os.path.join(folder, "frame.png"), 10, 10,
              lambda x, y: RED if x < 2 or y < 2 or x > 7 or y > 7 else BLUE)
    # 15 x 90: six 15 x 15 cells; the last (at y 75) is green, the others blue.
    write_png(os.path.join(folder, "cells.png"), 15, 90, lambda x, y: GREEN if y >= 75 else BLUE)
    # 4 x 4 half-transparent red, and one pure magenta pixel for colour keys.
    write_png(os.path.join(folder, "alpha.png"), 4, 4,
              lambda x, y: (255, 0, 255, 255) if (x, y) == (3, 3) else (255, 0, 0, 128))
    # 20 x 20 opaque green with the top-left 3 x 3 and bottom-right 2 x 2 fully transparent.
    write_png(os.path.join(folder, "corners.png"), 20, 20,
              lambda x, y: (0, 0, 0, 0) if (x < 3 and y < 3) or (x >= 18 and y >= 18) else GREEN)
    # 8 x 8 shape: white everywhere but a black left half (the mask colour).
    write_png(os.path.join(folder, "shape.png"), 8, 8, lambda x, y: (0, 0, 0, 255) if x < 4 else (255, 255, 255, 255))
    write_png(os.path.join(folder, "solid8.png"), 8, 8, lambda x, y: GREEN)


def main(argv):
    if len(argv) == 3 and argv[1] == "icon":
        write_icon(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "test-images":
        write_test_images(argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
