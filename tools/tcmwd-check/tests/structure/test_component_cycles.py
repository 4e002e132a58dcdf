#!/usr/bin/env python3
"""The cycle finder itself, on small trees: it must see a cycle through a header, through a source
file and through a header named beside its includer, and see none in a chain or through headers
from outside the tree."""

import subprocess
import sys
import tempfile
from pathlib import Path

FINDER = Path(__file__).with_name("component_cycles.py")


def run(files):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        done = subprocess.run([sys.executable, str(FINDER), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


CASES = [
    # name, files, expected exit code, words the output must hold
    ("header to header", {"a/A.h": '#include "b/B.h"\n', "b/B.h": '#include "a/A.h"\n'}, 1,
     ['component cycle among a/A, b/B:', 'a/A.h:1 includes "b/B.h"', 'b/B.h:1 includes "a/A.h"']),
    ("through a source file",
     {"a/A.h": "", "a/A.cpp": '#include "a/A.h"\n\n#include "b/B.h"\n', "b/B.h": '#include "a/A.h"\n'}, 1,
     ['a/A.cpp:3 includes "b/B.h"']),
    ("three around", {"x/One.h": '#include "x/Two.h"\n', "x/Two.cpp": '#include "y/Three.h"\n',
                      "x/Two.h": "", "y/Three.cpp": '#include "x/One.h"\n', "y/Three.h": ""}, 1,
     ["component cycle among x/One, x/Two, y/Three:"]),
    ("named beside", {"a/A.h": '#include "B.h"\n', "a/B.cpp": '#include "a/A.h"\n', "a/B.h": ""}, 1,
     ['a/A.h:1 includes "B.h"']),
    ("a chain", {"a/A.cpp": '#include "a/A.h"\n#include "b/B.h"\n', "a/A.h": "", "b/B.h": '#include "c/C.h"\n',
                 "c/C.h": ""}, 0, ["3 components, 2 dependencies, 0 cycles"]),
    ("outside headers", {"a/A.h": '#include "REL/Version.h"\n#include <vector>\n', "REL.h": ""}, 0,
     ["0 cycles"]),
]


def main():
    failed = 0
    for name, files, code, words in CASES:
        got, out = run(files)
        missing = [w for w in words if w not in out]
        if got != code or missing:
            failed += 1
            print(f"{name}: exit {got} (expected {code}); missing {missing}; output:\n{out}")
    usage = subprocess.run([sys.executable, str(FINDER)], capture_output=True).returncode
    if usage != 2:
        failed += 1
        print(f"no folder named: exit {usage} (expected 2)")
    print(f"{len(CASES) + 1 - failed} of {len(CASES) + 1} cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
