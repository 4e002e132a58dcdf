#!/usr/bin/env python3
"""Opens a release archive and checks it.

The mod archive (--kind mod): the name carries the version, the layout mirrors the game's Data
folder (without Data/ itself), the library is the one the tests ran (by its SHA-256), it is a 64-bit
Windows library exporting the plugin's entry points, and a PDB beside it is the one that belongs to
it (the CodeView record of the library names it and carries its GUID and age).

The checker's archives (--kind check-windows, check-linux): the name, the files and their layout,
the program is the one the tests ran, stripped, a 64-bit console program (Windows) or a fully static
executable without a program interpreter, mode 0755 (Linux), and its --version names the plugin's
version. The Windows checker's README.txt has Windows line ends.

With --built-in, no file of the archive holds the folder the build ran in, in any of the forms a
compiler or a linker writes it (the build maps its sources to paths relative to the project)."""

import argparse
import hashlib
import pathlib
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile

ENTRY_POINTS = {"SKSEPlugin_Version", "SKSEPlugin_Query", "SKSEPlugin_Load"}
MACHINE_X64 = 0x8664
IMAGE_FILE_DLL = 0x2000
EXPORT_DIRECTORY = 0
DEBUG_DIRECTORY = 6
DEBUG_TYPE_CODEVIEW = 2
MSF_MAGIC = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
SUBSYSTEM_CONSOLE = 3
ELF_MACHINE_X86_64 = 62
PT_DYNAMIC = 2
PT_INTERP = 3
SHT_SYMTAB = 2
CHECK_PROGRAM = "tcmwd-check"
CHECK_TEXT = "README.txt"
PDB_INFO_STREAM = 1


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Image:
    """Just enough of a Windows image read from its bytes."""

    def __init__(self, data):
        self.data = data
        check(data[:2] == b"MZ", "the library has no MZ header")
        nt = struct.unpack_from("<I", data, 0x3C)[0]
        check(data[nt:nt + 4] == b"PE\0\0", "the library has no PE header")
        machine, sections, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, nt + 4)
        self.machine = machine
        self.characteristics = characteristics
        self.symbol_table, self.symbol_count = struct.unpack_from("<II", data, nt + 12)
        optional = nt + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        check(magic == 0x20B, "the library is not a 64-bit image")
        count = struct.unpack_from("<I", data, optional + 108)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((va, max(vsize, raw_size), raw))
        # Names longer than eight bytes point into the symbol table's strings ("/4"): only debug
        # sections have them in a program built here.
        self.section_names = [data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii", "replace")
                              for i in range(sections)]

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise Failure(f"address {rva:#x} lies in no section of the library")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directories[EXPORT_DIRECTORY]
        check(size != 0, "the library exports nothing")
        at = self.offset(rva)
        names, name_table = struct.unpack_from("<I", self.data, at + 24)[0], struct.unpack_from("<I", self.data, at + 32)[0]
        table = self.offset(name_table)
        return {self.c_string(struct.unpack_from("<I", self.data, table + 4 * i)[0]) for i in range(names)}

    def codeview(self):
        """(GUID, age, PDB name) of the library's CodeView record, or None."""
        if len(self.directories) <= DEBUG_DIRECTORY:
            return None
        rva, size = self.directories[DEBUG_DIRECTORY]
        at = self.offset(rva) if size else 0
        for i in range(size // 28):
            entry = struct.unpack_from("<IIHHIIII", self.data, at + 28 * i)
            kind, data_size, pointer = entry[4], entry[5], entry[7]
            if kind == DEBUG_TYPE_CODEVIEW:
                record = self.data[pointer:pointer + data_size]
                check(record[:4] == b"RSDS", "the CodeView record is not of the PDB 7.0 kind")
                guid, age = record[4:20], struct.unpack_from("<I", record, 20)[0]
                return guid, age, record[24:].split(b"\0")[0].decode("utf-8")
        return None


def pdb_signature(data):
    """(GUID, age) of a PDB from its information stream."""
    check(data[:len(MSF_MAGIC)] == MSF_MAGIC, "the PDB is not an MSF 7.00 file")
    block_size, _, _, directory_bytes, _, block_map = struct.unpack_from("<IIIIII", data, len(MSF_MAGIC))

    def block(index):
        return data[index * block_size:(index + 1) * block_size]

    directory_blocks = (directory_bytes + block_size - 1) // block_size
    pointers = struct.unpack_from(f"<{directory_blocks}I", block(block_map))
    directory = b"".join(block(p) for p in pointers)[:directory_bytes]
    streams = struct.unpack_from("<I", directory)[0]
    sizes = struct.unpack_from(f"<{streams}I", directory, 4)
    at = 4 + 4 * streams
    for stream in range(PDB_INFO_STREAM):
        size = sizes[stream] if sizes[stream] != 0xFFFFFFFF else 0
        at += 4 * ((size + block_size - 1) // block_size)
    first = struct.unpack_from("<I", directory, at)[0]
    info = block(first)
    _, _, age = struct.unpack_from("<III", info)
    return info[12:28], age


def check_no_build_folder(files, folder):
    """No file names the folder it was built in: as UTF-8 or UTF-16 text, with either slash."""
    if folder is None:
        return
    text = str(folder.resolve()).rstrip("/")
    forms = {text, text.replace("/", "\\")}
    needles = [f.encode("utf-8") for f in forms] + [f.encode("utf-16-le") for f in forms]
    for name, data in files.items():
        for needle in needles:
            check(needle not in data, f"{name} holds the folder it was built in, {text}")


def check_crlf(name, data):
    lines = data.split(b"\n")
    check(lines[-1] == b"", f"{name} does not end with a line end")
    bare = [i + 1 for i, line in enumerate(lines[:-1]) if not line.endswith(b"\r")]
    check(not bare, f"{name} has lines without a Windows line end (CR LF): {bare[:5]}")


def check_elf(data):
    """A 64-bit x86 executable that needs no program interpreter and no shared library, stripped."""
    check(data[:4] == b"\x7fELF", "the program is not an ELF file")
    check(data[4] == 2 and data[5] == 1, "the program is not a 64-bit little-endian ELF file")
    machine = struct.unpack_from("<H", data, 18)[0]
    check(machine == ELF_MACHINE_X86_64, "the program is not built for x86-64")
    phoff, shoff = struct.unpack_from("<QQ", data, 32)
    phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", data, 54)
    kinds = [struct.unpack_from("<I", data, phoff + i * phentsize)[0] for i in range(phnum)]
    check(PT_INTERP not in kinds, "the program names a program interpreter: it is not static")
    check(PT_DYNAMIC not in kinds, "the program has a dynamic section: it is not fully static")
    types = [struct.unpack_from("<I", data, shoff + i * shentsize + 4)[0] for i in range(shnum)]
    check(SHT_SYMTAB not in types, "the program keeps its symbol table: it is not stripped")


def check_pe_program(data):
    image = Image(data)
    check(image.machine == MACHINE_X64, "the program is not built for x64")
    check(not image.characteristics & IMAGE_FILE_DLL, "the image is a library, not a program")
    check(image.subsystem == SUBSYSTEM_CONSOLE, f"the program's subsystem is {image.subsystem}, not the console")
    check(image.symbol_table == 0 and image.symbol_count == 0, "the program keeps its symbol table: it is not stripped")
    debug = [n for n in image.section_names if n.startswith(".debug") or n.startswith("/")]
    check(not debug, f"the program keeps debug sections {debug}: it is not stripped")


def run_version(program, data, run_with, name, version):
    """Runs the program's --version from a copy of the packed bytes."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / program
        path.write_bytes(data)
        path.chmod(0o755)
        # One program, named by its path (which may hold blanks): no command line to split.
        command = ([run_with] if run_with else []) + [str(path), "--version"]
        result = subprocess.run(command, capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    expected = f"tcmwd-check for {name} {version}"
    check(result.returncode == 0, f"{program} --version ended with {result.returncode}: {result.stderr}")
    check(result.stdout.strip() == expected, f"{program} --version says {result.stdout.strip()!r}, not {expected!r}")


def check_windows_checker(args):
    expected_name = f"{args.name}-check-{args.version}-windows.zip"
    program = f"{CHECK_PROGRAM}.exe"
    check(args.archive.name == expected_name, f"the archive {args.archive.name} is not named {expected_name}")
    with zipfile.ZipFile(args.archive) as archive:
        check(archive.testzip() is None, "the archive is damaged")
        files = sorted(i.filename for i in archive.infolist())
        expected = sorted([program, CHECK_TEXT])
        check(files == expected, f"the archive holds {files}, expected {expected}")
        data = archive.read(program)
        text = archive.read(CHECK_TEXT)
        check(text.strip(), f"{CHECK_TEXT} is empty")
        check_crlf(CHECK_TEXT, text)
    return program, data


def check_linux_checker(args):
    stem = f"{args.name}-check-{args.version}-linux-x86_64"
    check(args.archive.name == f"{stem}.tar.gz", f"the archive {args.archive.name} is not named {stem}.tar.gz")
    with tarfile.open(args.archive, "r:gz") as archive:
        members = {m.name: m for m in archive.getmembers()}
        expected = sorted([stem, f"{stem}/{CHECK_PROGRAM}", f"{stem}/{CHECK_TEXT}"])
        check(sorted(members) == expected, f"the archive holds {sorted(members)}, expected {expected}")
        check(members[stem].isdir(), f"{stem} is not a folder")
        program = members[f"{stem}/{CHECK_PROGRAM}"]
        check(program.isfile(), f"{program.name} is not a plain file")
        check(program.mode & 0o7777 == 0o755, f"{program.name} has the mode {program.mode & 0o7777:o}, not 755")
        data = archive.extractfile(program).read()
        check(archive.extractfile(members[f"{stem}/{CHECK_TEXT}"]).read().strip(), f"{CHECK_TEXT} is empty")
    return CHECK_PROGRAM, data


def main_checker(args):
    try:
        if args.kind == "check-windows":
            program, data = check_windows_checker(args)
            check_pe_program(data)
        else:
            program, data = check_linux_checker(args)
            check_elf(data)
        tested = args.tested.read_text().split()[0]
        shipped = hashlib.sha256(data).hexdigest()
        check(shipped == tested, f"the program in the archive ({shipped}) is not the one the tests ran ({tested})")
        check_no_build_folder({program: data}, args.built_in)
        run_version(program, data, args.run_with, args.name, args.version)
    except Failure as failure:
        print(f"check_archive: {args.archive}: {failure}", file=sys.stderr)
        return 1
    print(f"check_archive: {args.archive}: {program}, stripped, the tested program, sha256 {shipped}, "
          f"--version {args.version}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive", type=pathlib.Path)
    parser.add_argument("--kind", choices=["mod", "check-windows", "check-linux"], default="mod")
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--tested", required=True, type=pathlib.Path,
                        help="sha256sum line of the tested library or program")
    parser.add_argument("--pdb", action="store_true", help="the archive must carry the library's PDB")
    parser.add_argument("--run-with", default="", help="program that runs the program (the build's wine-run.sh for the .exe)")
    parser.add_argument("--built-in", type=pathlib.Path, help="the project's folder, which no file may name")
    args = parser.parse_args()
    if args.kind != "mod":
        return main_checker(args)

    dll = f"SKSE/Plugins/{args.name}.dll"
    pdb = f"SKSE/Plugins/{args.name}.pdb"
    try:
        check(args.archive.name == f"{args.name}-{args.version}.zip",
              f"the archive {args.archive.name} is not named {args.name}-{args.version}.zip")
        with zipfile.ZipFile(args.archive) as archive:
            check(archive.testzip() is None, "the archive is damaged")
            files = sorted(i.filename for i in archive.infolist() if not i.is_dir())
            expected = sorted([dll, pdb] if args.pdb else [dll])
            check(files == expected, f"the archive holds {files}, expected {expected}")
            for info in archive.infolist():
                check(not info.filename.lower().startswith("data/"), "the archive starts with a Data folder")
                check("\\" not in info.filename and not info.filename.startswith("/"),
                      f"{info.filename} is no relative path with forward slashes")
            library = archive.read(dll)
            symbols = archive.read(pdb) if args.pdb else None

        tested = args.tested.read_text().split()[0]
        shipped = hashlib.sha256(library).hexdigest()
        check(shipped == tested, f"the library in the archive ({shipped}) is not the one the tests ran ({tested})")

        image = Image(library)
        check(image.machine == MACHINE_X64, "the library is not built for x64")
        check(image.characteristics & IMAGE_FILE_DLL, "the image is not a library")
        exports = image.exports()
        check(exports == ENTRY_POINTS, f"the library exports {sorted(exports)}, expected {sorted(ENTRY_POINTS)}")

        if symbols is not None:
            record = image.codeview()
            check(record is not None, "the library has no CodeView record naming its PDB")
            guid, age, name = record
            check(name == f"{args.name}.pdb", f"the library names its PDB {name!r}, not {args.name}.pdb")
            pdb_guid, pdb_age = pdb_signature(symbols)
            check(pdb_guid == guid, "the PDB's GUID differs from the library's: it belongs to another build")
            check(pdb_age == age, f"the PDB's age {pdb_age} differs from the library's {age}")
        files = {dll: library}
        if symbols is not None:
            files[pdb] = symbols
        check_no_build_folder(files, args.built_in)
    except Failure as failure:
        print(f"check_archive: {args.archive}: {failure}", file=sys.stderr)
        return 1
    print(f"check_archive: {args.archive}: {dll}{' and its PDB' if args.pdb else ''}, the tested library, "
          f"sha256 {shipped}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
