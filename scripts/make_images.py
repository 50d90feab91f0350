#!/usr/bin/env python3
"""Draws the project's own images.

    make_images.py icon OUT.ico          the program icon (16x16 and 32x32, 32-bit)
    make_images.py skin-images DIR       the main window's PNG images (NNN.png by resource id)
    make_images.py test-images DIR       small PNG fixtures for the render tests

The icon is an open book in white on a blue rounded square; the skin images
are flat blue and white shapes of the cell sizes the skin document names.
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


# --- The main window's skin images --------------------------------------------------------

SKY = (38, 133, 209)
DEEP = (0, 35, 75)
WHITE = (255, 255, 255)


def _mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def _rgba(rgb, alpha=255):
    return (rgb[0], rgb[1], rgb[2], alpha)


def _cells(count, width, height, draw, gap=1):
    """Cells side by side (separated by |gap| transparent columns); draw(cell, x, y) gives a pixel."""
    def pixel(x, y):
        cell, inner = divmod(x, width + gap)
        if inner >= width or cell >= count:
            return (0, 0, 0, 0)
        return draw(cell, inner, y)
    return count * width + (count - 1) * gap, pixel


def _caption_button(glyph):
    """Window buttons: normal (transparent) and hot (light) cells with a white glyph."""
    def draw(cell, x, y, w, h):
        if glyph(x, y, w, h):
            return _rgba(WHITE)
        return (255, 255, 255, 60) if cell == 1 else (0, 0, 0, 0)
    return draw


def _glyph_close(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    return abs(cx) <= 5 and abs(cy) <= 5 and (abs(cx - cy) <= 0 or abs(cx + cy) <= 0)


def _glyph_max(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    return -6 <= cx <= 6 and -5 <= cy <= 5 and (abs(cx) == 6 or abs(cy) == 5 or cy == -4)


def _glyph_restore(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    front = -6 <= cx <= 3 and -2 <= cy <= 6 and (cx in (-6, 3) or cy in (-2, 6))
    back = -3 <= cx <= 6 and -5 <= cy <= 3 and (cx == 6 or cy == -5) and not (cx < 3 and cy > -2)
    return front or back


def _glyph_min(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    return -6 <= cx <= 6 and 3 <= cy <= 4


def _glyph_gear(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    r2 = cx * cx + cy * cy
    return 9 <= r2 <= 36 or (r2 <= 49 and (abs(cx) <= 1 or abs(cy) <= 1))


def _glyph_speech(x, y, w, h):
    cx, cy = x - w // 2, y - h // 2
    box = -7 <= cx <= 7 and -5 <= cy <= 3 and (abs(cx) == 7 or cy in (-5, 3))
    tail = 4 <= cy <= 6 and -4 <= cx <= -4 + (6 - cy)
    return box or tail


def _button_strip(path, count, width, height, glyph, gap=1):
    draw = _caption_button(glyph)
    total, pixel = _cells(count, width, height, lambda c, x, y: draw(c, x, y, width, height), gap)
    write_png(path, total, height, pixel)


def _scroll_bar(path, tint):
    """60 x 150: four state columns of 15 x 15 cells in the rows from y 75 (buttons, thumb, rail, back)."""
    def pixel(x, y):
        if y < 75:
            return (0, 0, 0, 0)
        state, cx = divmod(x, 15)
        part, cy = divmod(y - 75, 15)
        base = _mix(tint, WHITE, 0.55 - 0.12 * state)
        if part == 4:  # background with a 2-pixel rounded edge
            return _rgba(_mix(tint, WHITE, 0.85), 255 if 1 <= cx <= 13 else 120)
        if part == 2:  # thumb
            edge = cx < 2 or cx > 12 or cy < 2 or cy > 12
            return _rgba(_mix(base, DEEP, 0.25) if edge else base)
        if part == 3:  # grip lines
            return _rgba(DEEP, 160) if cy in (5, 7, 9) and 4 <= cx <= 10 else (0, 0, 0, 0)
        # Arrow buttons: a triangle pointing up (button 1) or down (button 2).
        row = cy if part == 0 else 14 - cy
        arrow = 4 <= row <= 9 and abs(cx - 7) <= row - 4
        return _rgba(DEEP) if arrow else _rgba(base, 200)
    write_png(path, 60, 150, pixel)


def write_skin_images(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, "%s.png" % name)
    # 130: status bar, a light strip with a top rule.
    write_png(out(130), 16, 26, lambda x, y: _rgba((205, 222, 236)) if y == 0 else _rgba(_mix((240, 246, 251), (226, 236, 245), y / 25)))
    # 131: the title area's backdrop, 1022 x 110.
    write_png(out(131), 1022, 110, lambda x, y: _rgba(_mix(_mix(SKY, WHITE, 0.18), SKY, y / 109)))
    # 132: close (normal, hot), 44 x 24 cells one column apart.
    _button_strip(out(132), 2, 44, 24, _glyph_close)
    # 133-135: restore, maximise, minimise; 292 settings; 32 x 24 cells.
    _button_strip(out(133), 2, 32, 24, _glyph_restore)
    _button_strip(out(134), 2, 32, 24, _glyph_max)
    _button_strip(out(135), 2, 32, 24, _glyph_min)
    _button_strip(out(292), 2, 32, 24, _glyph_gear)
    # 294: feedback, 33 x 24 cells.
    _button_strip(out(294), 2, 33, 24, _glyph_speech)
    # 136: 150 x 64 service mark: a white rounded tile.
    write_png(out(136), 150, 64, lambda x, y: _rgba(WHITE, 230) if _inside_rounded(x, y, 64, 12) and x < 64 else
              (_rgba(WHITE, 200) if 74 <= x <= 146 and 26 <= y <= 37 else (0, 0, 0, 0)))
    # 137: the search box, 229 x 31, rounded at the left.
    write_png(out(137), 229, 31, lambda x, y: _rgba(WHITE) if 0 < y < 30 and (x > 14 or (x - 15) ** 2 + (y - 15) ** 2 <= 225)
              else (0, 0, 0, 0))
    # 146: 84 x 26 label plate; 309: 73 x 14 name plate.
    write_png(out(146), 84, 26, lambda x, y: _rgba(WHITE, 90) if 1 <= y <= 24 else (0, 0, 0, 0))
    write_png(out(309), 73, 14, lambda x, y: _rgba(DEEP, 90))
    # 149 and 352: scroll bar cells.
    _scroll_bar(out(149), SKY)
    _scroll_bar(out(352), (120, 120, 120))
    # 166: the selected combo entry, 40 x 22.
    write_png(out(166), 40, 22, lambda x, y: _rgba(SKY))
    # 297: 10 x 15 phone.
    write_png(out(297), 10, 15, lambda x, y: _rgba((0, 116, 189)) if x in (0, 9) or y in (0, 14) or (y == 12 and 4 <= x <= 5)
              else (0, 0, 0, 0))
    # 298-300: tab items, three 90 x 75 cells: selected, normal, hot; each
    # an icon square of the tab's colour over a white caption stroke.
    for res, tint in ((298, (255, 196, 80)), (299, (120, 220, 140)), (300, (240, 130, 130))):
        def tab(x, y, tint=tint):
            state = x // 90
            inner = 30 <= x % 90 <= 60 and 14 <= y <= 44
            if inner:
                return _rgba(tint)
            if 25 <= x % 90 <= 65 and 53 <= y <= 56:
                return _rgba(WHITE, 220)
            if state == 0:
                return _rgba(WHITE, 70)
            if state == 2:
                return _rgba(WHITE, 35)
            return (0, 0, 0, 0)
        write_png(out(res), 270, 75, tab)
    # 310: 58 x 58 avatar frame; 311: the picture inside it.
    write_png(out(310), 58, 58, lambda x, y: _rgba(WHITE, 200) if _inside_rounded(x, y, 58, 8) else (0, 0, 0, 0))
    write_png(out(311), 52, 52, lambda x, y: _rgba(_mix(SKY, DEEP, ((x - 26) ** 2 + (y - 20) ** 2 < 100) * 0.6)))
    # 359: 100 x 20 notice plate, 22 pixels of icon at the left.
    write_png(out(359), 100, 20, lambda x, y: _rgba((255, 160, 0)) if x < 20 and 3 <= y <= 16 else _rgba((255, 244, 214)))


def main(argv):
    if len(argv) == 3 and argv[1] == "icon":
        write_icon(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "skin-images":
        write_skin_images(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "test-images":
        write_test_images(argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
