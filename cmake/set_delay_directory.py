"""Two post- and pre-link steps of the delay-loaded imports.

1. Points the delay-import directory of a linked PE image at its descriptors.

GNU ld links the delay-import descriptors made by dlltool --output-delaylib
(symbols _DELAY_IMPORT_DESCRIPTOR_*) but leaves the image's delay-import data
directory (entry 13) empty. The runtime's __delayLoadHelper2 does not need it,
but tools that inspect the image do (our XP import test among them). This
reads the descriptors' addresses from the linker map, checks that they lie
next to each other, and writes their range into the directory.

    set_delay_directory.py <image.exe> <image.map>

2. Keeps the jump thunks of the delay-loaded functions the program calls.
Each member of a dlltool delay-import library holds the function's address
slot (__imp__Name@N), whose first value is the address of the function's
thunk in the member's .text, and the thunk (_Name@N), which calls the
delay-load helper. Code compiled against a header that declares the function
dllimport refers only to the slot. GNU ld treats such a member as an
ordinary import stub and drops its .text when nothing refers to the thunk's
own symbol, so the slot's relocation resolves to 0 and the first call jumps
to address 0. This step lists every delay-loaded function the inputs refer
to through its slot, as "-u _Name@N" lines of a linker response file: the
thunks are then referenced, kept, and the slots point at them.

    set_delay_directory.py --keep-thunks <out.rsp> <nm> <lib.def>... -- <object or archive>...
"""
import os
import re
import struct
import subprocess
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


def def_exports(def_path):
    """The decorated names ("Name@N") a module definition exports."""
    names = set()
    in_exports = False
    with open(def_path, encoding="utf-8") as f:
        for line in f:
            word = line.strip()
            if not word:
                continue
            if word.upper() == "EXPORTS":
                in_exports = True
            elif in_exports:
                names.add(word.split()[0])
    return names


def slot_references(nm, inputs):
    """Names ("Name@N") whose address slot the inputs refer to but do not define."""
    found = set()
    for path in inputs:
        out = subprocess.run([nm, "--undefined-only", path], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) >= 2 and parts[-2] == "U" and parts[-1].startswith("__imp__"):
                found.add(parts[-1][len("__imp__"):])
    return found


def keep_thunks(args):
    if "--" not in args or len(args) < 3:
        sys.exit("usage: --keep-thunks <out.rsp> <nm> <lib.def>... -- <inputs>...")
    split = args.index("--")
    out_path, nm, defs, inputs = args[0], args[1], args[2:split], args[split + 1:]
    exports = set()
    for d in defs:
        exports |= def_exports(d)
    wanted = sorted(slot_references(nm, inputs) & exports)
    text = "".join("-u _%s\n" % name for name in wanted)
    # Rewritten only when it changes, so an unchanged list costs no relink.
    if os.path.exists(out_path):
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


def set_directory(image_path, map_path):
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


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--keep-thunks":
        keep_thunks(sys.argv[2:])
    elif len(sys.argv) == 3:
        set_directory(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
