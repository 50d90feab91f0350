"""Points the delay-import directory of a linked PE image at its descriptors.

GNU ld links the delay-import descriptors made by dlltool --output-delaylib
(symbols _DELAY_IMPORT_DESCRIPTOR_*) but leaves the image's delay-import data
directory (entry 13) empty. The runtime's __delayLoadHelper2 does not need it,
but tools that inspect the image do (our XP import test among them). This
reads the descriptors' addresses from the linker map, checks that they lie
next to each other, and writes their range into the directory.

    set_delay_directory.py <image.exe> <image.map>
"""
import re
import struct
import sys

DESCRIPTOR_SIZE = 32
DELAY_IMPORT_ENTRY = 13


def descriptor_addresses(map_path):
    found = set()
    pattern = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+_?_DELAY_IMPORT_DESCRIPTOR_\S+\s*$")
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = pattern.match(line)
            if m:
                found.add(int(m.group(1), 16))
    return sorted(found)


def main():
    image_path, map_path = sys.argv[1], sys.argv[2]
    addresses = descriptor_addresses(map_path)
    with open(image_path, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE image: " + image_path)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x10B:
        sys.exit("not a 32-bit image: " + image_path)
    image_base = struct.unpack_from("<I", data, optional + 28)[0]
    directory_count = struct.unpack_from("<I", data, optional + 92)[0]
    if directory_count <= DELAY_IMPORT_ENTRY:
        sys.exit("the image has no delay-import directory entry")
    entry = optional + 96 + DELAY_IMPORT_ENTRY * 8
    if not addresses:
        struct.pack_into("<II", data, entry, 0, 0)
    else:
        for a, b in zip(addresses, addresses[1:]):
            if b - a != DESCRIPTOR_SIZE:
                sys.exit("the delay-import descriptors are not contiguous")
        rva = addresses[0] - image_base
        size = len(addresses) * DESCRIPTOR_SIZE
        struct.pack_into("<II", data, entry, rva, size)
    with open(image_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
