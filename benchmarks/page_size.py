#!/usr/bin/env python3
"""The log page of a long log: its size, the time and peak memory to write it, Chromium's time to show it.

Usage: page_size.py --checker PATH --dir DIR [--activations N] [--clips N] [--no-browser]

Writes into DIR a log of N activation reports (default 90,000) over the given number of clips
(default 1,000), every one with triggers of its own times, so that no two end alike and the summary
keeps each as an activation of its own (as far as its budget goes); then runs the checker with
--html on it (and --json apart) and prints the log's size, the page's, the checker's time and peak memory
(its maximum resident set), and the number of activations the page drew and did not. Unless told
not to, headless Chromium (tools/tcmwd-check/tests/page/browser.py) then loads the page and the time
to its load event is printed. The page must be within the checker's stated bound (64 MiB) and
Chromium must load it: otherwise the exit code is 1. The log and the page are removed at the end.
"""

import argparse
import json
import os
import re
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "tcmwd-check", "tests", "page"))

BOUND = 64 << 20


def write_log(path, activations, clips):
    stamp = "[2027-01-05 03:00:00.000] [info]"
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write(f"{stamp} [264] TandemCueMenderWrightlyDoven v0-2-0-0\r\n{stamp} [264] Hooking...\r\n"
                  f"{stamp} [264] ...success\r\n")
        for i in range(activations):
            clip = f"Clip_{i % clips}"
            thread = 36 + i % 4
            at = f"{1 + i / 1000:.3f}"
            lines = [f'==== START {clip}, prefix "NPC" ====', "===triggers pre activation===", f" {at}: NPCAttack",
                     "===activating synchronized clip===", "===done activating===", "===original triggers===",
                     f" {at}: Attack", "===triggers from binding===", " no triggers from binding",
                     "===final triggers===", f" {at}: Attack", f'==== END {clip}, prefix "NPC" ====']
            out.write("".join(f"{stamp} [{thread}] {line}\r\n" for line in lines))


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--checker", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--activations", type=int, default=90000)
    parser.add_argument("--clips", type=int, default=1000)
    parser.add_argument("--no-browser", action="store_true")
    args = parser.parse_args(argv)

    os.makedirs(args.dir, exist_ok=True)
    log = os.path.join(args.dir, "page-size.log")
    page = os.path.join(args.dir, "page-size.html")
    try:
        write_log(log, args.activations, args.clips)
        # The page's run first: the peak resident set of the children is the largest of any of them.
        start = time.perf_counter()
        run = subprocess.run([args.checker, "--log-file", log, "--html", page], capture_output=True)
        seconds = time.perf_counter() - start
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        if run.returncode != 0 or not os.path.isfile(page):
            print(f"page size: the checker failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
            return 1
        described = subprocess.run([args.checker, "--log-file", log, "--json"], capture_output=True)
        summary = json.loads(described.stdout)["summary"]
        kept = sum((1 if c["usual_activation"] else 0) + len(c["differing_activations"]) for c in summary["clips"])
        text = open(page, encoding="utf-8").read()
        drawn = len(re.findall(r'<figure class="activation', text))
        not_drawn = sum(int(n) for n in re.findall(r'data-not-drawn="(\d+)"', text))
        size = os.path.getsize(page)
        peak = f"{peak_kib / 1024:.0f} MiB"
        print(f"page size: log {os.path.getsize(log) / 1e6:.1f} MB, {args.activations} activations over "
              f"{args.clips} clips, {kept} kept by the summary; page {size / 1e6:.1f} MB, {drawn} activations "
              f"drawn, {not_drawn} not drawn; written in {seconds:.2f} s, peak memory {peak}")
        status = 0
        if size > BOUND:
            print(f"page size: NOT MET: the page is above {BOUND >> 20} MiB")
            status = 1
        if not args.no_browser:
            from browser import Browser
            with Browser() as browser:
                start = time.perf_counter()
                browser.open("file://" + os.path.abspath(page), 1200)
                shown = browser.evaluate("document.querySelectorAll('section.clip').length")
                loaded = time.perf_counter() - start
            print(f"page size: Chromium loaded the page in {loaded:.1f} s ({shown} clip sections)")
        return status
    finally:
        for path in (log, page):
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
