#!/usr/bin/env python3
"""Checks the include lines of src/ against the layer order.

The order is read from the line "Layer order: a < b < ..." in
docs/ARCHITECTURE.md.  A file in folder F may include "G/..." only when G is
F itself or a folder before F in that order; G must be one of the folders
named.  src/platform includes nothing outside src/platform.

Usage: check_layers.py [repository root]   (default: two levels up)
Exit status 0 when every include keeps the order, 1 otherwise (each broken
rule is listed as file:line).
"""
import pathlib
import re
import sys

ORDER_LINE = re.compile(r"^\s*`?Layer order:\s*([a-z_]+(?:\s*<\s*[a-z_]+)*)\s*`?\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')


def read_order(doc):
    found = []
    for line in doc.read_text(encoding="utf-8").splitlines():
        m = ORDER_LINE.match(line)
        if m:
            found.append([name.strip() for name in m.group(1).split("<")])
    if len(found) != 1:
        raise SystemExit(f"{doc}: expected exactly one 'Layer order:' line, found {len(found)}")
    order = found[0]
    if len(set(order)) != len(order):
        raise SystemExit(f"{doc}: a folder appears twice in the layer order")
    return order


def check(root):
    order = read_order(root / "docs" / "ARCHITECTURE.md")
    rank = {name: i for i, name in enumerate(order)}
    src = root / "src"
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else None
        where = path.relative_to(root)
        if folder not in rank:
            problems.append(f"{where}: folder '{folder}' is not in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target not in rank:
                problems.append(f"{where}:{number}: includes \"{target}/...\", "
                                f"a folder not in the layer order")
            elif folder == "platform" and target != "platform":
                problems.append(f"{where}:{number}: src/platform includes \"{target}/...\"; "
                                f"platform includes nothing outside itself")
            elif rank[target] > rank[folder]:
                problems.append(f"{where}:{number}: {folder} includes \"{target}/...\", "
                                f"which is above it ({' < '.join(order)})")
    return problems


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer order")
        return 1
    print("layer order kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
