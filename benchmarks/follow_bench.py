#!/usr/bin/env python3
"""tcmwd-check --follow as an author runs it, the whole program against a writer in this script.

Usage: follow_bench.py CHECKER KILL_MOVE_LOG [--quick]

  latency  the writer appends a kill move's activation report at known times (one every 0.7 s, a
           pace that does not keep step with the follower's looks); each activation's event is
           timed from the moment its last line reached the file to the moment its line of JSON
           reached this script. The figure is the median, beside the follower's look interval.
  idle     the follower on a log nobody writes: its CPU time (user and system, from the system's
           account of the ended process) over 60 s of wall time, as a share of one core.
  day      a day of play generated at speed: 24 h of log in 100 runs of 144 activations of 61 clips
           in turn, each run begun afresh as the game does (truncated, a new first line) and written
           in pieces of 1 MiB while the follower follows; the follower's peak resident memory,
           beside the summary's budget.

--quick runs each briefly, to check that it works. Nothing here passes or fails on a figure.
"""

import json
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LOOK_MS = 200
TIME_RE = re.compile(r"^\[2026-12-31 \d\d:\d\d:\d\d\.\d{3}\]")


def kill_move(path):
    """The fixture's lines: its start-up (version, installation) and its first activation report."""
    lines = open(path, encoding="utf-8").read().splitlines()
    start = [i for i, line in enumerate(lines) if "==== START " in line]
    end = [i for i, line in enumerate(lines) if "==== END " in line]
    return lines[:start[0]], lines[start[0]:end[0] + 1]


def stamped(lines, seconds):
    """The lines with the time of seconds after midnight, as the plugin writes it."""
    h, rest = divmod(seconds, 3600)
    m, s = divmod(rest, 60)
    stamp = f"[2027-01-05 {int(h):02d}:{int(m):02d}:{s:06.3f}]"
    return "".join(TIME_RE.sub(stamp, line) + "\r\n" for line in lines)


class Follower:
    def __init__(self, checker, log):
        self.child = subprocess.Popen([checker, "--log-file", log, "--follow", "--json"], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
        self.pending = b""

    def events(self, timeout):
        """The events that arrive within timeout seconds, each with the moment it arrived."""
        out = []
        until = time.monotonic() + timeout
        while True:
            left = until - time.monotonic()
            if left <= 0:
                return out
            ready, _, _ = select.select([self.child.stdout], [], [], left)
            if not ready:
                return out
            chunk = os.read(self.child.stdout.fileno(), 1 << 16)
            now = time.monotonic()
            if not chunk:
                return out
            self.pending += chunk
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                out.append((now, json.loads(line)))
            if out:
                return out

    def until(self, kind, count=1, timeout=120):
        got = []
        until = time.monotonic() + timeout
        while sum(1 for _, e in got if e["event"] == kind) < count:
            if time.monotonic() > until:
                raise SystemExit(f"follow_bench: no {kind} event within {timeout} s")
            got += self.events(until - time.monotonic())
        return got

    def stop(self):
        """Ends it as Ctrl+C does; its CPU seconds and peak resident memory in KiB."""
        self.child.send_signal(signal.SIGINT)
        while self.events(5):
            pass
        _, status, usage = os.wait4(self.child.pid, 0)
        self.child.returncode = os.waitstatus_to_exitcode(status)
        return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def latency(checker, start, report, folder, rounds):
    log = os.path.join(folder, "latency.log")
    with open(log, "w", encoding="utf-8", newline="") as out:
        out.write(stamped(start, 0))
    follower = Follower(checker, log)
    follower.until("run")
    delays = []
    fd = os.open(log, os.O_WRONLY | os.O_APPEND)
    try:
        for i in range(rounds):
            text = stamped(report, 10 + i).encode()
            os.write(fd, text)
            written = time.monotonic()
            arrived = [t for t, e in follower.until("activation") if e["event"] == "activation"][0]
            delays.append(arrived - written)
            time.sleep(max(0.0, 0.7 - (time.monotonic() - written)))
    finally:
        os.close(fd)
        follower.stop()
    delays.sort()
    return statistics.median(delays), delays[int(len(delays) * 0.9)], max(delays)


def idle(checker, start, report, folder, seconds):
    log = os.path.join(folder, "idle.log")
    with open(log, "w", encoding="utf-8", newline="") as out:
        out.write(stamped(start, 0) + stamped(report, 1))
    follower = Follower(checker, log)
    follower.until("run")
    began = time.monotonic()
    time.sleep(seconds)
    cpu, _ = follower.stop()
    return cpu / (time.monotonic() - began)


def day(checker, start, report, folder, runs, activations_per_run):
    log = os.path.join(folder, "day.log")
    follower = Follower(checker, log)
    follower.until("following", 2)  # following, then waiting: no log yet
    seconds_per_run = 24 * 3600 / runs
    total = 0
    began = time.monotonic()
    for run in range(runs):
        t0 = run * seconds_per_run
        body = stamped(start, t0)
        pieces = []
        for i in range(activations_per_run):
            # The 61 clips of an author's evening, in turn.
            clip = [line.replace("pa_KillMoveDecapitation1HM", f"pa_KillMove{i % 61}") for line in report]
            body += stamped(clip, t0 + 1 + i * (seconds_per_run - 2) / activations_per_run)
            if len(body) >= 1 << 20:
                pieces.append(body)
                body = ""
        pieces.append(body)
        with open(log, "wb") as out:  # truncated, as the plugin's log sink does at each start
            for piece in pieces:
                out.write(piece.encode())
                out.flush()
                total += len(piece)
        # The follower has read the run before the game starts again.
        follower.until("activation", activations_per_run, timeout=600)
    elapsed = time.monotonic() - began
    _, peak_kib = follower.stop()
    return total, elapsed, peak_kib


def main():
    checker, fixture = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:]
    start, report = kill_move(fixture)
    with tempfile.TemporaryDirectory(prefix="tcmwd-follow-bench-") as folder:
        median, p90, worst = latency(checker, start, report, folder, 5 if quick else 40)
        print(f"latency: median {median * 1000:.0f} ms, 90th percentile {p90 * 1000:.0f} ms, most {worst * 1000:.0f} ms"
              f" ({median * 1000 / LOOK_MS:.2f} of the {LOOK_MS} ms look interval; the target is 500 ms)")
        seconds = 3 if quick else 60
        share = idle(checker, start, report, folder, seconds)
        print(f"idle: {share * 100:.3f} % of one core over {seconds} s on an unchanged log (the target is 1 %)")
        runs, per_run = (5, 20) if quick else (100, 144)
        total, elapsed, peak = day(checker, start, report, folder, runs, per_run)
        print(f"day of play: {runs} runs, {runs * per_run} activations, {total / (1 << 20):.1f} MiB of log followed in "
              f"{elapsed:.1f} s; peak resident memory {peak / 1024:.1f} MiB (the budget is 64 MiB)")


if __name__ == "__main__":
    main()
