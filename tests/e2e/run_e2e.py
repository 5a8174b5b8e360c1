#!/usr/bin/env python3
"""End-to-end runner: runs the real quill binary headless on each case and
compares its transcript (and, where given, its --screen dump) with what the
case expects, printing a readable diff on failure.

A case file (*.t under the cases directory) holds one or more cases:

    === name of the case
    --- file p.prg          a file put in the scratch directory (kept as is,
    ? 3*4                   ending with a newline)
    --- copy people.dbf     a fixture copied from tests/e2e/fixtures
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

Case files are UTF-8 standing for code page 437 bytes. In stdin and expect sections the last line break before the next marker is
not part of the text, blank lines at a section's end are dropped (write \\n
for a final line break), and these escapes apply: \\t TAB, \\r CR, \\n LF,
\\e ESC, \\xHH any byte, \\\\ backslash.  Lines starting with "#" before the
first "===" are comments.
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
        self.args = None
        self.env = {}
        self.stdin = b""
        self.expect = None
        self.screen = None
        self.status = 0
        self.after = {}


def parse_cases(path):
    cases = []
    case = None
    section = None
    lines = []

    def close():
        if case is None or section is None:
            return
        kind, arg = section
        while lines and lines[-1] == "" and kind != "file":
            lines.pop()   # blank lines that only separate cases
        text = "\n".join(lines)
        if kind == "file":
            case.files[arg] = cp437(text + "\n")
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
    for line in content:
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
            section, lines = None, []
            if kind in ("file", "stdin", "expect", "screen", "after"):
                section = (kind, arg)
            elif kind == "copy":
                case.copies.append(arg)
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


def run_case(quill, case, keep):
    scratch = tempfile.mkdtemp(prefix="qb-e2e-")
    try:
        for name, data in case.files.items():
            os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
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
            return ["timed out after 30 s"]
        problems = []
        if case.expect is not None and p.stdout != case.expect:
            diff = difflib.unified_diff(visible(case.expect), visible(p.stdout),
                                        "expected", "actual", lineterm="")
            problems.append("transcript differs:\n" + "\n".join(diff))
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
        return problems
    finally:
        if keep:
            print("kept", scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    ap.add_argument("--cases", default=os.path.join(HERE, "cases"))
    ap.add_argument("--filter", default="")
    ap.add_argument("--keep", action="store_true")
    opts = ap.parse_args()
    cases = []
    for root, _, files in os.walk(opts.cases):
        for fn in sorted(files):
            if fn.endswith(".t"):
                cases += parse_cases(os.path.join(root, fn))
    cases = [c for c in cases if opts.filter in c.name]
    opts.quill = os.path.abspath(opts.quill)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda c: (c, run_case(opts.quill, c, opts.keep)), cases))
    for case, problems in results:
        if problems:
            failed += 1
            print(f"FAIL {case.name} ({os.path.relpath(case.source, HERE)})")
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
    print(f"{len(cases) - failed} of {len(cases)} end-to-end cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
