#!/usr/bin/env python3
"""Writes small GIF files for the picture tests.

    make_gifs.py DIR

Every file uses one 16-colour global table (see PALETTE) unless it says
otherwise. The image data is LZW-coded with a clear code before every
twelve pixels, so that the code width never grows; every decoder reads it.
"""
import os
import struct
import sys

BLACK, RED, GREEN, BLUE, WHITE, YELLOW = range(6)
PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 255, 0)]
CODE_SIZE = 4  # minimum LZW code size: 16 literal codes, 5-bit codes


def header(width, height, background=0):
    """The header with a 16-entry global colour table."""
    table = b"".join(bytes(c) for c in PALETTE) + bytes(3 * (16 - len(PALETTE)))
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF3, background, 0) + table


def control(delay, disposal, transparent=None):
    """A graphic control extension."""
    packed = disposal << 2 | (1 if transparent is not None else 0)
    return b"!\xf9\x04" + struct.pack("<BHB", packed, delay, transparent or 0) + b"\x00"


def sub_blocks(data):
    out = b""
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return out + b"\x00"


def lzw(indices):
    """Literal codes only, a clear code before every twelve of them."""
    clear, end = 1 << CODE_SIZE, (1 << CODE_SIZE) + 1
    codes = []
    for i, index in enumerate(indices):
        if i % 12 == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += CODE_SIZE + 1
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes([CODE_SIZE]) + sub_blocks(bytes(out))


def image(left, top, width, height, pixel, local_table=None):
    """An image descriptor, an optional local colour table and the image data;
    pixel(x, y) gives the colour index."""
    packed = 0
    table = b""
    if local_table is not None:
        packed = 0x80 | 1  # four entries
        table = b"".join(bytes(c) for c in local_table)
    descriptor = b"," + struct.pack("<HHHHB", left, top, width, height, packed)
    return descriptor + table + lzw([pixel(x, y) for y in range(height) for x in range(width)])


def extension(label, *chunks):
    return b"!" + bytes([label]) + b"".join(bytes([len(c)]) + c for c in chunks) + b"\x00"


def looping():
    return extension(0xFF, b"NETSCAPE2.0", b"\x01\x00\x00")


def comment(text):
    return extension(0xFE, text)


def solid(colour):
    return lambda x, y: colour


TRAILER = b";"


def files():
    out = {}
    # One frame: left half red, right half blue.
    out["still.gif"] = header(6, 4) + image(0, 0, 6, 4, lambda x, y: RED if x < 3 else BLUE) + TRAILER
    # Two frames of delays 0 and 10; a looping block and a comment before them.
    out["two.gif"] = (header(10, 10) + looping() + comment(b"two frames") +
                      control(0, 1) + image(0, 0, 10, 10, solid(RED)) +
                      control(10, 1) + image(2, 3, 4, 4, solid(BLUE)) + TRAILER)
    # Disposal 2: the red square is erased before the last frame, whose
    # centre pixel (7, 7) is transparent.
    out["dispose2.gif"] = (header(10, 10) +
                           control(5, 1) + image(0, 0, 10, 10, solid(GREEN)) +
                           control(7, 2) + image(1, 1, 4, 4, solid(RED)) +
                           control(20, 1, transparent=BLACK) +
                           image(6, 6, 3, 3, lambda x, y: BLACK if (x, y) == (1, 1) else BLUE) + TRAILER)
    # Disposal 3: the red square is replaced by what was under it; the first
    # frame covers only the left six columns.
    out["dispose3.gif"] = (header(10, 10) +
                           control(5, 1) + image(0, 0, 6, 10, solid(GREEN)) +
                           control(5, 3) + image(2, 2, 4, 4, solid(RED)) +
                           control(5, 0) + image(8, 8, 2, 2, solid(BLUE)) + TRAILER)
    # Frames without a graphic control extension.
    out["no_control.gif"] = (header(4, 4) + image(0, 0, 4, 4, solid(RED)) +
                             image(1, 1, 2, 2, solid(BLUE)) + TRAILER)
    # The second frame brings its own colour table, where index 1 is yellow.
    out["local_table.gif"] = (header(4, 4) + control(3, 1) + image(0, 0, 4, 4, solid(RED)) +
                              control(3, 1) +
                              image(0, 0, 2, 4, solid(1), local_table=[(0, 0, 0), (255, 255, 0), (0, 0, 0), (0, 0, 0)]) +
                              TRAILER)
    # An extension of a kind that does not exist, between two frames.
    out["unknown_ext.gif"] = (header(4, 4) + control(6, 1) + image(0, 0, 4, 4, solid(RED)) +
                              extension(0x42, b"abc", b"defgh") +
                              control(8, 2) + image(0, 0, 4, 4, solid(GREEN)) + TRAILER)
    # After one frame, an application block whose sub-block claims more
    # bytes than the file has.
    out["truncated_ext.gif"] = (header(4, 4) + control(6, 1) + image(0, 0, 4, 4, solid(RED)) +
                                b"!\xff\x0bNETSCAPE2.0\xc8" + bytes(20))
    # A byte that starts no block ends the walk after the first frame.
    out["stray.gif"] = (header(4, 4) + image(0, 0, 4, 4, solid(RED)) + b"\x00" +
                        image(0, 0, 4, 4, solid(GREEN)) + TRAILER)
    # Blocks, but no image at all.
    out["no_frames.gif"] = header(4, 4) + comment(b"nothing to see") + control(5, 1) + TRAILER
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, data in files().items():
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
