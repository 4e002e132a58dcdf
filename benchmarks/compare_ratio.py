#!/usr/bin/env python3
"""Times tcmwd-check --log-file NEW --compare OLD as a whole program beside reading each log alone.

Usage: compare_ratio.py --checker PATH --writer PATH --dir DIR [--mib N] [--runs N]

For each mix of the benchmark's generated logs (benchmarks/log/GeneratedLog.h), the writer puts two
logs of N MiB (default 256) into DIR, an old run and a new one of the same clips; the comparison
(--json) must compare every clip of the new run with the old one's and count the new run's lines. Then three programs run in turns, after one run of each that is not counted: the
comparison, the old log read alone and the new log read alone (--log-file). The ratio is the
comparison's time over the sum of the two reads, taken turn by turn; its median is printed beside the
medians of the times (target: at most 1.2), with the comparison's peak resident memory (target: at
most 64 MiB). A wrong result makes the exit code 1; a missed target does not. Each log is removed
once timed.
"""

import json
import os
import statistics
import subprocess
import sys

from program_runs import arguments, counts, report, timed

PAIRS = (("fixups", "fixups"), ("reports", "reports"))
TARGET = 1.2
PEAK_TARGET_MIB = 64


def main():
    args = arguments()

    wrong = []
    rows = []
    for old_mix, new_mix in PAIRS:
        old = os.path.join(args.dir, f"tcmwd-bench-old-{old_mix}.log")
        new = os.path.join(args.dir, f"tcmwd-bench-new-{new_mix}.log")
        try:
            subprocess.run([args.writer, old_mix, str(args.mib), old], capture_output=True, check=True)
            written = counts(subprocess.run([args.writer, new_mix, str(args.mib), new], capture_output=True,
                                            text=True, check=True).stdout)
            answer = json.loads(subprocess.run([args.checker, "--log-file", new, "--compare", old, "--json"],
                                               capture_output=True, text=True, check=False).stdout)
            summary, comparison = answer["summary"], answer["comparison"]
            if (answer["problem"] is not None or summary["run"]["lines"] != written["lines"]
                    or len(comparison["clips"]) != written["clips"] or not comparison["as_before"]):
                wrong.append(f"{new_mix}: the comparison does not hold what the logs hold")
            compare = [args.checker, "--log-file", new, "--compare", old]
            alone_old = [args.checker, "--log-file", old]
            alone_new = [args.checker, "--log-file", new]
            for command in (compare, alone_old, alone_new):
                timed(command)
            both, first, second, peaks = [], [], [], []
            for _ in range(args.runs):
                seconds, peak = timed(compare)
                both.append(seconds)
                peaks.append(peak)
                first.append(timed(alone_old)[0])
                second.append(timed(alone_new)[0])
        finally:
            for log in (old, new):
                if os.path.exists(log):
                    os.remove(log)
        ratio = statistics.median(c / (a + b) for c, a, b in zip(both, first, second))
        peak = max(peaks)
        rows.append((f"--compare vs reading each alone, {new_mix} mix ({args.mib} MiB each)",
                     f"{statistics.median(both):.3f} s",
                     f"{statistics.median(first):.3f} + {statistics.median(second):.3f} s", f"{ratio:.2f}",
                     f"<= {TARGET}", "met" if ratio <= TARGET else "NOT MET"))
        rows.append((f"peak resident memory of --compare, {new_mix} mix", f"{peak:.1f} MiB", "", "",
                     f"<= {PEAK_TARGET_MIB} MiB", "met" if peak <= PEAK_TARGET_MIB else "NOT MET"))

    header = ("what", "compare", "each alone", "ratio", "target", "verdict")
    return report(header, rows, wrong)


if __name__ == "__main__":
    sys.exit(main())
