#!/usr/bin/env python3
"""Prints the targets' ratios from the benchmarks' JSON results (median of the repetitions).

Usage: ratios.py RESULT.json... [--wine WINE.txt]

A benchmark that found no real file is listed as skipped; one whose result was wrong makes the
exit code 1. Missing a target does not: the table says so.
"""

import json
import statistics
import sys

MIB = 1 << 20

# (what, project benchmark, baseline benchmark, kind, target)
#   "at_most":   project / baseline <= target
#   "faster":    baseline / project >= target
TARGETS = [
    ("SE load into a fresh section vs first-touch floor",
     "BM_SELoad:project_ns", "BM_SELoad:first_touch_floor_ns", "at_most", 1.3),
    ("SE load vs literal ifstream decoder + std::sort",
     "BM_SELoad:project_ns", "BM_SELoad:literal_ifstream_ns", "faster", 3.0),
    ("SE decode into a touched table vs memcpy of the table",
     "BM_SEDecodeWarm:project_ns", "BM_SEDecodeWarm:memcpy_ns", "at_most", 1.5),
    ("VR table load vs one memchr pass for line ends",
     "BM_VRLoad:project_ns", "BM_VRLoad:memchr_lines_ns", "at_most", 3.0),
    ("VR table load vs getline + istringstream",
     "BM_VRLoad:project_ns", "BM_VRLoad:getline_istringstream_ns", "faster", 10.0),
    ("id2offset vs std::lower_bound, 1024 random present ids",
     "BM_SELookup:project_ns", "BM_SELookup:lower_bound_ns", "at_most", 1.1),
    ("fix-up of 64 prefixed triggers vs writing its log lines alone",
     "BM_FixUp:project_ns", "BM_FixUp:log_lines_alone_ns", "at_most", 1.3),
    ("log summary vs splitting its lines into four fields",
     "BM_LogSummary:project_ns", "BM_LogSummary:four_fields_ns", "at_most", 2.0),
    ("log summary vs four fields, full activation reports",
     "BM_LogSummaryReports:project_ns", "BM_LogSummaryReports:four_fields_ns", "at_most", 2.0),
    ("log summary of the fix-ups log saved as UTF-16 vs of its UTF-8 form",
     "BM_LogSummaryUtf16:project_ns", "BM_LogSummaryUtf16:utf8_ns", "at_most", 2.0),
    ("Steam list of 800,000 libraries vs reading and parsing its text",
     "BM_SteamLibraries:project_ns", "BM_SteamLibraries:parse_ns", "at_most", 1.5),
]

# The log summaries: (benchmark, which log).
LOG_SUMMARIES = [("BM_LogSummary", "fix-ups"), ("BM_LogSummaryReports", "activation reports"),
                 ("BM_LogSummaryUtf16", "fix-ups as UTF-16")]

def load(paths):
    medians, counters, errors = {}, {}, {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for run in data.get("benchmarks", []):
            name = run["name"].split("/")[0]
            if run.get("error_occurred"):
                errors[name] = run.get("error_message", "")
                continue
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                continue
            counters[name] = {k: v for k, v in run.items()
                              if k in ("extra_bytes", "file_bytes", "peak_bytes", "log_bytes")}
            # Each side's mean time per call, in nanoseconds.
            for key, value in run.items():
                if key.endswith("_ns"):
                    medians[f"{name}:{key}"] = value * 1e-9
    return medians, counters, errors


def figure(seconds):
    if seconds < 1e-6:
        return f"{seconds * 1e9:.1f} ns"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def wine_figures(path):
    values = {"load_ns": [], "floor_ns": []}
    with open(path, errors="replace") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key in values and value.isdigit():
                values[key].append(int(value))
    if not values["load_ns"] or not values["floor_ns"]:
        return None
    return (statistics.median(values["load_ns"]) * 1e-9, statistics.median(values["floor_ns"]) * 1e-9,
            len(values["load_ns"]))


def main(argv):
    wine = None
    paths = []
    args = iter(argv)
    for arg in args:
        if arg == "--wine":
            wine = next(args)
        else:
            paths.append(arg)
    medians, counters, errors = load(paths)

    wrong = {name: message for name, message in errors.items() if not message.startswith("skipped")}
    rows = []
    for what, project, baseline, kind, target in TARGETS:
        missing = [name for name in (project, baseline) if name not in medians]
        if missing:
            reason = "; ".join(errors.get(name.split(":")[0], "not run") for name in missing)
            rows.append((what, "-", "-", "-", f"{'<=' if kind == 'at_most' else '>='} {target}", reason))
            continue
        p, b = medians[project], medians[baseline]
        if kind == "at_most":
            ratio, met, shown = p / b, p / b <= target, f"<= {target}"
        else:
            ratio, met, shown = b / p, b / p >= target, f">= {target} faster"
        rows.append((what, figure(p), figure(b), f"{ratio:.2f}", shown, "met" if met else "NOT MET"))

    extra = counters.get("BM_SELoad", {})
    if "extra_bytes" in extra:
        e, size = extra["extra_bytes"], extra["file_bytes"]
        rows.append(("extra heap during the SE load, beyond the table", f"{e / MIB:.3f} MiB",
                     f"file {size / MIB:.3f} MiB", f"{e / size:.3f}", "<= file + 1 MiB",
                     "met" if e <= size + MIB else "NOT MET"))

    for name, log in LOG_SUMMARIES:
        summary = counters.get(name, {})
        if "peak_bytes" not in summary:
            continue
        peak, size = summary["peak_bytes"], summary["log_bytes"]
        rows.append((f"heap peak of the log summary ({log})", f"{peak / MIB:.3f} MiB", f"log {size / MIB:.0f} MiB",
                     f"{peak / size:.4f}", "<= 64 MiB", "met" if peak <= 64 * MIB else "NOT MET"))
        project = medians.get(f"{name}:project_ns")
        if project:
            rows.append((f"log summary throughput ({log})", f"{size / MIB / project:.0f} MiB/s", "-", "-", "-", "-"))

    header = ("what", "project", "baseline", "ratio", "target", "verdict")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())

    if wine:
        figures = wine_figures(wine)
        print()
        if figures:
            load_s, floor_s, rounds = figures
            native = medians.get("BM_SELoad:project_ns")
            print(f"simulated game under wine (SE, {rounds} rounds, medians): whole load {figure(load_s)}, "
                  f"fresh paging-file section first touch {figure(floor_s)}, ratio {load_s / floor_s:.2f}"
                  + (f"; native load {figure(native)}" if native else ""))
        else:
            print(f"simulated game under wine: no figures (see {wine})")

    for name, message in sorted(wrong.items()):
        print(f"WRONG RESULT: {name}: {message}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
