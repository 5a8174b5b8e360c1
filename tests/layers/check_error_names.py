#!/usr/bin/env python3
"""Every error code is defined once, in src/core/errcodes.h: no other file of
src/ declares an ErrorCode constant of its own or raises a raw number.

    check_error_names.py SOURCE_ROOT
"""
import os
import re
import sys

OWN = re.compile(r"constexpr\s+ErrorCode\s+k\w+\s*=\s*0x")
RAW = re.compile(r"\braise(Error|ErrorText)\([^;]*\b0x[0-9A-Fa-f]{4}\b")


def main():
    src = os.path.join(sys.argv[1], "src")
    bad = []
    for folder, _, files in os.walk(src):
        for name in files:
            path = os.path.join(folder, name)
            if not name.endswith((".cpp", ".h")) or path.endswith(os.path.join("core", "errcodes.h")):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    if line.lstrip().startswith("//"):
                        continue
                    if OWN.search(line) or RAW.search(line):
                        bad.append(f"{os.path.relpath(path, sys.argv[1])}:{n}: {line.strip()}")
    for b in bad:
        print(b)
    if bad:
        print("error codes belong in src/core/errcodes.h; use their names")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
