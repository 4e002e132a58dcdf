#!/usr/bin/env python3
"""The log page in a real browser: tcmwd-check writes it from a small log, headless Chromium loads
it and dumps the DOM after a virtual time budget (the script has run by then).

Usage: test_log_page.py PROGRAM LOG OUT_DIR

Checks: one section per clip and one mark per trigger (the sections' data-marks against the marks
drawn), nothing loaded from anywhere (the Content-Security-Policy), names escaped, the filter from
the URL fragment, and a screenshot in OUT_DIR (looked at, not compared).
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

TIME_LIMIT = 60


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    print("the command chromium is missing; the Debian package chromium brings it "
          "(bash scripts/setup.sh installs it)", file=sys.stderr)
    sys.exit(1)


def browse(url, *extra):
    """Runs Chromium in a process group of its own and ends the whole group after the time limit."""
    with tempfile.TemporaryDirectory(prefix="tcmwd-chromium-") as profile:
        command = [chromium(), "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                   f"--user-data-dir={profile}", "--virtual-time-budget=3000", *extra, url]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = child.communicate(timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.communicate()
            raise SystemExit(f"chromium did not end within {TIME_LIMIT} s: {url}")
        finally:
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if child.returncode != 0:
            raise SystemExit(f"chromium failed ({child.returncode}): {err.decode(errors='replace')[-2000:]}")
        return out.decode("utf-8", errors="replace")


def sections(dom):
    return re.findall(r'<section class="clip"([^>]*)>(.*?)</section>', dom, re.S)


def attribute(attributes, name):
    found = re.search(rf'\b{name}="([^"]*)"', attributes)
    return found.group(1) if found else None


def main(program, log, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    page = os.path.join(out_dir, "log-page.html")
    run = subprocess.run([program, "--log-file", log, "--html", page, "--json"], capture_output=True, timeout=60)
    assert run.returncode == 0, run.stderr
    import json
    summary = json.loads(run.stdout)["summary"]
    html = open(page, encoding="utf-8").read()
    assert "Content-Security-Policy" in html and "default-src 'none'" in html
    assert not re.search(r'(src|href)="(https?:)?//', html), "the page loads nothing"

    url = "file://" + os.path.abspath(page)
    dom = browse(url, "--dump-dom")
    found = sections(dom)
    names = [attribute(a, "data-clip") for a, _ in found]
    assert names == [c["name"].replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                     for c in summary["clips"]], names
    for (attributes, body), clip in zip(found, summary["clips"]):
        marks = len(re.findall(r'<g class="mark', body))
        expected = 0
        for group in ([clip["usual_activation"]] if clip["usual_activation"] else []) + clip["differing_activations"]:
            expected += sum(len(group[row]) for row in ("pre", "original", "binding", "final"))
        assert int(attribute(attributes, "data-marks")) == marks == expected, (clip["name"], marks, expected)
        assert int(attribute(attributes, "data-prepared")) == clip["prepared"]
        assert int(attribute(attributes, "data-activated")) == clip["activated"]
        assert "hidden" not in attributes, "no filter: every clip shows"
    assert re.search(r'id="shown"[^>]*>\s*2 of 2 clips shown', dom), "the script ran"

    # The filter from the fragment: only the clip whose name holds the text shows.
    filtered = browse(url + "#clip=sync", "--dump-dom")
    shown = [attribute(a, "data-clip") for a, _ in sections(filtered) if "hidden" not in a]
    assert shown == ["Sync_Clip"], shown
    assert 'data-shown="1"' in filtered

    screenshot = os.path.join(out_dir, "log-page.png")
    browse(url, f"--screenshot={screenshot}", "--window-size=1100,1400", "--hide-scrollbars")
    assert os.path.getsize(screenshot) > 10000, "a screenshot of the page"
    print(f"log page: {len(found)} clips, screenshot {screenshot}")


if __name__ == "__main__":
    main(*sys.argv[1:4])
