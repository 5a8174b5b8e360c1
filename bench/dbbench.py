#!/usr/bin/env python3
"""Whole-process table benchmark: the interpreter against the sqlite3 command
line on the same 1,000,000 rows.

    dbbench.py --quill BIN [--records N] [--runs 3] [--work DIR] [--results FILE]

Generates the table with gentable.py (and a CSV of the same rows, loaded into
an SQLite database with `sqlite3 .import`), then times, each as a whole
process, headless, the interpreter's program beside its SQL counterpart:

    COUNT FOR age > 30 TO n              SELECT count(*) ... WHERE age > 30
    SUM salary TO t FOR city = "Berlin"  SELECT sum(salary) ... WHERE city = 'Berlin'
    REPLACE ALL salary WITH salary * 1.1 UPDATE ... SET salary = salary * 1.1
      (each run on a fresh copy of the table / database)
    LIST name, age FOR age = 42          SELECT name, age ... WHERE age = 42
      (standard output to a file)
    INDEX ON name TO byname              CREATE INDEX ... ON people(name)
      (each run on a fresh copy)
    10,000 SEEKs in a DO WHILE loop      10,000 indexed SELECTs in one run
      (the keys read from a second table, every 100th name of the first)

The programs run with SET TALK OFF (no per-record progress report; the
counterpart prints nothing per row either).  Each figure is the median of
--runs wall-clock times; peak memory is the largest resident set of a run
(/usr/bin/time, Debian `time`).  The results table is printed and, with
--results, appended to that file as a dated section.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

WORKLOADS = [
    # (label, program lines after USE, SQL, table changed)
    ("COUNT FOR age > 30 TO n", ["COUNT FOR age > 30 TO n", "? n"],
     "SELECT count(*) FROM people WHERE age > 30;", False),
    ("SUM salary TO t FOR city = \"Berlin\"", ["SUM salary TO t FOR city = \"Berlin\"", "? t"],
     "SELECT sum(salary) FROM people WHERE city = 'Berlin';", False),
    ("REPLACE ALL salary WITH salary * 1.1", ["REPLACE ALL salary WITH salary * 1.1"],
     "UPDATE people SET salary = salary * 1.1;", True),
    ("LIST name, age FOR age = 42 (to a file)", ["LIST name, age FOR age = 42"],
     "SELECT rowid, name, age FROM people WHERE age = 42;", False),
    ("INDEX ON name TO byname", ["INDEX ON name TO byname"],
     "CREATE INDEX byname ON people(name);", True),
]

# The SEEK loop: keys from a second table in area 2, each sought in area 1.
SEEK_LABEL = "10,000 SEEKs of existing keys in a DO WHILE loop"
SEEK_PROGRAM = """SET TALK OFF
USE people INDEX byname
SELECT 2
USE keys
n = 0
DO WHILE .NOT. EOF()
  k = key
  SELECT 1
  SEEK k
  IF FOUND()
    n = n + 1
  ENDIF
  SELECT 2
  SKIP
ENDDO
? n
"""


def write_keys_table(path, names):
    """A table of one field KEY C(20) holding `names`."""
    import struct
    hlen, rlen = 32 + 32 + 1, 1 + 20
    out = bytearray(struct.pack("<B3BIHH20x", 0x03, 126, 1, 2, len(names), hlen, rlen))
    d = bytearray(32)
    d[0:3] = b"KEY"
    d[11] = ord("C")
    d[16] = 20
    out += d + b"\r"
    for n in names:
        out += b" " + n.encode("latin-1")[:20].ljust(20)
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)

TARGETS = {
    "COUNT FOR age > 30 TO n": "no slower than SQLite",
    "SUM salary TO t FOR city = \"Berlin\"": "no slower than SQLite",
    "REPLACE ALL salary WITH salary * 1.1": "< 0.5 s",
    "LIST name, age FOR age = 42 (to a file)": "< 0.15 s",
    "INDEX ON name TO byname": "at most 0.6 x SQLite",
    SEEK_LABEL: "no slower than SQLite",
}


def run_measured(cmd, cwd, env, stdout_path, stdin_data=None):
    """(seconds, peak RSS in KB) of one run.  The peak comes from /usr/bin/time:
    Linux keeps a process's high-water mark across exec, so a child forked
    from this (larger) Python process would report Python's size."""
    rss_path = stdout_path + ".rss"
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + cmd, cwd=cwd,
                           env=env, stdout=out, stderr=subprocess.PIPE, input=stdin_data)
        elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.stderr.write(p.stderr.decode("latin-1"))
        raise SystemExit(f"{' '.join(cmd)} failed with status {p.returncode}")
    with open(rss_path) as f:
        rss = int(f.read().split()[-1])
    return elapsed, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None, help="scratch directory (default: a new one in /tmp)")
    ap.add_argument("--results", default=None, help="append a dated section to this file")
    ap.add_argument("--note", default="", help="a line written under the section heading")
    args = ap.parse_args()
    for tool in ("sqlite3", "/usr/bin/time"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is not installed (scripts/deps.sh installs it)")
    quill = os.path.abspath(args.quill)
    work = args.work or os.path.join("/tmp", f"qb-dbbench-{os.getpid()}")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = work
    env["TMPDIR"] = work
    env["QB_CLOCK"] = "2026-01-02T03:04:05"

    master = os.path.join(work, "master.dbf")
    csv = os.path.join(work, "people.csv")
    master_db = os.path.join(work, "master.db")
    if not os.path.exists(master) or not os.path.exists(master_db):
        print(f"generating {args.records} records in {work} ...", flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "gentable.py"), master,
                        "--records", str(args.records), "--csv", csv], check=True)
        if os.path.exists(master_db):
            os.remove(master_db)
        subprocess.run(["sqlite3", master_db,
                        "CREATE TABLE people(name TEXT, age INTEGER, city TEXT, salary REAL,"
                        " born TEXT, active INTEGER);", ".import --csv " + csv + " people"],
                       check=True)
        os.remove(csv)
    table = os.path.join(work, "people.dbf")
    db = os.path.join(work, "people.db")

    rows = []
    for label, lines, sql, changes in WORKLOADS:
        prog = os.path.join(work, "bench.prg")
        with open(prog, "w") as f:
            f.write("SET TALK OFF\nUSE people\n" + "\n".join(lines) + "\n")
        q_times, s_times, q_rss, s_rss = [], [], 0, 0
        for _ in range(args.runs):
            for src, dst in ((master, table), (master_db, db)):
                if changes or not os.path.exists(dst):
                    shutil.copyfile(src, dst)
            t, rss = run_measured([quill, "--headless", prog], work, env,
                                  os.path.join(work, "quill.out"))
            q_times.append(t)
            q_rss = max(q_rss, rss)
            t, rss = run_measured(["sqlite3", db, sql], work, env,
                                  os.path.join(work, "sqlite.out"))
            s_times.append(t)
            s_rss = max(s_rss, rss)
        q, s = statistics.median(q_times), statistics.median(s_times)
        rows.append((label, q, s, q / s if s else float("inf"), q_rss, s_rss))
        print(f"{label:42} {q:7.3f} s  sqlite3 {s:7.3f} s  ratio {q / s:5.2f}  "
              f"peak {q_rss / 1024:5.1f} MB (sqlite3 {s_rss / 1024:5.1f} MB)", flush=True)

    # The SEEK loop: an index made once, the keys every 100th name.
    names = subprocess.run(["sqlite3", master_db, "SELECT name FROM people WHERE rowid % 100 = 0 LIMIT 10000;"],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    write_keys_table(os.path.join(work, "keys.dbf"), names)
    shutil.copyfile(master, table)
    with open(os.path.join(work, "mkindex.prg"), "w") as f:
        f.write("SET TALK OFF\nUSE people\nINDEX ON name TO byname\n")
    subprocess.run([quill, "--headless", "mkindex.prg"], cwd=work, env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    seek_db = os.path.join(work, "seek.db")
    shutil.copyfile(master_db, seek_db)
    subprocess.run(["sqlite3", seek_db, "CREATE INDEX byname ON people(name);"], check=True)
    sql = "".join("SELECT count(*) FROM people WHERE name = '%s';\n" % n.replace("'", "''") for n in names)
    prog = os.path.join(work, "seek.prg")
    with open(prog, "w") as f:
        f.write(SEEK_PROGRAM)
    q_times, s_times, q_rss, s_rss = [], [], 0, 0
    for _ in range(args.runs):
        t, rss = run_measured([quill, "--headless", prog], work, env, os.path.join(work, "quill.out"))
        q_times.append(t)
        q_rss = max(q_rss, rss)
        t, rss = run_measured(["sqlite3", seek_db], work, env, os.path.join(work, "sqlite.out"),
                              stdin_data=sql.encode("latin-1"))
        s_times.append(t)
        s_rss = max(s_rss, rss)
    with open(os.path.join(work, "quill.out")) as f:
        found = f.read().split()
    if not found or found[-1] != str(len(names)):
        raise SystemExit(f"the SEEK loop found {found[-1:] or '?'} of {len(names)} keys")
    q, sq = statistics.median(q_times), statistics.median(s_times)
    rows.append((SEEK_LABEL, q, sq, q / sq if sq else float("inf"), q_rss, s_rss))
    print(f"{SEEK_LABEL:42} {q:7.3f} s  sqlite3 {sq:7.3f} s  ratio {q / sq:5.2f}", flush=True)

    out = []
    out.append(f"## Tables against sqlite3, {datetime.date.today().isoformat()}")
    out.append("")
    out.append(f"{args.records} records (bench/gentable.py), whole processes run headless with "
               f"SET TALK OFF, median of {args.runs} runs; sqlite3 "
               + subprocess.run(["sqlite3", "--version"], capture_output=True,
                                text=True).stdout.split()[0]
               + f"; {os.cpu_count()} CPUs.")
    if args.note:
        out.append("")
        out.append(args.note)
    out.append("")
    out.append("| workload | quill s | sqlite3 s | ratio | quill peak MB | sqlite3 peak MB | target |")
    out.append("|---|---:|---:|---:|---:|---:|---|")
    for label, q, s, r, qr, sr in rows:
        out.append(f"| `{label}` | {q:.3f} | {s:.3f} | {r:.2f} | {qr / 1024:.1f} | {sr / 1024:.1f} "
                   f"| {TARGETS[label]} |")
    out.append("")
    text = "\n".join(out)
    print()
    print(text)
    if args.results:
        with open(args.results, "a") as f:
            f.write("\n" + text)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
