#!/usr/bin/env python3
"""Tells in words what one session of the simulated game showed, then prints the plugin's log.

The session prints its findings as key=value lines, then "---- <log file>" and the log. This reads
that output and says what was loaded, which of the five patches were written, which hooks the
engine reached and what the fix-up changed, for a reader who has never seen the raw keys.

    summarize.py --title TEXT [--details] OUTPUT_FILE
"""
import argparse
import re
import sys
from collections import Counter

CALL_PATCHES = [
    ("annotations", "the call to the annotation conversion"),
    ("call_a", "the call to HookedCallA"),
    ("call_b", "the call to HookedCallB"),
]
LOG_LINE = re.compile(r"^\[[^]]*\] \[(?P<level>[a-z]+)\] \[\d+\] (?P<message>.*)$")
RENAME = re.compile(r"^    (?P<from>\S+) -> (?P<to>\S+)$")


def parse(text):
    """Splits the session's output into its key=value findings, the log file's name and its lines."""
    values, log_name, log = {}, None, []
    for line in text.splitlines():
        line = line.rstrip("\r")
        if log_name is not None:
            log.append(line)
        elif line.startswith("---- "):
            log_name = line[5:]
        elif "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return values, log_name, log


def count(values, key):
    try:
        return int(values[key], 0)
    except (KeyError, ValueError):
        return None


def plural(n, one, many=None):
    return f"{n} {one if n == 1 else (many or one + 's')}"


def binding_text(item):
    """One binding trigger as the session prints it: time:event id:payload ("-" for none)."""
    time, event, payload = (item.split(":", 2) + ["", ""])[:3]
    return f"at {time} s event {event}" + (f" with the payload \"{payload}\"" if payload not in ("", "-") else "")


def patches(values):
    written, missed = [], []
    for key, what in CALL_PATCHES:
        if values.get(f"{key}.destination") == "plugin code":
            where = "the host's branch pool" if "pool" in values.get(f"{key}.block", "") else "a block of its own"
            written.append(f"{what}, through a stub in {where}")
        else:
            missed.append(what)
    for ok, what in ((values.get("nops") == "90 90 90 90 90", "the five no-operations"),
                     (values.get("activate_entry") == "plugin code", "the Activate entry of the clip generator's table")):
        (written if ok else missed).append(what)
    return written, missed


def hooks(values):
    reached = []
    binding = values.get("binding.triggers", "").split()
    if binding:
        reached.append("the annotation conversion: it built " + plural(len(binding), "binding trigger") + ", "
                       + ", ".join(binding_text(item) for item in binding))
    for key, name in (("call_a", "HookedCallA"), ("call_b", "HookedCallB")):
        if count(values, f"{key}.engine_calls"):
            passed = values.get(f"{key}.engine_args") == "passed on"
            reached.append(f"{name}: " + ("it passed the engine's own call on, then fixed the clip's triggers"
                                          if passed else "the engine's own call received other arguments"))
    if count(values, "activate.engine_calls"):
        reached.append("the Activate hook: it reported the activation around the engine's own Activate")
    return reached


def fixups(log):
    messages = [m.group("message") for m in map(LOG_LINE.match, log) if m]
    runs = sum(1 for m in messages if m.startswith("    == fixing up sync clip triggers"))
    renames = Counter(f"{r.group('from')} -> {r.group('to')}" for r in map(RENAME.match, messages) if r)
    problems = [m.strip() for m in messages
                if m.startswith("    no match") or m.startswith("    failed") or m == "    invalid id!"
                or "out of bounds" in m]
    errors = sum(1 for m in log if "] [error] [" in m or "] [critical] [" in m)
    return runs, renames, problems, errors


def summarize(title, values, log_name, log):
    out = [f"==== {title}"]
    loaded = values.get("loaded")
    if loaded:
        out.append(f"Loaded: the simulated host loaded the plugin; its load entry point returned {loaded}.")
    else:
        out.append("Loaded: the plugin was not loaded (" + values.get("error", "no reason given") + ").")
    written, missed = patches(values)
    out.append(f"Patches: {len(written)} of 5 written")
    out += [f"  - {what}" for what in written]
    out += [f"  - not written: {what}" for what in missed]
    reached = hooks(values)
    out.append("Hooks the engine reached:" if reached else "Hooks the engine reached: none")
    out += [f"  - {what}" for what in reached]
    runs, renames, problems, errors = fixups(log)
    if runs:
        changed = ", ".join(f"{pair} ({plural(n, 'time')})" for pair, n in renames.items()) or "no trigger"
        out.append(f"Fix-up: ran {plural(runs, 'time')}; it pointed {changed}.")
    else:
        out.append("Fix-up: did not run.")
    if problems:
        out.append("  could not rewrite: " + "; ".join(dict.fromkeys(problems)))
    out.append(f"Log: {plural(len([line for line in log if line]), 'line')}, "
               f"{plural(errors, 'error') if errors else 'no error'} (shown below).")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--details", action="store_true", help="also print the session's raw findings")
    parser.add_argument("output")
    args = parser.parse_args()
    with open(args.output, encoding="utf-8", errors="replace") as f:
        values, log_name, log = parse(f.read())
    lines = summarize(args.title, values, log_name, log)
    if args.details:
        lines += ["", "The session's raw findings:"] + [f"  {k}={v}" for k, v in values.items()]
    else:
        lines.append(f"Raw findings of the session: {args.output} (--details prints them).")
    lines += ["", f"The plugin's log, {log_name or 'not found'}:"] + log
    print("\n".join(lines))
    return 0 if values.get("loaded") == "true" else 1


if __name__ == "__main__":
    sys.exit(main())
