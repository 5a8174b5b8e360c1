#!/usr/bin/env python3
"""Cases for check_layers.py on small made-up trees: what it lets through
and what it reports."""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

DOC = "# x\n\nLayer order: platform < core < expr\n\nmore text\n"

# (files {path: text}, expected substrings of the report; empty = passes)
CASES = [
    ({"src/core/a.cpp": '#include "core/a.h"\n#include "platform/p.h"\n#include <cstdio>\n'}, []),
    ({"src/expr/e.h": '#include "core/a.h"\n'}, []),
    ({"src/core/a.cpp": '\n#include "expr/e.h"\n'}, ["src/core/a.cpp:2: core includes \"expr/...\""]),
    ({"src/platform/p.cpp": '#include "core/a.h"\n'}, ["src/platform/p.cpp:1: src/platform includes \"core/...\""]),
    ({"src/core/a.cpp": '#  include "gui/w.h"\n'}, ["a folder not in the layer order"]),
    ({"src/gui/w.cpp": '\n'}, ["folder 'gui' is not in the layer order"]),
]


def run_case(files):
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        (root / "docs").mkdir()
        (root / "docs" / "ARCHITECTURE.md").write_text(DOC)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return check_layers.check(root)


def main():
    failures = 0
    for files, expected in CASES:
        report = run_case(files)
        ok = (not expected and not report) or (
            expected and len(report) == len(expected)
            and all(any(e in line for line in report) for e in expected))
        if not ok:
            failures += 1
            print(f"FAIL {sorted(files)}: expected {expected}, got {report}")
    # Exactly one order line is required.
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        (root / "docs").mkdir()
        (root / "docs" / "ARCHITECTURE.md").write_text(DOC + DOC)
        try:
            check_layers.check(root)
            failures += 1
            print("FAIL: two order lines accepted")
        except SystemExit:
            pass
    print("ok" if failures == 0 else f"{failures} case(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
