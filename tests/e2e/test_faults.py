#!/usr/bin/env python3
"""Faults of the file system under a table and its index:

    test_faults.py QUILL

- A full disk (a file-size limit in the child; the interpreter ignores
  SIGXFSZ itself, so the write fails with EFBIG) during APPEND BLANK: the
  operating-system error is
  reported, the table's earlier records and header stay as they were and it
  opens and counts afterwards.  Once with no byte to spare, once with room
  for more than one read-ahead window of new records.
- The same during INDEX ON over an earlier index of that name, and during
  REINDEX of it: the error is reported, the table is unchanged, the earlier
  index file keeps its bytes and permissions and no working file is left;
  after the failed REINDEX the open index still serves SEEK and walks.
  Without the limit INDEX ON replaces the file (permissions kept) and
  REINDEX rebuilds it to the same bytes.
- An index file truncated or overwritten by another process while it is
  open: the next moves through it raise 0x3009 "Index file inconsistency"
  instead of following what is there, and the table's data is unharmed.
"""
import os
import resource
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
DISK_FULL = ("No space left on device", "File too large")


def run(quill, scratch, env, text, limit=None):
    prog = os.path.join(scratch, "p.prg")
    with open(prog, "w") as f:
        f.write(text)

    def child():
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)  # the interpreter's own doing
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    p = subprocess.run([quill, "--headless", prog], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60, preexec_fn=child)
    return p.stdout.decode("cp437") + p.stderr.decode("cp437")


def count(quill, scratch, env):
    out = run(quill, scratch, env, "SET TALK OFF\nUSE t\n? RECCOUNT()\nCOUNT TO n\n? n\n")
    return out.split()


def check_table(path, master, problems, what):
    with open(master, "rb") as f:
        old = f.read()
    with open(path, "rb") as f:
        new = f.read()
    n, hlen, rlen = struct.unpack("<IHH", new[4:12])
    if new[4:hlen] != old[4:hlen]:
        problems.append(f"{what}: header changed")
    end = hlen + n * rlen
    if len(new) < end or new[hlen:end] != old[hlen:end]:
        problems.append(f"{what}: earlier records changed")


def main():
    quill = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="qb-faults-")
    env = dict(os.environ)
    env.update(XDG_RUNTIME_DIR=scratch, TMPDIR=scratch, QB_CLOCK=CLOCK)
    problems = []
    try:
        master = os.path.join(scratch, "master.dbf")
        table = os.path.join(scratch, "t.dbf")
        index = os.path.join(scratch, "t.ndx")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gentable.py"), master,
                        "--records", "3000"], check=True, stdout=subprocess.DEVNULL)
        size = os.path.getsize(master)

        # APPEND BLANK on a full disk.
        appends = ("SET TALK OFF\nUSE t\ni = 0\nDO WHILE i < 3000\nAPPEND BLANK\n"
                   "i = i + 1\nENDDO\nUSE\n? 'closed'\n")
        for spare in (0, 70000):
            shutil.copyfile(master, table)
            out = run(quill, scratch, env, appends, size + spare)
            what = f"APPEND BLANK with {spare} bytes to spare"
            if not any(t in out for t in DISK_FULL) or "closed" in out:
                problems.append(f"{what}: no disk-full error: {out!r}")
            check_table(table, master, problems, what)
            if count(quill, scratch, env) != ["3000", "3000"]:
                problems.append(f"{what}: the table does not open and count 3000")

        # INDEX ON and REINDEX on a full disk, over an earlier index.
        def leftovers():
            return sorted(n for n in os.listdir(scratch) if n.startswith("t.ndx~"))

        def earlier_kept(what, before):
            if not os.path.exists(index):
                problems.append(f"{what}: the earlier index is gone")
                shutil.copyfile(os.path.join(scratch, "by_name.ndx"), index)
                os.chmod(index, 0o640)
                return
            with open(index, "rb") as f:
                if f.read() != before:
                    problems.append(f"{what}: the earlier index changed")
            if os.stat(index).st_mode & 0o777 != 0o640:
                problems.append(f"{what}: permissions {oct(os.stat(index).st_mode)}")
            if leftovers():
                problems.append(f"{what}: working files left: {leftovers()}")

        shutil.copyfile(master, table)
        run(quill, scratch, env, "SET TALK OFF\nUSE t\nINDEX ON name TO t\n")
        os.chmod(index, 0o640)
        with open(index, "rb") as f:
            by_name = f.read()
        shutil.copyfile(index, os.path.join(scratch, "by_name.ndx"))
        out = run(quill, scratch, env, "SET TALK OFF\nUSE t\nINDEX ON city TO t\n? 'indexed'\n",
                  50000)
        if not any(t in out for t in DISK_FULL) or "indexed" in out:
            problems.append(f"INDEX ON: no disk-full error: {out!r}")
        check_table(table, master, problems, "INDEX ON")
        earlier_kept("INDEX ON", by_name)
        out = run(quill, scratch, env,
                  "SET TALK OFF\nON ERROR ? 'error: ' + MESSAGE()\nUSE t INDEX t\nREINDEX\n"
                  "? 'after', KEYEXP()\nSEEK 'Ada'\n? FOUND()\nGO TOP\nCOUNT TO n\n? n\n", 50000)
        lines = [line for line in out.splitlines() if line]
        if (len(lines) != 4 or not any(t in lines[0] for t in DISK_FULL)
                or [line.split() for line in lines[1:]] != [["after", "name"], [".T."], ["3000"]]):
            problems.append(f"REINDEX: no disk-full error or the index unusable after it: {out!r}")
        check_table(table, master, problems, "REINDEX")
        earlier_kept("REINDEX", by_name)
        # Without the limit: INDEX ON replaces the file, REINDEX rebuilds it.
        out = run(quill, scratch, env, "SET TALK OFF\nUSE t\nINDEX ON city TO t\n"
                  "SEEK 'Berlin'\n? FOUND(), city\n")
        with open(index, "rb") as f:
            by_city = f.read()
        if out.split() != [".T.", "Berlin"] or by_city[24:29] != b"city\0":
            problems.append(f"INDEX ON over an earlier index: not replaced: {out!r}")
        run(quill, scratch, env, "SET TALK OFF\nUSE t INDEX t\nREINDEX\n")
        with open(index, "rb") as f:
            if f.read() != by_city:
                problems.append("REINDEX: the rebuilt index differs from INDEX ON's")
        if os.stat(index).st_mode & 0o777 != 0o640 or leftovers():
            problems.append(f"replacing: permissions {oct(os.stat(index).st_mode)}, "
                            f"working files {leftovers()}")

        # An index truncated or overwritten while it is open.
        for damage in ("truncate", "overwrite"):
            shutil.copyfile(master, table)
            run(quill, scratch, env, "SET TALK OFF\nUSE t\nINDEX ON name TO t\n")
            prog = os.path.join(scratch, "p.prg")
            with open(prog, "w") as f:
                f.write("SET TALK OFF\nON ERROR ? 'error', ERROR()\nUSE t INDEX t\nGO TOP\n"
                        "? 'ready'\nWAIT ''\nSEEK 'M'\n? 'seek'\nGO BOTTOM\n? 'bottom'\n"
                        "GO TOP\nSKIP 2000\n? 'skip'\nGO 5\nREPLACE name WITH 'Zed'\n"
                        "? 'replace'\nUSE\n? 'closed'\n")
            p = subprocess.Popen([quill, "--headless", prog], cwd=scratch, env=env,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
            seen = b""
            deadline = time.time() + 30
            while b"ready" not in seen and time.time() < deadline:
                chunk = os.read(p.stdout.fileno(), 4096)
                if not chunk:
                    break
                seen += chunk
            if damage == "truncate":
                os.truncate(index, 1024)
            else:
                with open(index, "r+b") as f:
                    f.seek(512)
                    f.write(bytes(range(256)) * (os.path.getsize(index) // 256 - 2))
            out, _ = p.communicate(b"x", timeout=60)
            out = (seen + out).decode("cp437")
            what = f"index {'truncated' if damage == 'truncate' else 'overwritten'} while open"
            if os.environ.get("QB_VERBOSE"): print(what, repr(out))
            errors = [line.split() for line in out.splitlines() if line.startswith("error")]
            if not errors or any(e[1] != str(0x3009) for e in errors):
                problems.append(f"{what}: moves not refused with 0x3009 alone: {out!r}")
            rest = open(table, "rb").read()
            old = open(master, "rb").read()
            n, hlen, rlen = struct.unpack("<IHH", rest[4:12])
            if n != 3000 or len(rest) not in (hlen + n * rlen, hlen + n * rlen + 1):
                problems.append(f"{what}: header count {n}, size {len(rest)}")
            # Record 5 may carry the new name; every other record is as it was.
            for i in range(n):
                a = old[hlen + i * rlen: hlen + (i + 1) * rlen]
                b = rest[hlen + i * rlen: hlen + (i + 1) * rlen]
                if a != b and not (i == 4 and b[21:] == a[21:] and b[1:21] == b"Zed".ljust(20)):
                    problems.append(f"{what}: record {i + 1} changed: {b!r}")
                    break
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
