#!/usr/bin/env python3
"""errnames: rewrites error codes in C++ sources to the names of core/errcodes.h.

For every source file given (default: every .cpp and .h under src/):
  - each file-local constant `constexpr ErrorCode kX = 0xNNNN;` is deleted and
    every use of kX in that file is renamed to the central name of 0xNNNN;
  - each raise or test of a raw hexadecimal code -- raiseError(0xNNNN),
    raiseErrorText(text, 0xNNNN), internalCheck(0xNNNN, ...),
    lastResortReport(0xNNNN, ...), setFilter(0xNNNN), and comparisons
    `code == 0xNNNN` / `r.code != 0xNNNN` / `x.code() == 0xNNNN` -- uses the
    central name instead.
Comments are left as they are.  A file that now uses a central name gets
`#include "core/errcodes.h"` among its quoted includes, in sorted place.

Usage (from the repository root):
    python3 scripts/errnames.py            # rewrite src/ in place
    python3 scripts/errnames.py --check    # list what would change, exit 1 if any
    python3 scripts/errnames.py FILE...    # only these files
A code missing from core/errcodes.h stops the script before anything is
written.  Run it again after a merge: on a rewritten tree it changes nothing.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "src" / "core" / "errcodes.h"
SKIP = {"errcodes.h", "messages.cpp"}

ROW = re.compile(r"X\(\s*(0x[0-9A-Fa-f]{4})\s*,\s*(k\w+)\s*,")
LOCAL = re.compile(
    r"^[ \t]*(?:static[ \t]+|inline[ \t]+)*constexpr[ \t]+ErrorCode[ \t]+(k\w+)[ \t]*=[ \t]*"
    r"(0x[0-9A-Fa-f]+)[ \t]*;[^\n]*\n", re.M)
HEX = r"(0x[0-9A-Fa-f]{4})\b"
RAW = [
    re.compile(r"\b((?:raiseError|internalCheck|lastResortReport)\(\s*)" + HEX),
    re.compile(r"\b(raiseErrorText\([^;()]*(?:\([^;()]*\)[^;()]*)*,\s*)" + HEX),
    re.compile(r"(\.setFilter\(\s*|\bsetFilter\(\s*)" + HEX),
    re.compile(r"(\b\w*[cC]ode(?:\(\))?\s*[!=]=\s*)" + HEX),
]
EMPTY_NAMESPACE = re.compile(r"\nnamespace \{\s*\}  // namespace\n")
INCLUDE = '#include "core/errcodes.h"'
QUOTED = re.compile(r'^#include "([^"]+)"[^\n]*$', re.M)


def load_table():
    names = {}
    for code, name in ROW.findall(TABLE.read_text()):
        names[int(code, 16)] = name
    if not names:
        sys.exit(f"errnames: no rows found in {TABLE}")
    return names


def code_outside_comments(text):
    """Spans of text that are not comments or string literals."""
    spans, i, n, start = [], 0, len(text), 0
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            spans.append((start, i))
            i = text.find("\n", i)
            i = n if i < 0 else i
            start = i
        elif text.startswith("/*", i):
            spans.append((start, i))
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            start = i
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    spans.append((start, n))
    return spans


def sub_in_code(pattern, repl, text):
    out, last = [], 0
    for a, b in code_outside_comments(text):
        out.append(text[last:a])
        out.append(pattern.sub(repl, text[a:b]))
        last = b
    out.append(text[last:])
    return "".join(out)


def rewrite(path, names, problems):
    text = path.read_text()
    renames = {}
    for local, code in LOCAL.findall(text):
        value = int(code, 16)
        if value not in names:
            problems.append(f"{path}: {local} = {code} has no row in core/errcodes.h")
            continue
        renames[local] = names[value]
    new = text
    if renames:
        new = LOCAL.sub(lambda m: "" if m.group(1) in renames else m.group(0), new)
        word = re.compile(r"\b(" + "|".join(sorted(renames, key=len, reverse=True)) + r")\b")
        new = word.sub(lambda m: renames[m.group(1)], new)
        new = EMPTY_NAMESPACE.sub("\n", new)
        new = re.sub(r"\n{3,}", "\n\n", new)

    def named(m):
        value = int(m.group(2), 16)
        if value not in names:
            problems.append(f"{path}: raw code {m.group(2)} has no row in core/errcodes.h")
            return m.group(0)
        return m.group(1) + names[value]

    for pattern in RAW:
        new = sub_in_code(pattern, named, new)
    if new != text and INCLUDE not in new:
        new = add_include(new, path.stem)
    return text, new


def add_include(text, stem):
    """Puts the errcodes include into the group of quoted includes that holds
    core/errors.h (else the last such group), in sorted place; a group that
    is only the file's own header is passed over."""
    includes = list(QUOTED.finditer(text))
    if not includes:
        system = list(re.finditer(r"^#include <[^>]+>[^\n]*$", text, re.M))
        if not system:
            return INCLUDE + "\n" + text
        at = system[-1].end()
        return text[:at] + "\n\n" + INCLUDE + text[at:]
    groups = [[includes[0]]]
    for m in includes[1:]:
        if text[groups[-1][-1].end():m.start()] == "\n":
            groups[-1].append(m)
        else:
            groups.append([m])
    def own(g):
        return len(g) == 1 and pathlib.PurePosixPath(g[0].group(1)).stem == stem
    candidates = [g for g in groups if not own(g)]
    if not candidates:
        system = list(re.finditer(r"^#include <[^>]+>[^\n]*$", text, re.M))
        at = (system[-1] if system else groups[-1][-1]).end()
        return text[:at] + "\n\n" + INCLUDE + text[at:]
    group = next((g for g in candidates if any(m.group(1) == "core/errors.h" for m in g)),
                 candidates[-1])
    for m in group:
        if m.group(1) > "core/errcodes.h":
            return text[:m.start()] + INCLUDE + "\n" + text[m.start():]
    at = group[-1].end()
    return text[:at] + "\n" + INCLUDE + text[at:]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="report, do not write")
    ap.add_argument("files", nargs="*", type=pathlib.Path)
    args = ap.parse_args()
    names = load_table()
    files = args.files or sorted(p for p in (ROOT / "src").rglob("*") if p.suffix in (".cpp", ".h"))
    files = [f for f in files if f.name not in SKIP]
    problems, changed = [], []
    for f in files:
        old, new = rewrite(f, names, problems)
        if new != old:
            changed.append((f, new))
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(2)
    for f, new in changed:
        print(f"{'would rewrite' if args.check else 'rewrote'} {f}")
        if not args.check:
            f.write_text(new)
    sys.exit(1 if args.check and changed else 0)


if __name__ == "__main__":
    main()
