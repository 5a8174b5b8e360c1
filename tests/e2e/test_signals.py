#!/usr/bin/env python3
"""A table being changed when the process is ended by SIGTERM, SIGHUP or
SIGINT keeps its records and its header:

    test_signals.py QUILL [--records N]

For each signal: a fresh copy of a table of N records (bench/gentable.py,
default 1,000,000) is changed by REPLACE ALL salary WITH salary * 1.1, run
headless; the signal comes a tenth of a second in.  Then every record must be
either unchanged or changed in full (the salary field the new value, every
other byte as before), the changed records must be the first k (the walk goes
in record order, and what it wrote reached the file), the header's record
count must agree with the file size, the header must carry the update date
when anything changed, and the table must open and count here.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CLOCK = "2026-12-23T10:20:30"
SALARY = slice(1 + 20 + 3 + 15, 1 + 20 + 3 + 15 + 10)   # bytes of SALARY in a record


def check_table(path, master, quill, env, scratch):
    problems = []
    with open(master, "rb") as f:
        old = f.read()
    with open(path, "rb") as f:
        new = f.read()
    count, hlen, rlen = struct.unpack("<IHH", new[4:12])
    ocount, ohlen, orlen = struct.unpack("<IHH", old[4:12])
    if (count, hlen, rlen) != (ocount, ohlen, orlen):
        problems.append(f"header changed: count {count} length {hlen} record {rlen}")
    if len(new) != hlen + count * rlen:
        problems.append(f"file size {len(new)} disagrees with {count} records of {rlen} bytes")
    # Bytes 12-13 of each descriptor hold the field's offset, which this
    # side writes as it computes them (from 0 after the deletion flag); the
    # generator writes them from 1.  Everything else must stay.
    def masked(header):
        b = bytearray(header[32:hlen])
        for d in range(0, len(b) - 1, 32):
            b[d + 12:d + 14] = b"\0\0"
        return bytes(b)
    if masked(new) != masked(old):
        problems.append("field descriptors changed")
    changed = 0
    first_unchanged = None
    for i in range(min(count, ocount)):
        a = old[hlen + i * rlen: hlen + (i + 1) * rlen]
        b = new[hlen + i * rlen: hlen + (i + 1) * rlen]
        if a == b:
            if first_unchanged is None:
                first_unchanged = i
            continue
        want = f"{float(a[SALARY]) * 1.1:10.2f}".encode()
        if b[:SALARY.start] != a[:SALARY.start] or b[SALARY.stop:] != a[SALARY.stop:] or b[SALARY] != want:
            problems.append(f"record {i + 1} torn: {a!r} became {b!r}")
            if len(problems) > 5:
                break
            continue
        changed += 1
        if first_unchanged is not None:
            problems.append(f"record {i + 1} changed after unchanged record {first_unchanged + 1}")
            break
    if changed == 0:
        problems.append("no record changed a tenth of a second in: the signal test proves nothing")
    elif bytes(new[1:4]) != bytes([126, 12, 23]):
        problems.append(f"header date not updated: {list(new[1:4])}")
    prog = os.path.join(scratch, "count.prg")
    with open(prog, "w") as f:
        f.write("SET TALK OFF\nUSE t\nCOUNT TO n\n? n\n")
    p = subprocess.run([quill, "--headless", prog], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
    out = p.stdout.decode("cp437").split()
    if p.returncode != 0 or out != [str(count)]:
        problems.append(f"the table does not open and count here: status {p.returncode}, {out}")
    return changed, problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("quill")
    ap.add_argument("--records", type=int, default=1000000)
    args = ap.parse_args()
    quill = os.path.abspath(args.quill)
    scratch = tempfile.mkdtemp(prefix="qb-signals-")
    env = dict(os.environ)
    env.update(XDG_RUNTIME_DIR=scratch, TMPDIR=scratch, QB_CLOCK=CLOCK)
    failed = False
    try:
        master = os.path.join(scratch, "master.dbf")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gentable.py"), master,
                        "--records", str(args.records)], check=True)
        prog = os.path.join(scratch, "p.prg")
        with open(prog, "w") as f:
            f.write("SET TALK OFF\nUSE t\nREPLACE ALL salary WITH salary * 1.1\n")
        table = os.path.join(scratch, "t.dbf")
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            shutil.copyfile(master, table)
            p = subprocess.Popen([quill, "--headless", prog], cwd=scratch, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
            time.sleep(0.1)
            sent = p.poll() is None
            if sent:
                p.send_signal(sig)
            _, err = p.communicate(timeout=60)
            changed, problems = check_table(table, master, quill, env, scratch)
            name = signal.Signals(sig).name
            if not sent:
                problems.append("the run ended before the signal: use more records")
            if problems:
                failed = True
                print(f"{name}: FAILED (status {p.returncode}, {changed} records changed)")
                for line in problems:
                    print("  " + line)
                if err:
                    print("  stderr: " + err.decode("latin-1")[:500])
            else:
                print(f"{name}: ok (status {p.returncode}, {changed} of {args.records} records changed)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
