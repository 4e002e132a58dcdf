#!/usr/bin/env python3
"""The log page in a real browser (headless Chromium): tcmwd-check writes it from a fixture log.

Usage: test_log_page.py PROGRAM FIXTURES OUT_DIR CHECK

CHECK is one of:
  page    two-clips.log: one section per clip and one mark per trigger, names escaped, the filter from
          the URL fragment over the clips and the problems table, no pattern's placeholder shown.
  safety  hostile.log, under a file name that is markup too: markup, quotes and event handlers in
          every field the reader keeps become neither element nor attribute and nothing of them runs;
          the policy allows the page's one script and one style by their hashes and nothing inline,
          so that a script that got in anyway still does not run.
  isolation  a log written here: clips whose names differ only by a right-to-left override or a
          zero-width space show as three sections with three different headings, no such character
          reaches the page's text, and a rewrite between right-to-left names keeps "from -> to" in
          that order (each field isolated).
  layout  kill-move.log (a kill move with 12 triggers in 0.13 s): at two window widths, driven
          through the DevTools protocol, every label of every timeline is apart from the others and
          whole, beside its own mark; the rows share one time axis; the table beside each timeline
          lists the triggers in time order with what happened to each. Screenshots stay in OUT_DIR
          (looked at, not compared); log-page.png there is the picture docs/log-page.png shows.
  compare dense-clip.log beside dense-clip-before.log, the run before it (--compare): the clips with
          problems first, as the page says, with the list of clips at the top leading to each (a
          clip the filter hides shown again); the problems table's clip names filter to their
          clip; the dense clip's axis spans its triggers from the first, its labels apart and
          whole at two widths; beside each clip what changed since the old run, and at the top
          what changed in the run. log-compare.png in OUT_DIR is the picture docs/log-compare.png
          shows.
  follow  a page written by --follow --html while a writer appends to its log: opened with a clip in
          its fragment and scrolled into that clip, it reloads itself and shows an activation appended
          after it was opened, keeping the fragment's filter and the place read by clip; policy by
          hashes; the follower's last page, and a page whose time is old, reload no more.
"""

import base64
import hashlib
import html.parser
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from browser import Browser, dump_dom

SOURCES = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WIDTHS = (800, 1400)


def write_page(program, log, out_dir, name, compare=None):
    """The page of log, written by the program run in the log's folder (so the page names it alone);
    compared with the log compare names when given."""
    os.makedirs(out_dir, exist_ok=True)
    page = os.path.join(os.path.abspath(out_dir), name)
    extra = ["--compare", os.path.basename(compare)] if compare else []
    run = subprocess.run([program, "--log-file", os.path.basename(log), *extra, "--html", page, "--json"],
                         cwd=os.path.dirname(os.path.abspath(log)), capture_output=True, timeout=60)
    assert run.returncode in (0, 1), run.stderr
    assert os.path.isfile(page), run.stderr
    answer = json.loads(run.stdout)
    return (page, answer["summary"], answer["comparison"]) if compare else (page, answer["summary"])


class Elements(html.parser.HTMLParser):
    """Every element of a document with its attributes, and its text."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.text = []
        self._raw = None
        self.raw = {}  # tag -> the contents of each script and style element, as the bytes have them
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        if tag in ("script", "style"):
            self._raw = tag
            self.raw.setdefault(tag, []).append("")

    def handle_startendtag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))

    def handle_endtag(self, tag):
        if tag == self._raw:
            self._raw = None

    def handle_data(self, data):
        if self._raw:
            self.raw[self._raw][-1] += data
        else:
            self.text.append(data)


def placeholders():
    """The names the line patterns give their variable parts, "<rest>" and the like."""
    with open(os.path.join(SOURCES, "src", "log", "LineKinds.cpp"), encoding="utf-8") as source:
        text = "".join(line for line in source if not line.startswith("#include"))
    names = set(re.findall(r"<[a-z][a-z ]*>", text))
    assert "<rest>" in names, "the line patterns' placeholders were not found"
    return names


def assert_no_placeholder(dom):
    text = "".join(Elements(dom).text)
    shown = sorted(name for name in placeholders() if name in text)
    assert not shown, f"the page shows a pattern's placeholders: {shown}"


def sections(dom):
    return re.findall(r'<section class="clip"([^>]*)>(.*?)</section>', dom, re.S)


def attribute(attributes, name):
    found = re.search(rf'\b{name}="([^"]*)"', attributes)
    return found.group(1) if found else None


def shown_rows(dom):
    """The problems table's rows the filter left, by their kind."""
    return [attrs.get("data-kind") for tag, attrs in Elements(dom).elements
            if tag == "tr" and "problem" in attrs.get("class", "").split() and "hidden" not in attrs]


def check_page(program, fixtures, out_dir):
    page, summary = write_page(program, os.path.join(fixtures, "two-clips.log"), out_dir, "two-clips.html")
    url = "file://" + page
    dom = dump_dom(url)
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
    assert shown_rows(dom) == ["no_match", "unfinished"], shown_rows(dom)
    assert re.search(r'data-complete="true"', dom), "every patch written"
    assert_no_placeholder(dom)

    # The filter from the fragment: only the clip whose name holds the text shows, and only the
    # problems that concern it.
    for fragment, clip, problems in (("#clip=sync", "Sync_Clip", ["no_match"]),
                                     ("#clip=other%3C", "Other&lt;&amp;&gt;", ["unfinished"]),
                                     ("#nothing-like-it", None, [])):
        filtered = dump_dom(url + fragment)
        shown = [attribute(a, "data-clip") for a, _ in sections(filtered) if "hidden" not in a]
        assert shown == ([clip] if clip else []), (fragment, shown)
        assert f'data-shown="{len(shown)}"' in filtered
        assert shown_rows(filtered) == problems, (fragment, shown_rows(filtered))
        assert re.search(rf'class="problems-shown"[^>]*>{len(problems)} of 2 problems', filtered), fragment
    print(f"log page: {len(found)} clips, filtered by the fragment")


MARKER = "data-pwned"
# What the page itself is made of; anything else came from a log.
PAGE_TAGS = {"html", "head", "meta", "title", "style", "body", "h1", "h2", "h3", "p", "label", "input", "span",
             "section", "table", "tr", "th", "td", "ul", "li", "code", "br", "figure", "div", "svg", "line", "text",
             "tspan", "g", "circle", "script", "tbody", "colgroup", "col", "bdi", "nav", "ol", "a", "aside", "h4"}


def policy_of(raw_html):
    found = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', raw_html)
    assert found, "the page states its policy"
    directives = {}
    for directive in found.group(1).split(";"):
        name, *values = directive.split()
        directives[name] = values
    return directives


def sha256_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def assert_only_the_page(dom, what):
    elements = Elements(dom).elements
    tags = {tag for tag, _ in elements}
    assert tags <= PAGE_TAGS, f"{what}: elements from the log: {sorted(tags - PAGE_TAGS)}"
    for tag, attrs in elements:
        handlers = [name for name in attrs if name.startswith("on")]
        assert not handlers, f"{what}: <{tag}> has event handlers {handlers}"
        assert MARKER not in attrs, f"{what}: the injected code ran: <{tag} {MARKER}={attrs[MARKER]!r}>"
        assert "style" not in attrs, f"{what}: <{tag}> has a style attribute"
        assert not attrs.get("id", "").startswith("pwned"), f"{what}: an element from the log: {tag}"
    assert sum(tag == "script" for tag, _ in elements) == 1, f"{what}: one script"
    assert sum(tag == "style" for tag, _ in elements) == 1, f"{what}: one style"


def check_safety(program, fixtures, out_dir):
    # A file name that is markup as well ('/' cannot be in a name).
    folder = os.path.join(out_dir, "hostile")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    log = os.path.join(folder, "<img src=x onerror=\"document.documentElement.setAttribute('data-pwned','file')\">"
                               "'&amp;.log")
    shutil.copyfile(os.path.join(fixtures, "hostile.log"), log)
    page, summary = write_page(program, log, out_dir, "hostile.html")
    raw = open(page, encoding="utf-8").read()

    # The policy: the page's own script and style by the hashes of their bytes, nothing inline.
    policy = policy_of(raw)
    assert policy.get("default-src") == ["'none'"], policy
    assert "'unsafe-inline'" not in raw and "unsafe-eval" not in raw, "nothing inline is allowed"
    parsed = Elements(raw)
    assert [sha256_source(text) for text in parsed.raw["script"]] == policy["script-src"], policy
    assert [sha256_source(text) for text in parsed.raw["style"]] == policy["style-src"], policy
    script = parsed.raw["script"][0]
    for writes_markup in ("innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "createContextualFragment",
                          ".style"):
        assert writes_markup not in script, f"the page's script uses {writes_markup}"
    assert_only_the_page(raw, "the file")

    dom = dump_dom("file://" + page)
    assert_only_the_page(dom, "the page")
    assert re.search(r'id="shown"[^>]*>\s*1 of 1 clips shown', dom), "the page's own script ran"
    # Each field is there, as text.
    text = "".join(Elements(dom).text)
    for shown in ("<b id=pwned-time>'\"</b>",                                   # time
                  "<img src=x onerror=\"document.documentElement.setAttribute('data-pwned','level')\">",  # level
                  "</title><img src=x onerror=",                                # clip name
                  "<svg onload=\"document.documentElement.setAttribute('data-pwned','prefix')\">",  # prefix
                  "('data-pwned','event')\"><!--",                              # event
                  "<script>document.documentElement.setAttribute('data-pwned','payload')</script>",  # payload
                  "<iframe srcdoc=\"<script>parent.",                           # a line the reader does not know
                  "('data-pwned','file')\">'&amp;.log",                         # the file's name
                  "<style>*{display:none}</style>",                             # the END's other name
                  "('data-pwned','fatal')"):                                    # the fatal report
        assert shown in text, f"not shown as text: {shown}"
    # Control characters in their visible form (a terminal's escape sequences among them).
    assert "\u241b]0;pwned\u2407 \u241b[31mred\u241b[0m \ufffd2J" in text, "control characters made visible"
    assert not re.search("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f\x80-\x9f]", text), "no control character as it is"
    assert summary["clips"] and summary["clips"][0]["usual_activation"], "the clip's activation is on the page"
    assert 'data-complete="false"' in dom and 'class="problem-line"' in dom, "the patch not written, as a problem"

    # Were some text to get through as markup, the policy still stops it: an inline script, an
    # event handler and an inline style put into the page do nothing, while the page's script runs.
    tampered = os.path.join(out_dir, "hostile-tampered.html")
    injected = (f"<script>document.documentElement.setAttribute('{MARKER}','inline')</script>"
                f"<img src=x onerror=\"document.documentElement.setAttribute('{MARKER}','handler')\">"
                f"<p id=styled style=\"display:none\">styled</p>")
    with open(tampered, "w", encoding="utf-8") as out:
        out.write(raw.replace("<h1>", injected + "<h1>", 1))
    with Browser() as browser:
        browser.open("file://" + tampered, 1000)
        state = browser.evaluate(f"""({{
            marker: document.documentElement.getAttribute('{MARKER}'),
            shown: document.getElementById('shown').textContent,
            styled: getComputedStyle(document.getElementById('styled')).display
        }})""")
    assert state["marker"] is None, f"an inline script ran under the page's policy: {state}"
    assert state["shown"] == "1 of 1 clips shown", state
    assert state["styled"] != "none", f"an inline style applied under the page's policy: {state}"
    print("log page: nothing of the log became markup, and the policy stops inline script and style")


# Every text of each timeline, its drawing, and every mark, as the browser lays them out.
MEASURE = """(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
                       return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width}; };
  return {
    page: document.documentElement.clientWidth, content: document.documentElement.scrollWidth,
    figures: [...document.querySelectorAll('figure.activation')].map((figure) => ({
      drawings: [...figure.querySelectorAll('svg.row, svg.axis')].map((svg) => ({
        row: svg.getAttribute('data-row') || 'axis', box: box(svg), start: svg.getAttribute('data-start'),
        grid: [...svg.querySelectorAll('line.grid, line.tick')].map((l) => box(l).left),
        texts: [...svg.querySelectorAll('text')].map((t) => ({text: t.textContent, box: box(t)})),
        marks: [...svg.querySelectorAll('g.mark')].map((g) => ({
          index: +g.getAttribute('data-index'), event: g.getAttribute('data-event'),
          time: g.getAttribute('data-time'), state: g.getAttribute('data-state'),
          dot: box(g.querySelector('circle.dot')), label: box(g.querySelector('text.label')),
          text: g.querySelector('text.label').textContent,
          fill: getComputedStyle(g.querySelector('circle.dot')).fill})),
      })),
      rows: [...figure.querySelectorAll('table.triggers tr.trigger')].map((tr) => ({
        kind: tr.getAttribute('data-row'), index: +tr.getAttribute('data-index'),
        time: tr.getAttribute('data-time'), outcome: tr.getAttribute('data-outcome'),
        cells: [...tr.cells].map((c) => c.textContent),
        swatch: tr.querySelector('.swatch circle') ? getComputedStyle(tr.querySelector('.swatch circle')).fill : null,
      })),
    })),
  };
})()"""

EPSILON = 0.5


def overlap(a, b):
    return (a["left"] < b["right"] - EPSILON and b["left"] < a["right"] - EPSILON and
            a["top"] < b["bottom"] - EPSILON and b["top"] < a["bottom"] - EPSILON)


def check_labels(measured, width):
    """Every text apart from every other and within its drawing, the drawing within the page."""
    assert measured["content"] <= measured["page"], f"{width} px: the page is wider than the window: {measured}"
    texts = 0
    for figure in measured["figures"]:
        everything = []
        for drawing in figure["drawings"]:
            svg = drawing["box"]
            assert svg["left"] >= -EPSILON and svg["right"] <= measured["page"] + EPSILON, \
                f"{width} px: the {drawing['row']} drawing is cut by the window: {svg}"
            for text in drawing["texts"]:
                b = text["box"]
                assert b["width"] > 0, f"{width} px: {text['text']!r} is not drawn"
                assert (b["left"] >= svg["left"] - EPSILON and b["right"] <= svg["right"] + EPSILON and
                        b["top"] >= svg["top"] - EPSILON and b["bottom"] <= svg["bottom"] + EPSILON), \
                    f"{width} px: {text['text']!r} is cut: {b} outside {svg}"
                everything.append(text)
            for mark in drawing["marks"]:
                # Whole, and beside its own mark (or at an edge, which none of these needs).
                number = "" if drawing["row"] == "original" else (
                    f"b{mark['index'] + 1} " if drawing["row"] == "binding" else f"{mark['index'] + 1} ")
                assert mark["text"] == number + mark["event"], f"{width} px: label {mark['text']!r} is not whole"
                centre = (mark["dot"]["left"] + mark["dot"]["right"]) / 2
                label = mark["label"]
                assert abs(label["left"] - centre) < 5 or abs(label["right"] - centre) < 5, \
                    f"{width} px: {mark['text']!r} stands away from its mark ({centre}): {label}"
        for i, one in enumerate(everything):
            for other in everything[i + 1:]:
                assert not overlap(one["box"], other["box"]), \
                    f"{width} px: {one['text']!r} {one['box']} overlaps {other['text']!r} {other['box']}"
        texts += len(everything)
        # One axis for all rows: the grid lines of each row stand where the axis has its ticks.
        axis = [d for d in figure["drawings"] if d["row"] == "axis"]
        assert len(axis) == 1, "one time axis per timeline"
        ticks = axis[0]["grid"]
        labels = [t["text"] for t in axis[0]["texts"]]
        assert len(ticks) >= 3 and all(t.endswith(" s") for t in labels), labels
        values = [float(t[:-2]) for t in labels]
        assert values == sorted(values) and len(set(values)) == len(values), labels
        # The axis spans the activation's triggers: from the tick at or before the first.
        times = [float(m["time"]) for d in figure["drawings"] for m in d["marks"]]
        assert values[0] == float(axis[0]["start"]) <= min(times) and max(times) <= values[-1], (labels, times)
        assert min(times) - values[0] < (values[-1] - values[0]) / 4, f"the axis starts far before the first: {labels}"
        for drawing in figure["drawings"]:
            if drawing["row"] != "axis":
                assert len(drawing["grid"]) == len(ticks) and all(
                    abs(a - b) < 1 for a, b in zip(drawing["grid"], ticks)), f"{drawing['row']}: grid off the axis"
    return texts


def seconds(time):
    return float(time) if time else float("inf")


def check_table(figure, activation):
    rows = figure["rows"]
    pre, final, binding = activation["pre"], activation["final"], activation["binding"]
    # Time order, ties in array order with the pairs first.
    keys = [(seconds(row["time"]), row["kind"] != "pair", row["index"]) for row in rows]
    assert keys == sorted(keys), keys
    pairs = [row for row in rows if row["kind"] == "pair"]
    assert sorted(row["index"] for row in pairs) == list(range(max(len(pre), len(final))))
    assert len([row for row in rows if row["kind"] == "binding"]) >= len(binding)

    def words(trigger):
        return trigger["event"] + (f" with payload {trigger['payload']}" if trigger["payload"] else "")

    marks = {(d["row"], m["index"]): m for d in figure["drawings"] for m in d["marks"]}
    for row in pairs:
        i = row["index"]
        number, time, before, after, outcome = row["cells"]
        assert number.strip() == str(i + 1) and time == final[i]["time"], row["cells"]
        assert before == words(pre[i]) and after == words(final[i]), row["cells"]
        # The table pairs them as the marks' colours do.
        assert row["swatch"] == marks[("pre", i)]["fill"] == marks[("final", i)]["fill"], (row, i)
        assert marks[("pre", i)]["state"] == marks[("final", i)]["state"] == row["outcome"], (row, i)
    return rows


def check_layout(program, fixtures, out_dir):
    page, summary = write_page(program, os.path.join(fixtures, "kill-move.log"), out_dir, "kill-move.html")
    clip = summary["clips"][0]
    activation = clip["usual_activation"]
    burst = sorted(float(t["time"]) for t in activation["final"])
    assert any(sum(1 for t in burst if start <= t <= start + 0.13 + 1e-9) >= 12 for start in burst), \
        "the fixture is a dense clip: 12 triggers within 0.13 s"
    url = "file://" + page
    drawn = {}
    with Browser() as browser:
        for width in WIDTHS:
            browser.open(url, width)
            measured = browser.evaluate(MEASURE)
            texts = check_labels(measured, width)
            rows = check_table(measured["figures"][0], activation)
            drawn[width] = measured["figures"][0]["drawings"][0]["box"]["width"]
            browser.screenshot(os.path.join(out_dir, f"kill-move-{width}.png"))
            print(f"log page at {width} px: {texts} texts apart and whole, {len(rows)} table rows")
        # The picture of the guide and the README: the dense clip's timeline and its table.
        browser.open(url, 1100)
        region = browser.evaluate("""(() => {
            const first = [...document.querySelectorAll('section.clip p')].find((p) => p.nextElementSibling &&
                p.nextElementSibling.matches('figure.activation'));
            const top = first.getBoundingClientRect().top + window.scrollY - 12;
            const figure = first.nextElementSibling.getBoundingClientRect();
            return {x: 0, y: top, width: document.documentElement.clientWidth,
                    height: figure.bottom + window.scrollY + 12 - top, scale: 1};
        })()""")
        data = browser.page("Page.captureScreenshot", format="png", captureBeyondViewport=True, clip=region)["data"]
        with open(os.path.join(out_dir, "log-page.png"), "wb") as out:
            out.write(base64.b64decode(data))
    assert drawn[WIDTHS[1]] - drawn[WIDTHS[0]] > (WIDTHS[1] - WIDTHS[0]) * 0.9, f"the timeline takes the width: {drawn}"

    # What happened to each trigger, with the failure's meaning.
    by_index = {row["index"]: row for row in rows if row["kind"] == "pair"}
    expected = {0: ("rewritten", ""), 4: ("failed", "no match for BloodSpurt"),
                5: ("failed", "has no event named CameraShakeHeavy"), 9: ("failed", "invalid id!"),
                11: ("failed", "does not use it"), 13: ("rewritten", "")}
    for index, (outcome, words) in expected.items():
        row = by_index[index]
        assert row["outcome"] == outcome and words in row["cells"][4], (index, row)
    skipped = [row for row in rows if row["kind"] == "binding" and not row["time"]]
    assert len(skipped) == 1 and "could not number" in skipped[0]["cells"][-1], skipped
    assert_no_placeholder(dump_dom(url))
    print(f"log page: screenshots in {out_dir}")


HIDDEN = re.compile("[\u061c\u200b-\u200f\u2028-\u202e\u2060-\u2069\ufeff]")


def check_isolation(program, fixtures, out_dir):
    hebrew = "\u05d7\u05d9\u05d1\u05d5\u05e7"
    clips = ["Hug_Kill", "\u202elliK_guH\u202c", "Hug_\u200bKill", "RTL_" + hebrew]
    lines = ["TandemCueMenderWrightlyDoven v0-2-0-0", "Hooking...", "...success"]
    for clip in clips:
        lines += [f'    == fixing up sync clip triggers in {clip}, prefix "NPC" ==',
                  f"    NPC{hebrew} -> {hebrew}" if clip.startswith("RTL_") else "    NPC\u202eAttack -> Attack",
                  "    == done =="]
    lines += ['    == fixing up sync clip triggers in RTL_' + hebrew + ', prefix "NPC" ==', "    no match for " + hebrew,
              "    == done =="]
    os.makedirs(out_dir, exist_ok=True)
    log = os.path.join(out_dir, "isolation.log")
    with open(log, "w", encoding="utf-8", newline="") as out:
        for line in lines:
            level = "error" if "no match" in line else "info"
            out.write(f"[2027-01-05 03:00:00.000] [{level}] [36] {line}\r\n")
    page, summary = write_page(program, log, out_dir, "isolation.html")
    raw = open(page, encoding="utf-8").read()
    # A name in a meaning is isolated from the meaning's words.
    assert f"has no event named <bdi>{hebrew}</bdi>" in raw, "the name in the meaning is isolated"
    assert [clip["name"] for clip in summary["clips"]] == clips, summary["clips"]
    with Browser() as browser:
        browser.open("file://" + page, 1000)
        seen = browser.evaluate("""(() => ({
            headings: [...document.querySelectorAll('section.clip h3')].map((h) => h.innerText),
            text: document.body.innerText,
            rewrite: [...document.querySelectorAll('section.clip[data-clip^="RTL_"] tr.rewrite td.rewritten')].map((cell) =>
                [...cell.querySelectorAll('bdi')].map((b) => {
                    const box = b.getBoundingClientRect();
                    return {left: box.left, right: box.right};
                })),
        }))()""")
    headings = seen["headings"]
    # The clip with a failure first, then the others in the log's order.
    assert headings[0].startswith("RTL_") and headings[1:] == [
        'Hug_Kill, prefix "NPC"', '<U+202E>lliK_guH<U+202C>, prefix "NPC"', 'Hug_<U+200B>Kill, prefix "NPC"'], headings
    assert len(set(headings)) == len(clips), headings
    assert not HIDDEN.search(seen["text"]), HIDDEN.findall(seen["text"])
    assert "NPC<U+202E>Attack -> Attack" in seen["text"], "the override is shown where it stands"
    # The right-to-left rewrite: its two names stay in the order of the words around them.
    rtl = seen["rewrite"][-1]
    assert len(rtl) == 2 and rtl[0]["right"] <= rtl[1]["left"], rtl
    print(f"log page: {len(headings)} clips told apart, fields isolated")


FOLLOW_STATE = """(() => {
    const note = document.getElementById('following');
    const sections = Array.from(document.querySelectorAll('section.clip'));
    const shown = sections.filter(s => !s.hidden);
    const first = shown.find(s => s.getBoundingClientRect().bottom > 0);
    return {
        state: note && note.getAttribute('data-state'),
        reloading: note && note.getAttribute('data-reloading'),
        note: note && note.textContent,
        clips: sections.map(s => s.getAttribute('data-clip')),
        shown: shown.map(s => s.getAttribute('data-clip')),
        filter: document.getElementById('filter').value,
        top: first ? first.getAttribute('data-clip') : null,
        within: first ? -first.getBoundingClientRect().top : null,
        scrolled: window.scrollY
    };
})()"""


def activation_lines(clip, time):
    """An activation of clip, its final trigger rewritten, as the plugin writes it."""
    head = f"[2026-12-31 {time}] [info] [264] "
    return "".join(head + text + "\r\n" for text in (
        f'==== START {clip}, prefix "NPC" ====', "===triggers pre activation===", " 0.5: NPCAttack",
        "===activating synchronized clip===", "===done activating===", "===original triggers===",
        "===triggers from binding===", "===final triggers===", " 0.5: Attack", f'==== END {clip}, prefix "NPC" ===='))


def check_follow(program, fixtures, out_dir):
    folder = os.path.join(out_dir, "follow")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    log = os.path.join(folder, "followed.log")
    page = os.path.join(folder, "followed.html")
    # Two clips to begin with, each long enough to scroll within.
    lines = open(os.path.join(fixtures, "kill-move.log"), encoding="utf-8").read().splitlines(True)
    with open(log, "w", encoding="utf-8", newline="") as out:
        out.writelines(lines)
        out.write(activation_lines("Fresh_Clip", "21:05:00.000"))
    follower = subprocess.Popen([program, "--log-file", log, "--follow", "--html", page], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 30
        while not os.path.isfile(page):
            assert time.monotonic() < deadline and follower.poll() is None, "the follower wrote no page"
            time.sleep(0.05)
        raw = open(page, encoding="utf-8").read()
        policy = policy_of(raw)
        parsed = Elements(raw)
        assert [sha256_source(text) for text in parsed.raw["script"]] == policy["script-src"], policy
        assert "http-equiv=\"refresh\"" not in raw, "no meta refresh: it would not reload an address with a fragment"
        with Browser() as browser:
            # A window that shows a part of the clip: the place is within it.
            browser.open("file://" + page + "#clip=Fresh", 1000, 300)
            first = browser.evaluate(FOLLOW_STATE)
            assert first["state"] == "following" and first["reloading"] == "yes", first
            assert first["shown"] == ["Fresh_Clip"] and first["filter"] == "Fresh", first
            browser.evaluate("window.scrollTo(0, document.querySelector('section.clip:not([hidden])')"
                             ".getBoundingClientRect().top + window.scrollY + 40)")
            placed = browser.evaluate(FOLLOW_STATE)
            assert placed["top"] == "Fresh_Clip", placed
            # An activation of a clip the page did not show, appended after it was opened.
            with open(log, "a", encoding="utf-8", newline="") as out:
                out.write(activation_lines("Fresh_Clip_Two", "21:06:00.000"))
            state = None
            for _ in range(20):
                browser.wait_for("Page.loadEventFired")
                state = browser.evaluate(FOLLOW_STATE)
                if "Fresh_Clip_Two" in state["clips"]:
                    break
            assert "Fresh_Clip_Two" in state["clips"], state
            assert state["filter"] == "Fresh" and state["shown"] == ["Fresh_Clip", "Fresh_Clip_Two"], state
            assert state["top"] == "Fresh_Clip" and abs(state["within"] - placed["within"]) <= 1, (placed, state)
            # The follower stops and writes its last page, which reloads no more.
            follower.send_signal(signal.SIGINT)
            assert follower.wait(timeout=30) == 0, follower.stderr.read()
            for _ in range(5):
                browser.wait_for("Page.loadEventFired")
                state = browser.evaluate(FOLLOW_STATE)
                if state["state"] == "stopped":
                    break
            assert state["state"] == "stopped" and state["reloading"] == "no", state
            # A page whose follower was killed grows old: more than 15 s, and it reloads no more.
            stale = os.path.join(folder, "stale.html")
            raw = open(page, encoding="utf-8").read()
            written = re.search(r'data-written="(\d+)"', raw).group(1)
            with open(stale, "w", encoding="utf-8") as out:
                out.write(raw.replace('data-state="stopped"', 'data-state="following"')
                          .replace(written, str(int(written) - 16000)))
            browser.open("file://" + stale, 1000)
            old = browser.evaluate(FOLLOW_STATE)
            assert old["state"] == "following" and old["reloading"] == "no", old
            assert "more than 15 s old" in old["note"], old
    finally:
        if follower.poll() is None:
            follower.kill()
            follower.wait()
    print("followed page: reloads, shows what was appended, keeps its place, stops")


# The page's order and links as the reader meets them: sections, the list at the top, the changes.
ORDER = """(() => ({
  sections: [...document.querySelectorAll('section.clip')].map((s) => ({
    id: s.id, clip: s.getAttribute('data-clip'), problems: s.getAttribute('data-problems'), hidden: s.hidden,
    changes: [...s.querySelectorAll('aside.changes li.change')].map((li) => [li.getAttribute('data-change'),
                                                                         li.getAttribute('data-event')]),
    aside: s.querySelector('aside.changes') ? s.querySelector('aside.changes').textContent : null})),
  list: [...document.querySelectorAll('nav.clips a')].map((a) => a.getAttribute('href')),
  order: document.querySelector('nav.clips p').textContent,
  filters: [...document.querySelectorAll('table.problems a.clip-filter')].map((a) => [a.textContent,
                                                                                   a.getAttribute('href')]),
  comparison: [...document.querySelectorAll('div.comparison li')].map((li) => li.textContent),
  notes: [...document.querySelectorAll('p.axis-note')].map((p) => p.getAttribute('data-first')),
}))()"""


def shown_clips(browser):
    return [s["clip"] for s in browser.evaluate(ORDER)["sections"] if not s["hidden"]]


def follow(browser, fragment=None):
    """The page's address given fragment (or a link of its clip list followed), once the page's script
    has seen it: a change of fragment alone loads nothing."""
    browser.evaluate("""new Promise((done) => {
        window.addEventListener('hashchange', () => setTimeout(done, 0), {once: true});
        %s;
    })""" % (f"location.hash = {json.dumps(fragment)}" if fragment else "document.querySelector('nav.clips a').click()"))


def check_compare(program, fixtures, out_dir):
    page, summary, comparison = write_page(program, os.path.join(fixtures, "dense-clip.log"), out_dir,
                                           "dense-clip.html", os.path.join(fixtures, "dense-clip-before.log"))
    assert not comparison["as_before"], comparison
    url = "file://" + page
    with Browser() as browser:
        for width in WIDTHS:
            browser.open(url, width)
            measured = browser.evaluate(MEASURE)
            texts = check_labels(measured, width)
            print(f"compared page at {width} px: {texts} texts apart and whole")
        state = browser.evaluate(ORDER)
        # The clip with problems first, then the others in the log's order; the list leads to each.
        assert [s["clip"] for s in state["sections"]] == ["pa_KillMoveDense", "pa_HugA", "pa_PairNew"], state
        assert [s["problems"] for s in state["sections"]] == ["true", "false", "false"], state
        assert state["order"].startswith("1 clip with problems first, then the others"), state["order"]
        assert state["list"] == ["#" + s["id"] for s in state["sections"]], state["list"]
        # The dense clip's axis spans its triggers, from its first at 0.4 s, and they take its width.
        assert state["notes"][0] == "0.4", state["notes"]
        drawing = measured["figures"][0]["drawings"][0]
        dots = [(m["dot"]["left"] + m["dot"]["right"]) / 2 for m in drawing["marks"]]
        assert (max(dots) - min(dots)) > 0.8 * drawing["box"]["width"], "the dense triggers take the axis"
        # What changed, beside each clip, and for the whole run.
        changes = {s["clip"]: s["changes"] for s in state["sections"]}
        assert changes["pa_KillMoveDense"] == [["broken", "NPCBloodSpurt"], ["mended", "NPCStagger"],
                                               ["other_cause", "NPCBleedOutStart"], ["added", "NPCRagdoll"],
                                               ["gone", "NPCCameraShakeHeavy"]], changes
        asides = {s["clip"]: s["aside"] for s in state["sections"]}
        assert "as before" in asides["pa_HugA"] and "did not play this clip" in asides["pa_PairNew"], asides
        assert "no match for BloodSpurt" in asides["pa_KillMoveDense"], asides
        said = "\n".join(state["comparison"])
        for part in ("1 clip of 2 played in both runs changed", "played in the old run only: pa_GrabB",
                     "new in this run: pa_PairNew", "new problem: 1 line [error] failed to convert NPCBleedOutStart"):
            assert part in said, (part, said)

        # A clip name in the problems table filters to that whole name, in any letter case; a part
        # of a name in quotes is no whole name.
        assert ["pa_KillMoveDense", "#clip=%22pa_KillMoveDense%22"] in state["filters"], state["filters"]
        for fragment, shown in (("#clip=%22pa_KillMoveDense%22", ["pa_KillMoveDense"]),
                                ("#clip=%22PA_HUGA%22", ["pa_HugA"]), ("#clip=%22pa_hug%22", []),
                                ("#clip=pa_", ["pa_KillMoveDense", "pa_HugA", "pa_PairNew"])):
            follow(browser, fragment)
            assert shown_clips(browser) == shown, (fragment, shown_clips(browser))
        # A clip of the list that the filter hides is shown again when its link is followed.
        follow(browser, "#clip=hug")
        assert shown_clips(browser) == ["pa_HugA"]
        follow(browser)
        assert shown_clips(browser) == ["pa_KillMoveDense", "pa_HugA", "pa_PairNew"], shown_clips(browser)
        assert browser.evaluate("document.getElementById('filter').value") == ""

        # The picture of the guide and the README: the list of clips and the dense clip with what changed.
        browser.open(url, 1100)
        region = browser.evaluate("""(() => {
            const top = document.querySelector('div.comparison').getBoundingClientRect().top + window.scrollY - 8;
            const figure = document.querySelector('section.clip figure.activation').getBoundingClientRect();
            return {x: 0, y: top, width: document.documentElement.clientWidth,
                    height: figure.bottom + window.scrollY + 8 - top, scale: 1};
        })()""")
        data = browser.page("Page.captureScreenshot", format="png", captureBeyondViewport=True, clip=region)["data"]
        with open(os.path.join(out_dir, "log-compare.png"), "wb") as out:
            out.write(base64.b64decode(data))
    assert summary["clips"][1]["usual_activation"]["pre"][0]["seconds"] == 0.4, "JSON gives the time's number"
    assert_no_placeholder(dump_dom(url))
    print(f"compared page: screenshots in {out_dir}")


def main(program, fixtures, out_dir, check):
    {"page": check_page, "safety": check_safety, "layout": check_layout, "isolation": check_isolation,
     "follow": check_follow, "compare": check_compare}[check](
        os.path.abspath(program), os.path.abspath(fixtures), os.path.abspath(out_dir))


if __name__ == "__main__":
    main(*sys.argv[1:5])
