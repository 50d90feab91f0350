#!/usr/bin/env python3
"""Draws the project's own images.

    make_images.py icon OUT.ico          the program icon (16x16 and 32x32, 32-bit)
    make_images.py skin-images DIR       the main window's PNG images (NNN.png by resource id)
    make_images.py test-images DIR       small PNG fixtures for the render tests

The icon is an open book in white on a blue rounded square; the skin images
(of the cell sizes the skin document names) are drawn anti-aliased in the
skin's blue palette: a book on the logo tile, tab icons for the bookshelf,
the store and the ranking, the window buttons' glyphs, the phone of the
status-bar link.
"""
import math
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


# --- Anti-aliased drawing: shapes are tests of a point (x, y) in pixel units,
# where the pixel (i, j) covers [i, i + 1) x [j, j + 1); each pixel takes the
# share of 4 x 4 samples inside the shape.

SAMPLES = [(i + 0.5) / 4 for i in range(4)]


class Canvas:
    """Straight-alpha RGBA pixels, painted over with anti-aliased shapes."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [[tuple(float(c) for c in fill) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, rgb, alpha):
        if alpha <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = self.px[y][x]
        a0 = a / 255.0
        out = alpha + a0 * (1 - alpha)
        if out <= 0:
            return
        mixed = [(rgb[k] * alpha + (r, g, b)[k] * a0 * (1 - alpha)) / out for k in range(3)]
        self.px[y][x] = (mixed[0], mixed[1], mixed[2], out * 255.0)

    def shape(self, inside, rgb, alpha=1.0, box=None):
        """Paints the shape |inside| in |rgb| at |alpha| (0-1), within |box| (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.width, int(x1) + 1)):
                hits = sum(1 for sy in SAMPLES for sx in SAMPLES if inside(x + sx, y + sy))
                if hits:
                    self.blend(x, y, rgb, alpha * hits / 16.0)

    def rect(self, x0, y0, x1, y1, rgb, alpha=1.0):
        """A pixel-aligned rectangle [x0, x1) x [y0, y1): crisp edges."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.blend(x, y, rgb, alpha)

    def pixel(self, x, y):
        r, g, b, a = self.px[y][x]
        return (int(round(r)), int(round(g)), int(round(b)), int(round(a)))

    def write(self, path):
        write_png(path, self.width, self.height, self.pixel)


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, inner, outer):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def segment(ax, ay, bx, by, width):
    """A stroke of |width| from a to b with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = min(1.0, max(0.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= (width / 2.0) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


# --- The window buttons: two cells, normal (clear) and hot (a light wash; red
# for close), with a white glyph of 1-pixel strokes on the pixel grid (the
# close cross is anti-aliased, its crossing pure white).

CLOSE_HOT = (232, 17, 35)


def _glyph_min(c, cx, cy):
    c.rect(cx - 5, cy + 3, cx + 6, cy + 4, WHITE)


def _glyph_max(c, cx, cy):
    c.rect(cx - 5, cy - 5, cx + 6, cy - 3, WHITE)  # the title bar of the window, 2 pixels
    c.rect(cx - 5, cy + 5, cx + 6, cy + 6, WHITE)
    c.rect(cx - 5, cy - 3, cx - 4, cy + 5, WHITE)
    c.rect(cx + 5, cy - 3, cx + 6, cy + 5, WHITE)


def _glyph_restore(c, cx, cy):
    # The window behind: its top and right edges.
    c.rect(cx - 2, cy - 5, cx + 6, cy - 4, WHITE)
    c.rect(cx + 5, cy - 4, cx + 6, cy + 3, WHITE)
    c.rect(cx + 3, cy + 2, cx + 5, cy + 3, WHITE)
    c.rect(cx - 2, cy - 4, cx - 1, cy - 2, WHITE)
    # The window in front, 8 x 8 with a 2-pixel title bar.
    c.rect(cx - 5, cy - 2, cx + 3, cy, WHITE)
    c.rect(cx - 5, cy + 5, cx + 3, cy + 6, WHITE)
    c.rect(cx - 5, cy, cx - 4, cy + 5, WHITE)
    c.rect(cx + 2, cy, cx + 3, cy + 5, WHITE)


def _glyph_close(c, cx, cy):
    mx, my = cx + 0.5, cy + 0.5
    c.shape(union(segment(mx - 5, my - 5, mx + 5, my + 5, 1.6), segment(mx - 5, my + 5, mx + 5, my - 5, 1.6)),
            WHITE, box=(cx - 7, cy - 7, cx + 8, cy + 8))


def _glyph_gear(c, cx, cy):
    mx, my = cx + 0.5, cy + 0.5
    teeth = []
    for k in range(8):
        a = k * math.pi / 4
        teeth.append(segment(mx + 4.5 * math.cos(a), my + 4.5 * math.sin(a),
                             mx + 6.2 * math.cos(a), my + 6.2 * math.sin(a), 2.4))
    c.shape(minus(union(disc(mx, my, 5.0), *teeth), disc(mx, my, 2.2)), WHITE, box=(cx - 8, cy - 8, cx + 9, cy + 9))


def _glyph_speech(c, cx, cy):
    mx, my = cx + 0.5, cy + 0.5
    bubble = rounded(mx - 7.5, my - 6, mx + 7.5, my + 4, 3)
    inner = rounded(mx - 6.3, my - 4.8, mx + 6.3, my + 2.8, 2)
    tail = polygon([(mx - 4, my + 3), (mx - 4, my + 7.5), (mx + 0.5, my + 3)])
    c.shape(minus(union(bubble, tail), inner), WHITE, box=(cx - 9, cy - 8, cx + 10, cy + 10))
    for dx in (-3, 0, 3):
        c.rect(cx + dx, cy - 1, cx + dx + 1, cy, WHITE)


def _button_strip(path, count, width, height, glyph, gap=1, hot=None):
    c = Canvas(count * width + (count - 1) * gap, height)
    for cell in range(count):
        left = cell * (width + gap)
        if cell == 1:
            if hot is None:
                c.rect(left, 0, left + width, height, WHITE, 60 / 255.0)
            else:
                c.rect(left, 0, left + width, height, hot)
        glyph(c, left + width // 2, height // 2)
    c.write(path)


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


# --- The title tabs: three 90 x 75 cells (selected, normal, hot). The cell is
# white at alpha 70 (selected), clear (normal) or white at alpha 35 (hot),
# untouched in its top-left corner; the icon is drawn in the tab's colour,
# solid at the cell's point (45, 30); a white caption bar sits below it and
# the selected cell has a pointer at its foot.

def _tab_bookshelf(c, left, tint):
    # Three books standing on a plank, the third leaning on the second.
    c.shape(rounded(left + 31, 17, left + 39, 41, 1.5), tint)
    c.shape(rounded(left + 40, 14, left + 50, 41, 1.5), tint)
    c.shape(polygon([(left + 51, 41), (left + 59, 41), (left + 63, 20), (left + 56, 18.5)]), tint)
    c.shape(rounded(left + 28, 41.5, left + 62, 45, 1.2), tint)
    for y in (20, 36):  # the bands on the spines
        c.rect(left + 33, y, left + 37, y + 1, WHITE, 0.9)
        c.rect(left + 42, y - 2, left + 48, y, WHITE, 0.9)


def _tab_store(c, left, tint):
    # A shopping bag: the body, its handle and two eyelets.
    c.shape(rounded(left + 31, 21, left + 59, 44, 3), tint)
    c.shape(minus(ring(left + 45, 21, 5.2, 7.4), lambda x, y: y > 21), tint, box=(left + 36, 12, left + 55, 22))
    c.shape(union(disc(left + 38.5, 25.5, 1.6), disc(left + 51.5, 25.5, 1.6)), WHITE, 0.95)
    c.shape(minus(ring(left + 45, 32, 4.2, 5.8), lambda x, y: y < 33), WHITE, 0.95, box=(left + 38, 31, left + 52, 39))


def _tab_ranking(c, left, tint):
    # A cup on a stem and a foot, handles at the sides, a star on the bowl.
    bowl = minus(disc(left + 45, 18, 15), lambda x, y: y < 15 or x < left + 34 or x > left + 56)
    c.shape(union(bowl, rounded(left + 34, 15, left + 56, 24, 1)), tint, box=(left + 30, 14, left + 60, 34))
    c.shape(union(minus(ring(left + 34, 21, 2.6, 4.6), lambda x, y: x > left + 34),
                  minus(ring(left + 56, 21, 2.6, 4.6), lambda x, y: x < left + 56)), tint, box=(left + 28, 15, left + 62, 27))
    c.shape(polygon([(left + 42.5, 31), (left + 47.5, 31), (left + 48.5, 38), (left + 41.5, 38)]), tint)
    c.shape(rounded(left + 36, 38, left + 54, 43, 1.5), tint)
    star = [(left + 45 + (4.2 if k % 2 == 0 else 1.8) * math.sin(k * math.pi / 5),
             20.5 - (4.2 if k % 2 == 0 else 1.8) * math.cos(k * math.pi / 5)) for k in range(10)]
    c.shape(polygon(star), WHITE, 0.95, box=(left + 40, 15, left + 51, 26))


def _tab_strip(path, tint, icon):
    c = Canvas(270, 75)
    for cell, wash in ((0, 70), (1, 0), (2, 35)):
        left = cell * 90
        if wash:
            c.rect(left, 0, left + 90, 75, WHITE, wash / 255.0)
        icon(c, left, tint)
        c.shape(rounded(left + 27, 53, left + 63, 57, 2), WHITE, 0.9 if cell != 1 else 0.75)
        if cell == 0:
            c.shape(polygon([(left + 39, 75.5), (left + 45, 69), (left + 51, 75.5)]), WHITE, 0.9)
    c.write(path)


# --- The service mark: a white tile with an open blue book, and the name in
# strokes beside it.

def _open_book(c, x0, y0, size, ink, paper):
    s = size / 64.0
    P = lambda x, y: (x0 + x * s, y0 + y * s)
    left_page = polygon([P(10, 18), P(30, 14), P(32, 17), P(32, 50), P(30, 47), P(10, 51)])
    right_page = polygon([P(54, 18), P(34, 14), P(32, 17), P(32, 50), P(34, 47), P(54, 51)])
    cover = polygon([P(7, 21), P(32, 18), P(57, 21), P(57, 55), P(32, 52), P(7, 55)])
    c.shape(cover, ink)
    c.shape(union(left_page, right_page), paper)
    for k in range(3):  # lines of text on both pages
        y = 24 + 7 * k
        c.shape(segment(*P(15, y), *P(27, y - 2), 1.6 * s), ink, 0.55)
        c.shape(segment(*P(37, y - 2), *P(49, y), 1.6 * s), ink, 0.55)
    c.shape(segment(*P(32, 17), *P(32, 51), 1.6 * s), ink)


LETTERS = {  # strokes in a 8 x 12 box
    "V": [(0, 0, 4, 12), (4, 12, 8, 0)],
    "E": [(0, 0, 0, 12), (0, 0, 7, 0), (0, 6, 6, 6), (0, 12, 7, 12)],
    "L": [(0, 0, 0, 12), (0, 12, 7, 12)],
    "M": [(0, 12, 0, 0), (0, 0, 4, 8), (4, 8, 8, 0), (8, 0, 8, 12)],
    "O": None,
}


def _word(c, text, x0, y0, rgb, alpha):
    x = x0
    for ch in text:
        if ch == "O":
            c.shape(minus(lambda px, py: ((px - x - 4.5) / 5.2) ** 2 + ((py - y0 - 6) / 7.0) ** 2 <= 1,
                          lambda px, py: ((px - x - 4.5) / 3.3) ** 2 + ((py - y0 - 6) / 5.1) ** 2 <= 1),
                    rgb, alpha, box=(x - 2, y0 - 2, x + 11, y0 + 14))
            x += 13
            continue
        strokes = [segment(x + a + 0.5, y0 + b, x + cc + 0.5, y0 + d, 1.9) for a, b, cc, d in LETTERS[ch]]
        c.shape(union(*strokes), rgb, alpha, box=(x - 2, y0 - 2, x + 11, y0 + 14))
        x += 12 if ch in "VM" else 10


def write_skin_images(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, "%s.png" % name)
    # 130: status bar, a light strip with a top rule.
    write_png(out(130), 16, 26, lambda x, y: _rgba((205, 222, 236)) if y == 0 else _rgba(_mix((240, 246, 251), (226, 236, 245), y / 25)))
    # 131: the title area's backdrop, 1022 x 110.
    write_png(out(131), 1022, 110, lambda x, y: _rgba(_mix(_mix(SKY, WHITE, 0.18), SKY, y / 109)))
    # 132: close (normal, hot), 44 x 24 cells one column apart.
    _button_strip(out(132), 2, 44, 24, _glyph_close, hot=CLOSE_HOT)
    # 133-135: restore, maximise, minimise; 292 settings; 32 x 24 cells.
    _button_strip(out(133), 2, 32, 24, _glyph_restore)
    _button_strip(out(134), 2, 32, 24, _glyph_max)
    _button_strip(out(135), 2, 32, 24, _glyph_min)
    _button_strip(out(292), 2, 32, 24, _glyph_gear)
    # 294: feedback, 33 x 24 cells.
    _button_strip(out(294), 2, 33, 24, _glyph_speech)
    # 136: 150 x 64 service mark: the white logo tile with an open book, and
    # the service's name beside it.
    mark = Canvas(150, 64)
    mark.shape(rounded(0.5, 0.5, 63.5, 63.5, 12), WHITE, 0.95)
    _open_book(mark, 0, 0, 64, SKY, WHITE)
    _word(mark, "VELMO", 76, 26, WHITE, 0.95)
    mark.write(out(136))
    # 137: the search box, 229 x 31: a white field rounded at the left, a
    # magnifier in its left end.
    field = Canvas(229, 31)
    field.shape(rounded(0.5, 1, 240, 30, 14.5), WHITE)
    field.shape(union(ring(13.5, 14, 3.6, 5.2), segment(17.2, 17.7, 20.5, 21, 2)), (108, 178, 228), box=(6, 6, 24, 24))
    field.write(out(137))
    # 146: 84 x 26 label plate; 309: 73 x 14 name plate.
    plate = Canvas(84, 26)
    plate.shape(rounded(0, 1, 84, 25, 4), WHITE, 90 / 255.0)
    plate.write(out(146))
    name = Canvas(73, 14)
    name.shape(rounded(0, 0, 73, 14, 3), DEEP, 90 / 255.0)
    name.write(out(309))
    # 149 and 352: scroll bar cells.
    _scroll_bar(out(149), SKY)
    _scroll_bar(out(352), (120, 120, 120))
    # 166: the selected combo entry, 40 x 22.
    write_png(out(166), 40, 22, lambda x, y: _rgba(SKY))
    # 297: 10 x 15 phone: a rounded body with a 1-pixel rim, the screen, the
    # speaker and the home button.
    phone = Canvas(10, 15)
    rim = (0, 116, 189)
    phone.shape(minus(rounded(0, 0, 10, 15, 2), rounded(1, 1, 9, 14, 1)), rim)
    phone.rect(1, 2, 9, 12, rim, 0.18)
    phone.rect(4, 1, 6, 2, rim, 0.8)
    phone.shape(disc(5, 13, 0.9), rim)
    phone.write(out(297))
    # 298-300: tab items: store, bookshelf, ranking.
    _tab_strip(out(298), (255, 196, 80), _tab_store)
    _tab_strip(out(299), (120, 220, 140), _tab_bookshelf)
    _tab_strip(out(300), (240, 130, 130), _tab_ranking)
    # 310: 58 x 58 avatar frame; 311: the picture inside it, a reader's
    # silhouette on blue.
    frame = Canvas(58, 58)
    frame.shape(rounded(0, 0, 58, 58, 9), WHITE, 200 / 255.0)
    frame.write(out(310))
    avatar = Canvas(52, 52)
    for y in range(52):
        avatar.rect(0, y, 52, y + 1, _mix(_mix(SKY, WHITE, 0.35), SKY, y / 51))
    avatar.shape(disc(26, 20, 8.5), WHITE, 0.95)
    avatar.shape(lambda x, y: ((x - 26) / 16.0) ** 2 + ((y - 48) / 15.0) ** 2 <= 1 and y <= 52, WHITE, 0.95)
    avatar.write(out(311))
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
