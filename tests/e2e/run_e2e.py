#!/usr/bin/env python3
"""End-to-end runner: runs the real quill binary headless on each case and
compares its transcript (and, where given, its --screen dump) with what the
case expects, printing a readable diff on failure.

    run_e2e.py --quill BIN [--cases DIR | --case FILE] [--filter TEXT]
               [--keep] [--update]

--cases runs every *.t file under DIR (default: the cases directory beside
this script), --case one file; --filter keeps the cases whose name holds
TEXT; --keep leaves each scratch directory in place and prints its path.

--update rewrites, in the case files, the expect section (and the screen
section where a case has one) of every case whose transcript or screen
differs, from what the binary actually produced; the cases that matched are
left byte for byte as they were.  A section written on one line with \\n
escapes stays on one line; otherwise line breaks are written as lines.
Differences in exit status and in `after` files are still reported as
failures, not rewritten.  Review the change with `git diff` before committing.

A case file (*.t under the cases directory) holds one or more cases:

    === name of the case
    --- file p.prg          a file put in the scratch directory (kept as is,
    ? 3*4                   ending with a newline)
    --- copy people.dbf     a fixture copied from tests/e2e/fixtures
    --- dbf t.dbf           a table written before the case: optional lines
    date 2005-06-07         with the header's update date (default
    header 130              2026-12-23) and a header length (zero bytes
    NAME C 10, AGE N 3 0    after the terminator), the fields (name, type,
    Ada|36                  length, decimals), then one line per record,
    *Bram|52                values separated by "|" (C, D, L left-aligned,
                            N right-aligned); "*" first marks it deleted
                            Every file a case writes is dated
                            2005-06-07 08:09:10 (local time).
    --- compile NAME        COMPILE NAME run headless in the scratch directory
                            before the case (after its files are written);
                            it must succeed
    --- patch FILE OFFSET OLD NEW what the damage means
                            after the compile steps, the byte at OFFSET of
                            FILE (0-based, decimal or 0x hex) must be OLD and
                            is replaced by NEW (both 0xHH); the rest of the
                            line says what the damage means
    --- args p.prg          command-line arguments (shell words); default:
                            p.prg when the case has one, else nothing
    --- env QB_CLOCK=2026-01-02T03:04:05
    --- stdin               the keys typed (escapes below)
    --- expect              the transcript, exactly (escapes below)
    <blank line>
     12x
    --- screen              the screen dump; lines compared without trailing
                            blanks, missing lines must be blank
    --- status 0            the exit status (default 0)
    --- after FILE          a file the run must leave behind, with this content

Case files are UTF-8 standing for code page 437 bytes. In stdin and expect
sections the last line break before the next marker is not part of the text,
blank lines at a section's end are dropped (write \\n for a final line
break), and these escapes apply: \\t TAB, \\r CR, \\n LF, \\e ESC, \\xHH any
byte, \\\\ backslash.  Lines starting with "#" before the first "===" are
comments.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The modification time of every file a case writes (DIR shows it).
FILE_TIME = __import__("time").mktime((2005, 6, 7, 8, 9, 10, 0, 0, -1))


def cp437(text):
    """Case files are UTF-8; the interpreter's bytes are code page 437."""
    return text.encode("cp437", errors="replace")


def unescape(text):
    out = bytearray()
    i = 0
    raw = cp437(text)
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            n = chr(raw[i + 1])
            simple = {"t": 9, "r": 13, "n": 10, "e": 27, "\\": 0x5C}
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            if n == "x" and i + 3 < len(raw) + 1:
                out.append(int(raw[i + 2:i + 4].decode(), 16))
                i += 4
                continue
        out.append(c)
        i += 1
    return bytes(out)


class Case:
    def __init__(self, name, source):
        self.name = name
        self.source = source
        self.files = {}
        self.copies = []
        self.compiles = []
        self.patches = []     # (file, offset, old byte, new byte, meaning)
        self.args = None
        self.env = {}
        self.stdin = b""
        self.expect = None
        self.screen = None
        self.status = 0
        self.after = {}
        # kind -> [first, end) line indices of the section's text in the
        # case file, trailing blank lines excluded (used by --update)
        self.spans = {}
        self.raw = {}         # kind -> the section's text lines as written


def dbf_bytes(lines, path):
    """The table a `dbf` section describes (see the module comment)."""
    import struct
    lines = [l for l in lines if l.strip()]
    year, month, day = 2026, 12, 23
    header = None
    while lines and lines[0].split()[0] in ("date", "header"):
        word, value = lines.pop(0).split(None, 1)
        if word == "date":
            year, month, day = (int(x) for x in value.split("-"))
        else:
            header = int(value)
    if not lines:
        raise SystemExit(f"{path}: a dbf section needs its fields")
    fields = []
    for spec in lines.pop(0).split(","):
        words = spec.split()
        fields.append((words[0], words[1], int(words[2]), int(words[3]) if len(words) > 3 else 0))
    reclen = 1 + sum(f[2] for f in fields)
    hdrlen = header or 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<B3BIHH20x", 0x03, year - 1900, month, day, len(lines), hdrlen, reclen))
    for name, typ, length, dec in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), typ.encode(), length, dec)
    out += b"\r"
    out += b"\0" * (hdrlen - len(out))
    for line in lines:
        flag = b" "
        if line.startswith("*"):
            flag, line = b"*", line[1:]
        values = line.split("|") + [""] * len(fields)
        rec = flag
        for (name, typ, length, dec), value in zip(fields, values):
            text = cp437(value)
            text = text.rjust(length) if typ == "N" else text.ljust(length)
            rec += text[:length]
        out += rec
    return bytes(out + b"\x1a")


def byte_value(text, path):
    try:
        v = int(text, 0)
    except ValueError:
        raise SystemExit(f"{path}: bad number {text!r} in a patch")
    if not 0 <= v <= 255:
        raise SystemExit(f"{path}: {text} is not a byte")
    return v


def parse_cases(path):
    cases = []
    case = None
    section = None
    lines = []
    first = 0

    def close():
        if case is None or section is None:
            return
        kind, arg = section
        while lines and lines[-1] == "" and kind != "file":
            lines.pop()   # blank lines that only separate cases
        text = "\n".join(lines)
        if kind in ("expect", "screen"):
            case.spans[kind] = (first, first + len(lines))
            case.raw[kind] = list(lines)
        if kind == "file":
            case.files[arg] = cp437(text + "\n")
        elif kind == "dbf":
            case.files[arg] = dbf_bytes(lines, path)
        elif kind == "stdin":
            case.stdin = unescape(text)
        elif kind == "expect":
            case.expect = unescape(text)
        elif kind == "screen":
            case.screen = text.split("\n")
        elif kind == "after":
            case.after[arg] = cp437(text + "\n")

    with open(path, encoding="utf-8") as f:
        content = f.read().split("\n")
    if content and content[-1] == "":
        content.pop()
    for number, line in enumerate(content):
        if line.startswith("=== "):
            close()
            case = Case(line[4:].strip(), path)
            cases.append(case)
            section, lines = None, []
            continue
        if case is None:
            continue
        m = re.match(r"^--- (\w+)\s*(.*)$", line)
        if m:
            close()
            kind, arg = m.group(1), m.group(2)
            section, lines, first = None, [], number + 1
            if kind in ("file", "dbf", "stdin", "expect", "screen", "after"):
                section = (kind, arg)
            elif kind == "copy":
                case.copies.append(arg)
            elif kind == "compile":
                case.compiles.append(arg)
            elif kind == "patch":
                words = arg.split(None, 4)
                if len(words) < 4:
                    raise SystemExit(f"{path}: patch needs FILE OFFSET OLD NEW")
                case.patches.append((words[0], byte_value(words[1], path),
                                     byte_value(words[2], path), byte_value(words[3], path),
                                     words[4] if len(words) > 4 else ""))
            elif kind == "args":
                case.args = shlex.split(arg)
            elif kind == "env":
                k, _, v = arg.partition("=")
                case.env[k] = v
            elif kind == "status":
                case.status = int(arg)
            else:
                raise SystemExit(f"{path}: unknown section {kind}")
            continue
        lines.append(line)
    close()
    return cases


def visible(data):
    """One readable line per transcript line, control bytes shown."""
    out = []
    for line in data.split(b"\n"):
        s = ""
        for b in line:
            if b == 9:
                s += "→"
            elif b == 13:
                s += "␍"
            elif b == 27:
                s += "␛"
            elif b < 32 or b == 127:
                s += "\\x%02x" % b
            else:
                s += bytes([b]).decode("cp437")
        out.append(s + "⏎")
    out[-1] = out[-1][:-1]
    return out


def escape_line(data, tab="\\t"):
    """Case-file text for a transcript line holding no line feed; `tab` is
    how a TAB is written (the escape, or a TAB as the section had it)."""
    s = ""
    for b in data:
        if b == 0x5C:
            s += "\\\\"
        elif b == 13:
            s += "\\r"
        elif b == 27:
            s += "\\e"
        elif b == 9:
            s += tab
        elif b < 32 or b == 127:
            s += "\\x%02x" % b
        else:
            s += bytes([b]).decode("cp437")
    if re.match(r"^(=== |--- \w)", s):
        s = "\\x%02x" % ord(s[0]) + s[1:]   # would read as a marker
    return s


def expect_text(data, raw):
    """The lines of an expect section that reads back as `data`, written in
    the manner of `raw`, the section's lines as they stand: on one line with
    \\n escapes when it was so, with TABs as it wrote them."""
    one_line = len(raw) == 1 and "\\n" in raw[0]
    tab = "\t" if any("\t" in l for l in raw) else "\\t"
    if one_line:
        return ["\\n".join(escape_line(l, tab) for l in data.split(b"\n"))] if data else []
    body = data.rstrip(b"\n")
    tail = "\\n" * (len(data) - len(body))
    if not body:
        return [tail] if tail else []
    out = [escape_line(l, tab) for l in body.split(b"\n")]
    out[-1] += tail
    return out


def screen_text(lines):
    out = [l.rstrip() for l in lines[:25]]
    while out and out[-1] == "":
        out.pop()
    return out


def prepare(quill, case, scratch, env):
    """Runs the case's COMPILE steps and applies its patches; problems."""
    if case.compiles:
        prog = os.path.join(scratch, ".compile.prg")
        with open(prog, "wb") as f:
            f.write(cp437("".join(f"COMPILE {n}\n" for n in case.compiles)))
        p = subprocess.run([quill, "--headless", prog], cwd=scratch, stdin=subprocess.DEVNULL,
                           capture_output=True, env=env, timeout=30)
        os.remove(prog)
        if p.returncode != 0 or p.stdout:
            return [f"compile step failed (status {p.returncode}):\n"
                    + p.stdout.decode("cp437") + p.stderr.decode("latin-1")]
    problems = []
    for name, offset, old, new, _ in case.patches:
        path = os.path.join(scratch, name)
        try:
            with open(path, "r+b") as f:
                f.seek(offset)
                got = f.read(1)
                if got != bytes([old]):
                    problems.append(f"patch {name} at {offset}: expected byte 0x{old:02x}, "
                                    f"found {got.hex() or 'the end of the file'}")
                    continue
                f.seek(offset)
                f.write(bytes([new]))
        except OSError as e:
            problems.append(f"patch {name}: {e}")
    return problems


class Result:
    def __init__(self, problems, transcript=None, screen=None):
        self.problems = problems
        self.transcript = transcript   # the actual transcript when it differs
        self.screen = screen           # the actual screen lines when they differ


def run_case(quill, case, keep):
    scratch = tempfile.mkdtemp(prefix="qb-e2e-")
    try:
        for name, data in case.files.items():
            os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
            os.utime(os.path.join(scratch, name), (FILE_TIME, FILE_TIME))
        for src in case.copies:
            shutil.copy(os.path.join(HERE, "fixtures", src), scratch)
        args = case.args
        if args is None:
            args = ["p.prg"] if "p.prg" in case.files else []
        screen_file = os.path.join(scratch, ".screen.out")
        cmd = [quill, "--headless"]
        if case.screen is not None:
            cmd.append("--screen=" + screen_file)
        cmd += args
        env = dict(os.environ)
        env["PATH"] = "/usr/bin:/bin"
        env.setdefault("QB_CLOCK", "2026-12-23T10:20:30")
        env["XDG_RUNTIME_DIR"] = scratch   # each case its own resident socket
        env["TMPDIR"] = scratch
        env.update(case.env)
        try:
            problems = prepare(quill, case, scratch, env)
        except subprocess.TimeoutExpired:
            return Result(["compile step timed out after 30 s"])
        if problems:
            return Result(problems)
        # Keys come from a file, not a pipe: every key is then typed ahead
        # from the first statement on, whatever the machine's load.
        keys_file = os.path.join(scratch, ".keys.in")
        with open(keys_file, "wb") as f:
            f.write(case.stdin)
        try:
            with open(keys_file, "rb") as keys:
                p = subprocess.run(cmd, cwd=scratch, stdin=keys, capture_output=True,
                                   env=env, timeout=30)
        except subprocess.TimeoutExpired:
            return Result(["timed out after 30 s"])
        result = Result([])
        problems = result.problems
        if case.expect is not None and p.stdout != case.expect:
            diff = difflib.unified_diff(visible(case.expect), visible(p.stdout),
                                        "expected", "actual", lineterm="")
            problems.append("transcript differs:\n" + "\n".join(diff))
            result.transcript = p.stdout
        if p.returncode != case.status:
            problems.append(f"exit status {p.returncode}, expected {case.status}")
        if case.screen is not None:
            try:
                with open(screen_file, "rb") as f:
                    got = f.read().decode("cp437").split("\n")
            except OSError:
                got = []
            want = [l.rstrip() for l in case.screen] + [""] * 25
            have = [l.rstrip() for l in got] + [""] * 25
            if want[:25] != have[:25]:
                diff = difflib.unified_diff(want[:25], have[:25], "expected screen",
                                            "actual screen", lineterm="")
                problems.append("screen differs:\n" + "\n".join(diff))
                result.screen = have
        for name, data in case.after.items():
            try:
                with open(os.path.join(scratch, name), "rb") as f:
                    got = f.read()
            except OSError:
                got = None
            if got != data:
                problems.append(f"file {name}: expected {data!r}, got {got!r}")
        if problems and p.stderr:
            problems.append("stderr:\n" + p.stderr.decode("latin-1"))
        return result
    finally:
        if keep:
            print("kept", scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


def update_files(results):
    """Rewrites the expect and screen sections of the cases that differ.
    Returns the number of cases whose remaining problems are not rewritable."""
    edits = {}   # path -> [(first, end, new lines)]
    for case, r in results:
        if r.transcript is not None:
            first, end = case.spans["expect"]
            edits.setdefault(case.source, []).append(
                (first, end, expect_text(r.transcript, case.raw["expect"])))
        if r.screen is not None:
            first, end = case.spans["screen"]
            edits.setdefault(case.source, []).append((first, end, screen_text(r.screen)))
    for path, changes in edits.items():
        with open(path, encoding="utf-8") as f:
            content = f.read().split("\n")
        for first, end, new in sorted(changes, reverse=True):
            content[first:end] = new
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(content))
        print("updated", os.path.relpath(path))
    left = 0
    for case, r in results:
        rest = [p for p in r.problems
                if not p.startswith(("transcript differs", "screen differs", "stderr:"))]
        if rest:
            left += 1
            print(f"FAIL {case.name} ({os.path.relpath(case.source, HERE)})")
            for p in rest:
                print("  " + p.replace("\n", "\n  "))
    return left


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    ap.add_argument("--cases", default=os.path.join(HERE, "cases"))
    ap.add_argument("--case", help="run the cases of this one file")
    ap.add_argument("--filter", default="")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--update", action="store_true",
                    help="rewrite expected transcripts and screens from the actual output")
    opts = ap.parse_args()
    cases = []
    if opts.case:
        cases = parse_cases(os.path.abspath(opts.case))
    else:
        for root, _, files in os.walk(opts.cases):
            for fn in sorted(files):
                if fn.endswith(".t"):
                    cases += parse_cases(os.path.join(root, fn))
    cases = [c for c in cases if opts.filter in c.name]
    opts.quill = os.path.abspath(opts.quill)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda c: (c, run_case(opts.quill, c, opts.keep)), cases))
    if opts.update:
        left = update_files(results)
        print(f"{len(cases) - left} of {len(cases)} end-to-end cases pass after the update")
        return 1 if left else 0
    failed = 0
    for case, r in results:
        if r.problems:
            failed += 1
            print(f"FAIL {case.name} ({os.path.relpath(case.source, HERE)})")
            for p in r.problems:
                print("  " + p.replace("\n", "\n  "))
    print(f"{len(cases) - failed} of {len(cases)} end-to-end cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
