#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from
the end-to-end cases (command lines, programs, keys, expressions), compiled
programs (made with the quill binary given as the first argument), table
images and terminal key strings.  Run once when the seeds are to be made
again; the corpora are kept in the tree."""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import run_e2e  # noqa: E402


def put(target, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def cases():
    d = os.path.join(ROOT, "tests", "e2e", "cases")
    for name in sorted(os.listdir(d)):
        if name.endswith(".t"):
            yield from run_e2e.parse_cases(os.path.join(d, name))


def table(fields, rows, count=None):
    reclen = 1 + sum(f[2] for f in fields)
    hdrlen = 32 + 32 * len(fields) + 1
    n = len(rows) if count is None else count
    out = bytearray(struct.pack("<B3BIHH20x", 0x03, 126, 3, 23, n, hdrlen, reclen))
    for name, typ, length, dec in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), typ.encode(), length, dec)
    out += b"\r"
    for flag, row in rows:
        rec = flag + b"".join(v.ljust(f[2])[:f[2]] for f, v in zip(fields, row))
        out += rec
    return bytes(out + b"\x1a")


# The table beside every fuzz_index input (fuzz/fuzz_index.cpp holds the
# same bytes): NAME C(10), N N(5), sixty records (enough for an index of
# two levels), every ninth from the fourth deleted.
INDEX_NAMES = [b"Mira", b"Ada", b"Zoe", b"Bram", b"Cora", b"Ada", b"Lev", b"Nils", b"Oda", b"Pim",
               b"Ada", b"Kai"]


def index_table():
    rows = [(b"*" if i % 9 == 3 else b" ",
             [INDEX_NAMES[i % 12] + str(i // 12).encode(), str(i * 7 % 60).rjust(5).encode()])
            for i in range(60)]
    return table([("NAME", "C", 10, 0), ("N", "N", 5, 0)], rows)


def index_seeds(quill):
    """Index files made by INDEX ON on the fuzz_index table."""
    shutil.rmtree(os.path.join(HERE, "corpus", "fuzz_index"), ignore_errors=True)
    with tempfile.TemporaryDirectory() as tmp:
        for key in ("name", "n", "name + STR(n, 5)", "UPPER(SUBSTR(name, 2, 3))", "-n"):
            with open(os.path.join(tmp, "t.dbf"), "wb") as f:
                f.write(index_table())
            with open(os.path.join(tmp, "p.prg"), "w") as f:
                f.write(f"SET TALK OFF\nUSE t\nINDEX ON {key} TO t\n")
            subprocess.run([quill, "--headless", "p.prg"], cwd=tmp, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            put("fuzz_index", open(os.path.join(tmp, "t.ndx"), "rb").read())


def main(quill):
    shutil.rmtree(os.path.join(HERE, "corpus"), ignore_errors=True)
    programs = []
    for case in cases():
        files = b""
        for name, body in case.files.items():
            if "/" in name:
                continue
            files += b"!file " + name.encode() + b"\n" + body + b"!end\n"
            if name.endswith(".prg"):
                programs.append(body)
        typed = case.stdin.replace(b"\r", b"\n")
        put("fuzz_command", files + b"DO qb.ini\n" + typed + b"\0" + case.stdin)
        if case.stdin:
            put("fuzz_read", b"\x01" + case.stdin)
        for body in list(case.files.values()) + [case.stdin]:
            for line in body.split(b"\n"):
                m = re.match(rb"^\s*\?\??\s*(.+)$", line)
                if m and len(m.group(1)) < 200:
                    put("fuzz_expr", m.group(1).strip())
    for e in [b"1 + 2 * 3", b"\"abc\" + \"def\"", b"SUBSTR(c, 2, 3)", b"TRANSFORM(n, \"@Z 999.99\")",
              b"DTOC(d + 30)", b"IIF(l, n, -n)", b"a[2]", b"&c", b"STR(n, 10, 3)\n1, \"x\", .F."]:
        put("fuzz_expr", e)
    for keys in [b"Quillbarrow\r99.5\r12/31/99\rN\r", b"\x1b[B\x1b[B\x1b[A\rabc\x1b\r",
                 b"\x1b[3~\x08\x08x\x1b[D\x1b[C\x1b[H\x1b[F\x17", b"\x1b[6~\x1b[5~\x0e\x0d"]:
        for pic in range(8):
            put("fuzz_read", bytes([pic]) + keys)
    for keys in [b"\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1b[27;3;97~\x1b[97;5u", b"\xc3\xa9\xe2\x82\xac\x1bx\x1b",
                 b"\x1b[1;2Q\x1b[3;3~\x1b[200~paste\x1b[201~", b"\x1b[[A\x1b[[E\x7f\x00\x01"]:
        for opt in (0, 1, 3, 5, 8):
            put("fuzz_keydecode", bytes([opt]) + keys)
    people = [("NAME", "C", 10, 0), ("AGE", "N", 3, 0), ("BORN", "D", 8, 0), ("OK", "L", 1, 0),
              ("BAL", "N", 9, 2)]
    rows = [(b" ", [b"Ada", b" 36", b"19900312", b"T", b"   120.50"]),
            (b"*", [b"Bram", b" 52", b"19740801", b"F", b"    -8.25"]),
            (b" ", [b"Cora", b"  7", b"        ", b"?", b"         "])]
    put("fuzz_table", table(people, rows))
    put("fuzz_table", table(people, []))
    put("fuzz_table", table(people, rows, count=7))       # claims more than it holds
    put("fuzz_table", table([("NOTE", "M", 10, 0), ("N", "C", 1, 0)], [(b" ", [b"         1", b"x"])]))
    sample = os.path.join(ROOT, "examples", "people.dbf")
    if os.path.exists(sample):
        put("fuzz_table", open(sample, "rb").read())
    # Compiled programs: each case's programs through COMPILE.
    with tempfile.TemporaryDirectory() as tmp:
        for i, body in enumerate(programs):
            with open(os.path.join(tmp, f"p{i}.prg"), "wb") as f:
                f.write(body)
            with open(os.path.join(tmp, "qb.ini"), "wb") as f:
                f.write(f"COMPILE p{i}\n".encode())
            subprocess.run([quill, "--headless"], cwd=tmp, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            out = os.path.join(tmp, f"p{i}.qbb")
            if os.path.exists(out):
                put("fuzz_qbb", open(out, "rb").read())
    index_seeds(quill)
    for target in ("fuzz_command", "fuzz_expr", "fuzz_qbb", "fuzz_read", "fuzz_keydecode", "fuzz_table",
                   "fuzz_index"):
        d = os.path.join(HERE, "corpus", target)
        print(target, len(os.listdir(d)) if os.path.isdir(d) else 0)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quill"))
