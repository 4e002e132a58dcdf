#!/usr/bin/env python3
"""Writes the hand-made seed cases under fuzz/corpus/ (run again after changing a case)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def library(fmt, version, stream, count, pointer_size=8, name=b""):
    header = struct.pack("<i4ii", fmt, *version, len(name)) + name
    return header + struct.pack("<ii", pointer_size, count) + stream


u64 = lambda v: struct.pack("<Q", v)
# {1, 0x10}, {2, 0x11}, {3, 0x18}: a full entry, a step of one, a scaled step.
three = b"\x00" + u64(1) + u64(0x10) + b"\x11" + b"\xa1\x01"
for fmt, version, tag in ((1, (1, 5, 97, 0), "se"), (2, (1, 6, 640, 0), "ae")):
    put("address_library", f"{tag}_three_entries", library(fmt, version, three, 3))
    put("address_library", f"{tag}_named", library(fmt, version, three, 3, name=b"SkyrimSE.exe"))
    put("address_library", f"{tag}_empty", library(fmt, version, b"", 0))
put("address_library", "wrapping_id", library(1, (1, 5, 97, 0), three + b"\x13\x05", 4))
put("address_library", "every_coding",
    library(2, (1, 6, 640, 0),
            b"\x00" + u64(100) + u64(0x1000)      # u64, u64
            + b"\x22\x05\x10"                      # +u8, +u8
            + b"\x33\x01\x01"                      # -u8, -u8
            + b"\x44" + struct.pack("<HH", 7, 9)   # +u16, +u16
            + b"\x55" + struct.pack("<HH", 2, 3)   # -u16, -u16
            + b"\x66" + struct.pack("<HH", 50, 60) # u16, u16
            + b"\x77" + struct.pack("<II", 40, 0x2000)  # u32, u32
            + b"\xf1" + struct.pack("<I", 0x300),  # scaled u32
            8))
put("address_library", "out_of_order", library(1, (1, 5, 97, 0),
    b"\x07" + struct.pack("<II", 9, 0x90) + b"\x07" + struct.pack("<II", 3, 0x30), 2))
put("address_library", "unhandled_type", library(1, (1, 5, 97, 0), b"\x08", 1))
put("address_library", "zero_pointer_size", library(1, (1, 5, 97, 0), b"\x91\x01", 1, pointer_size=0))
put("address_library", "cut_in_entry", library(2, (1, 6, 640, 0), b"\x00" + u64(1), 1))
put("address_library", "negative_count", library(2, (1, 6, 640, 0), b"", -1))
put("address_library", "negative_name", struct.pack("<i4ii", 1, 1, 5, 97, 0, -4))

put("vr_table", "two_entries", b"id,offset\n2,1.4.15.0\n56606,0x00A01280\n510713,1EB59C8\n")
put("vr_table", "crlf_bom_quoted", b"\xef\xbb\xbfid,offset\r\n2,\"1.4\"\"15\"\r\n00056606,B18A50,extra\r\n1,0x1\r\n")
put("vr_table", "unordered", b"id,offset\n3,label\n30,3\n10,1\n20,2")
put("vr_table", "too_few", b"id,offset\n2,x\n1,1\n")
put("vr_table", "too_many", b"id,offset\n1,x\n1,1\n2,2\n")
put("vr_table", "empty_line", b"id,offset\n2,x\n1,1\n\n2,2\n")
put("vr_table", "bad_numbers", b"id,offset\n2,x\n-1,+1\n 18446744073709551616,100000000\n")
put("vr_table", "short_rows", b"id\n1\n5\n")

for name, text in (("se", "1.5.97.0"), ("ae", "1.6.640.0"), ("vr", "1.4.15.0"), ("three", "1.5.97"),
                   ("five", "1.2.3.4.5"), ("wide", "1.6.70000.0"), ("letters", "1.x.97.0"),
                   ("signs", " -1.+2.\t3.4"), ("empty_piece", "1..2.3"), ("trailing_dot", "1.6."),
                   ("empty", "")):
    put("product_version", name, text.encode("utf-16-le"))

for name, line, path, message in (("windows_src", 12, b"C:\\build\\proj\\src\\main", b"interface is null"),
                                  ("include_then_src", 70, b"/w/include/REL/x/src/y.h", b"m"),
                                  ("dots", 5, b"a/./b/../../../src/c.cpp", b"{} not a format"),
                                  ("no_component", 1, b"\\\\server\\share\\x.cpp", b"\xff\xfe bytes"),
                                  ("empty", 0, b"", b"")):
    put("report_body", name, struct.pack("<I", line) + path + b"\0" + message)

# A small 64-bit image: headers, one section that holds a resource tree leading to a version resource.
def pe(dll=False):
    section_rva, raw = 0x1000, 0x200
    version = "1.5.97.0".encode("utf-16-le") + b"\0\0"
    def block(key, value=b"", children=b"", text=False):
        body = key.encode("utf-16-le") + b"\0\0"
        body += b"\0" * ((-(6 + len(body))) % 4) + value
        body += b"\0" * ((-(6 + len(body))) % 4) + children
        vlen = len(value) // 2 if text else len(value)
        return struct.pack("<HHH", 6 + len(body), vlen, 1 if text else 0) + body
    value = block("ProductVersion", version, text=True)
    info = block("VS_VERSION_INFO", b"\0" * 52,
                 block("StringFileInfo", children=block("040904B0", children=value, text=True), text=True))
    def directory(entries):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(entries)) + b"".join(struct.pack("<II", *e) for e in entries)
    tree = directory([(16, 0x80000018)]) + directory([(1, 0x80000030)]) + directory([(0x409, 0x48)])
    tree += struct.pack("<IIII", section_rva + len(tree) + 16, len(info), 0, 0) + info
    optional = struct.pack("<HBBIIIIIQ", 0x20B, 0, 0, 0, 0, 0, 0, 0, 0x140000000).ljust(108, b"\0")
    optional += struct.pack("<I", 16) + b"\0" * 16 + struct.pack("<II", section_rva, len(tree)) + b"\0" * 104
    headers = b"MZ".ljust(0x3C, b"\0") + struct.pack("<I", 0x40) + b"PE\0\0"
    headers += struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, len(optional), 0x2022 if dll else 0x22) + optional
    headers += b".rsrc\0\0\0" + struct.pack("<IIII", len(tree), section_rva, len(tree), raw) + b"\0" * 16
    return headers.ljust(raw, b"\0") + tree


put("pe_image", "version_resource", pe())
put("pe_image", "library", pe(dll=True))
put("pe_image", "headers_only", pe()[:0x200])
put("key_values", "libraryfolders", b'"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Steam"\n'
    b'\t\t"apps"\n\t\t{\n\t\t\t"489830"\t\t"1"\n\t\t}\n\t}\n\t"1"\t\t"D:\\\\Lib"\n}\n')
put("key_values", "manifest", b'"AppState"\n{\n\t"appid"\t\t"489830"\n\t"installdir"\t\t"Skyrim Special Edition"\n}\n')
put("key_values", "bom_and_comment", b'\xef\xbb\xbf// x\n"a" { "b" "c\\"d" }\n')
put("key_values", "unclosed", b'"a" { "b" { "c"')
put("mod_organizer", "ini", b'\xef\xbb\xbf[General]\r\ngamePath=@ByteArray(C:\\\\Steam\\\\common\\\\Skyrim)\r\n'
    b'selected_profile=@ByteArray(Default)\r\n[Settings]\r\nbase_directory=D:/MO2\r\n'
    b'mod_directory=%BASE_DIR%/mods\r\noverwrite_directory="E:/a;b"\r\n')
put("mod_organizer", "escapes", b'[General]\ngamePath="C:\\x263a \\"q\\" ; c\n')
put("mod_organizer", "modlist", b'# generated\r\n+Top\r\n-Off\r\n+Frameworks_separator\r\n*DLC: Dawnguard\r\n+../x\r\n')
put("launcher_files", "heroic_installed", b'{"installed": [{"appName": "1711230643", "install_path": "/g/Skyrim"}]}')
put("launcher_files", "heroic_config", b'{"1711230643": {"winePrefix": "/g/Prefixes/Skyrim"}, "version": "v0"}')
put("launcher_files", "lutris", b'game:\n  exe: drive_c/Games/SkyrimSE.exe\n  prefix: \'/g/it\'\'s\'\nwine: {}\n')

# The log saved again as people send it: with a UTF-8 byte order mark, as UTF-16 in either byte
# order, and as UTF-16 cut inside a surrogate pair and inside a code unit.
with open(os.path.join(here, "corpus", "log_reader", "activation.log"), "rb") as f:
    log = f.read().decode("utf-8")
put("log_reader", "activation_utf8_bom.log", b"\xef\xbb\xbf" + log.encode("utf-8"))
put("log_reader", "activation_utf16le.log", b"\xff\xfe" + log.encode("utf-16-le"))
put("log_reader", "activation_utf16be.log", b"\xfe\xff" + log.encode("utf-16-be"))
put("log_reader", "utf16le_cut_in_pair.log", b"\xff\xfe" + (log[:200] + "\U0001F43B").encode("utf-16-le")[:-2])
put("log_reader", "utf16be_odd_byte.log", b"\xfe\xff" + log[:200].encode("utf-16-be") + b"\x00")
