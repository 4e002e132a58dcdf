"""What the benchmarks that time the checker as a whole program share: running it, reading what a
program counted, and printing the table of results."""

import argparse
import os
import subprocess
import sys
import time


def arguments(*programs):
    """The command line: --checker, each of the programs named (a path each), --writer, --dir, and
    --mib and --runs with their defaults."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--checker", required=True)
    for name in programs:
        parser.add_argument(name, required=True)
    parser.add_argument("--writer", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5)
    return parser.parse_args()


def counts(text):
    """The "name value" lines a program printed."""
    out = {}
    for line in text.splitlines():
        name, _, value = line.rpartition(" ")
        if value.isdigit():
            out[name] = int(value)
    return out


def timed(command):
    """The run's seconds and its peak resident memory in MiB, its output thrown away."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped by wait4
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def report(header, rows, wrong):
    """Prints the rows under the header in columns, then each wrong result; the exit code: 1 if any."""
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
    for message in wrong:
        print(f"WRONG RESULT: {message}", file=sys.stderr)
    return 1 if wrong else 0
