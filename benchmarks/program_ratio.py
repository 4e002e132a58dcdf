#!/usr/bin/env python3
"""Times tcmwd-check --log-file as a whole program beside a baseline program built the same way.

Usage: program_ratio.py --checker PATH --baseline PATH --writer PATH --dir DIR [--mib N] [--runs N]

For each mix of the benchmark's generated log (benchmarks/log/GeneratedLog.h), the writer puts a log
of N MiB (default 256) into DIR; the checker's summary (--json) and the baseline must count the lines
it wrote, and the checker must know every one of them. Then the two programs run in turns, A B A B,
after one run of each that is not counted; each run is the whole process, start to exit, its output
thrown away. The ratio is taken run pair by run pair and its median printed beside the medians of
the times (target: at most 2). A wrong count makes the exit code 1; a missed target does not. Each
log is removed once timed.
"""

import json
import os
import statistics
import subprocess
import sys

from program_runs import arguments, counts, report, timed

MIXES = ("fixups", "reports")
TARGET = 2.0


def main():
    args = arguments("--baseline")

    wrong = []
    rows = []
    for mix in MIXES:
        log = os.path.join(args.dir, f"tcmwd-bench-{mix}.log")
        try:
            written = counts(subprocess.run([args.writer, mix, str(args.mib), log], capture_output=True, text=True,
                                            check=True).stdout)
            summary = json.loads(subprocess.run([args.checker, "--log-file", log, "--json"], capture_output=True,
                                                text=True, check=False).stdout)["summary"]
            baseline = counts(subprocess.run([args.baseline, log], capture_output=True, text=True,
                                             check=False).stdout)
            if (summary["run"]["lines"] != written["lines"] or summary["unknown_lines"]["count"] != 0
                    or summary["unfinished"] or len(summary["clips"]) != written["clips"]):
                wrong.append(f"{mix}: the checker's summary does not count what the log holds")
            if baseline.get("lines") != written["lines"] or baseline.get("threads") != written["threads"] + 1:
                wrong.append(f"{mix}: the baseline does not count what the log holds")
            checker = [args.checker, "--log-file", log]
            split = [args.baseline, log]
            timed(checker)
            timed(split)
            a, b = [], []
            for _ in range(args.runs):
                a.append(timed(checker)[0])
                b.append(timed(split)[0])
        finally:
            if os.path.exists(log):
                os.remove(log)
        ratio = statistics.median(x / y for x, y in zip(a, b))
        rows.append((f"--log-file vs four fields, whole program, {mix} ({written['bytes'] / (1 << 20):.0f} MiB)",
                     f"{statistics.median(a):.3f} s", f"{statistics.median(b):.3f} s", f"{ratio:.2f}",
                     f"<= {TARGET}", "met" if ratio <= TARGET else "NOT MET"))

    header = ("what", "checker", "baseline", "ratio", "target", "verdict")
    return report(header, rows, wrong)


if __name__ == "__main__":
    sys.exit(main())
