#!/usr/bin/env python3
"""Writes into a simulated game executable, after it is linked, the code the game has at the places
the plugin patches: the records of the executable's own plant table (GameFolder.h, PlantTable),
found in the file by its mark. The image must not move when loaded: the Activate entry holds an
absolute address at the preferred base."""
import struct
import sys

MARK = b"tcmwd-plant-v1\0\0"
RECORD = struct.Struct("<QQII")
DYNAMIC_BASE = 0x0040
DISCARDABLE = 0x02000000


def fail(path, why):
    sys.exit(f"plant_code.py: {path}: {why}")


def main(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(path, "not a Windows executable")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        fail(path, "not a 64-bit executable")
    base = struct.unpack_from("<Q", data, optional + 24)[0]
    if struct.unpack_from("<H", data, optional + 70)[0] & DYNAMIC_BASE:
        fail(path, "linked with a dynamic base: the planted entry would not hold")
    table = []
    loaded = []  # the file data the loader maps (the debugging information's sections are discarded)
    for i in range(sections):
        header = optional + optional_size + i * 40
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, header + 8)
        characteristics = struct.unpack_from("<I", data, header + 36)[0]
        table.append((virtual_address, min(virtual_size, raw_size), raw_pointer))
        if not characteristics & DISCARDABLE:
            loaded.append((raw_pointer, raw_pointer + raw_size))

    # The table's value also appears in the debugging information; the image's copies count.
    marks = []
    at = data.find(MARK)
    while at >= 0:
        if any(start <= at < end for start, end in loaded):
            marks.append(at)
        at = data.find(MARK, at + 1)
    if not marks:
        fail(path, "no plant table in the image")
    at = marks[0]
    count = struct.unpack_from("<I", data, at + 16)[0]
    size = 24 + count * RECORD.size
    # A test that reads the table keeps a copy of its own: every copy must say the same.
    if any(data[other:other + size] != data[at:at + size] for other in marks):
        fail(path, "plant tables that differ")

    for i in range(count):
        rva, value, size, absolute = RECORD.unpack_from(data, at + 24 + i * RECORD.size)
        if absolute:
            value += base
        where = [raw + rva - va for va, length, raw in table if va <= rva and rva + size <= va + length]
        if not where:
            fail(path, f"no file data at 0x{rva:X}")
        data[where[0]:where[0] + size] = value.to_bytes(8, "little")[:size]

    with open(path, "r+b") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
