"""Size report of the shipped Kimzu.exe, run on the build machine by run.sh.

Prints the file size against the target, the size of each section of the
image, what the resources hold, and what each library and each part of the
program adds (from the linker map the ship build writes), ending in a
"[met] " or "[not met] " line.

    size_report.py <ship build dir> <source dir>
"""
import collections
import os
import re
import struct
import sys

TARGET_BYTES = 1048576  # 1 MiB

# Objects of the C++ runtime that exist for streams and locales.
STREAM_LOCALE = re.compile(r"locale|stream|ios|codecvt|facets|monetary|numeric|time_members|messages|ctype|"
                           r"collate|basic_file|misc-inst|ext11-inst|c\+\+locale")


def sections(path):
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    result = []
    for i in range(count):
        name, vsize, _, raw_size = struct.unpack_from("<8sIII", data, table + 40 * i)
        result.append((name.rstrip(b"\0").decode("ascii", "replace"), vsize, raw_size))
    return len(data), result


def origin(path):
    """A readable name for an input file of the link."""
    name = os.path.basename(path)
    m = re.match(r"(lib[^()]+?)\.a\((.*)\)$", name)
    if not m:
        return "program: " + re.sub(r"\.(cpp\.)?obj$", "", name)
    lib, member = m.group(1), m.group(2)
    if lib == "libstdc++":
        if member.startswith("cp-demangle"):
            return "C++ runtime: name demangler (terminate message)"
        if STREAM_LOCALE.search(member):
            return "C++ runtime: streams and locales"
        return "C++ runtime: exceptions, new, strings, rest"
    if lib == "libkimzu_base" and member.startswith("Regex."):
        return "base: Regex (Boost.Regex, header-only)"
    if lib == "libkimzu_lib":
        return "app layer"
    if lib.startswith("libkimzu_"):
        return lib[len("libkimzu_"):] + " layer"
    if lib == "libtinyxml":
        return "TinyXML"
    if lib == "libz":
        return "zlib"
    if lib.endswith("_delay"):
        return "delay-load tables"
    if lib in ("libmingwex", "libmingw32", "libmsvcrt", "libgcc", "libgcc_eh"):
        return "C runtime and unwinder (" + lib + ")"
    return lib


def stream_pullers(path):
    """The files outside the C++ runtime whose references brought its stream
    and locale objects into the link, with the symbols they asked for."""
    pullers = collections.OrderedDict()
    member = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
                break
            if line and not line[0].isspace():
                member = line.strip()
                continue
            if member is None or origin(member) != "C++ runtime: streams and locales":
                continue
            m = re.match(r"^\s+(\S+)\s+\((.*)\)\s*$", line)
            if m and "libstdc++" not in m.group(1):
                pullers.setdefault(os.path.basename(m.group(1)), m.group(2))
            member = None
    return pullers


def map_contributions(path):
    """Bytes of code, data and unwind tables per origin, from the map."""
    sizes = collections.Counter()
    started = False
    pending = False
    head = re.compile(r"^ (\.text|\.rdata|\.data|\.eh_frame|\.gcc_except_table)\S*")
    body = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)")
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                started = True
                continue
            if not started:
                continue
            if pending:
                pending = False
                m = body.match(line)
                if m:
                    sizes[origin(m.group(2))] += int(m.group(1), 16)
                continue
            m = head.match(line)
            if not m:
                continue
            rest = line[m.end():]
            m2 = body.match(rest) if rest.strip() else None
            if m2:
                sizes[origin(m2.group(2))] += int(m2.group(1), 16)
            else:
                pending = True
    return sizes


def main():
    ship, source = sys.argv[1], sys.argv[2]
    exe = os.path.join(ship, "Kimzu.exe")
    total, table = sections(exe)
    print("Kimzu.exe size: %d bytes (%.2f MiB; target <= %d bytes)" % (total, total / 1048576.0, TARGET_BYTES))
    print("  sections (bytes in the file):")
    for name, vsize, raw in table:
        print("    %-10s %9d" % (name, raw))
    rsrc = sum(raw for name, _, raw in table if name == ".rsrc")
    pngs = [os.path.join(ship, "res", n) for n in os.listdir(os.path.join(ship, "res")) if n.endswith(".png")]
    png_bytes = sum(os.path.getsize(p) for p in pngs)
    skin = os.path.join(source, "res", "skin.xml")
    skin_bytes = os.path.getsize(skin) if os.path.exists(skin) else 0
    print("  resources: %d bytes, of which %d PNG images %d bytes, the skin document %d bytes"
          % (rsrc, len(pngs), png_bytes, skin_bytes))
    map_path = os.path.join(ship, "Kimzu.map")
    if os.path.exists(map_path):
        sizes = map_contributions(map_path)
        print("  by origin (code, read-only data, data and unwind tables, from the linker map):")
        for name, size in sorted(sizes.items(), key=lambda kv: -kv[1]):
            if size >= 1024:
                print("    %-52s %9d" % (name, size))
        streams = sizes.get("C++ runtime: streams and locales", 0)
        if streams:
            print("  the C++ runtime's streams and locales (%d bytes) are brought in by:" % streams)
            for who, symbol in stream_pullers(map_path).items():
                print("    %s (%s)" % (who, symbol))
    verdict = "[met]" if total <= TARGET_BYTES else "[not met]"
    print("%s Kimzu.exe %d bytes (target <= %d bytes)" % (verdict, total, TARGET_BYTES))


if __name__ == "__main__":
    main()
