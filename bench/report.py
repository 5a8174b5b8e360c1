#!/usr/bin/env python3
"""The benchmark report: every whole-process workload of the interpreter in
one run, written as one file.

    report.py --quill BIN [--workloads LIST] [--runs 3] [--records N]
              [--iterations N] [--count-iterations N] [--count-records N]
              [--seeks N] [--quick] [--no-callgrind] [--work DIR]
              [--results FILE] [--keep-earlier]

Workloads (names for --workloads; `runner` and `tables` name the two groups,
`all` both):

  loop      DO WHILE i < n / i = i + 1 / ENDDO
  substr    the same loop with x = SUBSTR("abcdefgh", 3, 2) + UPPER("q")
  upper     the same loop with x = UPPER(q) on a variable
  startup   ? 1 and the end of the program
  count     COUNT FOR age > 30 TO n              beside SELECT count(*) ... WHERE age > 30
  sum       SUM salary TO t FOR city = "Berlin"  beside SELECT sum(salary) ... WHERE city = 'Berlin'
  replace   REPLACE ALL salary WITH salary * 1.1 beside UPDATE ... SET salary = salary * 1.1
  list      LIST name, age FOR age = 42          beside SELECT rowid, name, age ... WHERE age = 42
  index     INDEX ON name TO byname              beside CREATE INDEX byname ON people(name)
  seek      10,000 SEEKs in a DO WHILE loop      beside 10,000 indexed SELECTs in one sqlite3 run

Every run is a whole process, headless, standard output to a file.  Wall
seconds: --runs rounds; in each round every workload runs once, ours and
sqlite3's back to back (which goes first alternates by round), so a burst
of load on the shared machine touches both sides of a ratio alike and the
runs of one workload are spread over the whole benchmark.  The report gives
the median (and min-max) of the rounds and the largest resident set of any
run (/usr/bin/time: a child forked from this Python process would report
Python's high-water mark, which Linux keeps across exec).

Instruction counts come from callgrind, one run each (they do not depend on
the machine's load): per iteration of a loop, (I(2k) - I(k)) / k for
k = --count-iterations, so start-up drops out; start-up is the whole count
of its run; per record of a table workload the same difference on tables of
k and 2k records (k = --count-records); per iteration of the SEEK loop the
difference of a run over all keys and one over half of them.

Tables and tables changed by a workload: bench/gentable.py writes the rows
and their CSV, which `sqlite3 .import` loads; a workload that changes its
table runs on a fresh copy each time.  Scratch files go to --work (kept, and
its generated tables reused) or to a new directory in /tmp (removed).

The report (printed, and written whole to --results) has the date, the tree,
the machine and its load average, a table per group and the targets with a
pass/fail mark.  With --keep-earlier, everything from a line
"## Earlier figures" of the old results file on is kept verbatim at its end.
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
EARLIER = "## Earlier figures"
FULL_RECORDS = 1000000


class Target:
    """A bound on one figure of a workload: `kind` is "instructions" (the
    callgrind figure), "ratio" (our median over sqlite3's) or "seconds" (our
    median; set for FULL_RECORDS records, so not judged at other sizes)."""

    def __init__(self, kind, limit, text):
        self.kind, self.limit, self.text = kind, limit, text

    def judge(self, row, records):
        """"pass", "fail" or a reason the figure was not judged."""
        if self.kind == "instructions":
            value = row.get("instructions")
            if value is None:
                return "not measured"
            return "pass" if value <= self.limit else "fail"
        if self.kind == "ratio":
            return "pass" if row["ratio"] <= self.limit else "fail"
        if records != FULL_RECORDS:
            return f"not judged at {records:,} records"
        return "pass" if statistics.median(row["ours"]) < self.limit else "fail"


# The statement runner: (name, loop body or None for start-up, target).
RUNNER = [
    ("loop", ["i = i + 1"], Target("instructions", 500, "<= 500 per iteration")),
    ("substr", ['x = SUBSTR("abcdefgh", 3, 2) + UPPER("q")', "i = i + 1"],
     Target("instructions", 1600, "<= 1,600 per iteration")),
    ("upper", ["x = UPPER(q)", "i = i + 1"], Target("instructions", 2100, "<= 2,100 per iteration")),
    ("startup", None, Target("instructions", 700000, "<= 0.7 M in all")),
]

# The table workloads: (name, label, program lines after USE people, SQL,
# changes its table, target).  The SEEK loop has a program of its own.
TABLES = [
    ("count", "COUNT FOR age > 30 TO n", ["COUNT FOR age > 30 TO n", "? n"],
     "SELECT count(*) FROM people WHERE age > 30;", False,
     Target("ratio", 1.0, "no slower than SQLite")),
    ("sum", 'SUM salary TO t FOR city = "Berlin"', ['SUM salary TO t FOR city = "Berlin"', "? t"],
     "SELECT sum(salary) FROM people WHERE city = 'Berlin';", False,
     Target("ratio", 1.0, "no slower than SQLite")),
    ("replace", "REPLACE ALL salary WITH salary * 1.1", ["REPLACE ALL salary WITH salary * 1.1"],
     "UPDATE people SET salary = salary * 1.1;", True, Target("seconds", 0.5, "< 0.5 s")),
    ("list", "LIST name, age FOR age = 42 (to a file)", ["LIST name, age FOR age = 42"],
     "SELECT rowid, name, age FROM people WHERE age = 42;", False, Target("seconds", 0.15, "< 0.15 s")),
    ("index", "INDEX ON name TO byname", ["INDEX ON name TO byname"],
     "CREATE INDEX byname ON people(name);", True, Target("ratio", 0.6, "at most 0.6 x SQLite")),
    ("seek", "{seeks:,} SEEKs of existing keys in a DO WHILE loop", None, None, False,
     Target("ratio", 1.0, "no slower than SQLite")),
]

RUNNER_NAMES = [w[0] for w in RUNNER]
TABLE_NAMES = [w[0] for w in TABLES]

# The SEEK loop: keys from a second table in area 2, each sought in area 1.
SEEK_PROGRAM = """SET TALK OFF
USE people INDEX byname
SELECT 2
USE {keys}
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


def fail(message):
    raise SystemExit(f"bench: {message}")


def run_program_text(name, body, iterations):
    """The program of a statement-runner workload."""
    if body is None:
        return "? 1\n"
    return "\n".join(['q = "q"', "i = 0", f"DO WHILE i < {iterations}"] + body + ["ENDDO"]) + "\n"


def table_program_text(lines):
    return "SET TALK OFF\nUSE people\n" + "\n".join(lines) + "\n"


def write_file(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def write_keys_table(path, names):
    """A table of one field KEY C(20) holding `names`."""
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


# Every measured process runs in this environment and nothing else: start-up
# looks for qb.ini along PATH (some 6,000 instructions an element), so the
# caller's PATH would move the figures from one shell to the next.  This is
# the PATH of a fresh login of an ordinary user on Debian.
RUN_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def run_environment(work):
    return {"PATH": RUN_PATH, "HOME": work, "LANG": "C.UTF-8", "TMPDIR": work,
            "XDG_RUNTIME_DIR": work, "QB_CLOCK": "2026-01-02T03:04:05"}


class Bench:
    """The scratch directory, the environment of every run and the tools."""

    def __init__(self, args):
        self.args = args
        self.quill = os.path.abspath(args.quill)
        self.work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="qb-bench-")
        os.makedirs(self.work, exist_ok=True)
        self.env = run_environment(self.work)
        self.sqlite3 = shutil.which("sqlite3")
        self.valgrind = shutil.which("valgrind")

    def dir(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def measured(self, cmd, cwd, stdin_data=None):
        """(seconds, peak RSS in KB, standard output) of one run."""
        out_path = os.path.join(cwd, "run.out")
        rss_path = os.path.join(cwd, "run.rss")
        with open(out_path, "wb") as out:
            start = time.perf_counter()
            p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + cmd, cwd=cwd,
                               env=self.env, stdout=out, stderr=subprocess.PIPE,
                               input=stdin_data if stdin_data is not None else b"")
            elapsed = time.perf_counter() - start
        if p.returncode != 0:
            sys.stderr.write(p.stderr.decode("latin-1"))
            fail(f"{' '.join(cmd)} (in {cwd}) failed with status {p.returncode}")
        with open(rss_path) as f:
            rss = int(f.read().split()[-1])
        with open(out_path, "rb") as f:
            text = f.read().decode("latin-1")
        return elapsed, rss, text

    def instructions(self, program, cwd, env=None):
        """Instructions of a whole headless run of `program`, from callgrind."""
        out = os.path.join(cwd, "callgrind.out")
        p = subprocess.run([self.valgrind, "--tool=callgrind", f"--callgrind-out-file={out}",
                            self.quill, "--headless", program], cwd=cwd, env=env or self.env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        if p.returncode != 0:
            sys.stderr.write(p.stderr.decode("latin-1")[-4000:])
            fail(f"callgrind run of {program} (in {cwd}) failed with status {p.returncode}")
        with open(out) as f:
            for line in f:
                if line.startswith("summary:"):
                    return int(line.split()[1])
        fail(f"no summary line in {out}")

    def quill_run(self, program, cwd):
        return self.measured([self.quill, "--headless", program], cwd)

    def table(self, records):
        """(table, database) generated for `records` rows, reused in --work."""
        dbf = os.path.join(self.work, f"master-{records}.dbf")
        db = os.path.join(self.work, f"master-{records}.db")
        if os.path.exists(dbf) and os.path.exists(db):
            return dbf, db
        print(f"generating {records:,} records in {self.work} ...", flush=True)
        csv = os.path.join(self.work, f"people-{records}.csv")
        subprocess.run([sys.executable, os.path.join(HERE, "gentable.py"), dbf,
                        "--records", str(records), "--csv", csv], check=True)
        if os.path.exists(db):
            os.remove(db)
        subprocess.run([self.sqlite3, db,
                        "CREATE TABLE people(name TEXT, age INTEGER, city TEXT, salary REAL,"
                        " born TEXT, active INTEGER);", ".import --csv " + csv + " people"],
                       check=True)
        os.remove(csv)
        return dbf, db


def last_number(text):
    words = text.split()
    try:
        return float(words[-1]) if words else None
    except ValueError:
        return None


def listed_rows(text):
    """Lines of a LIST that begin with a record number (not the heading)."""
    return sum(1 for line in text.splitlines() if re.match(r"\s*\d+\s", line))


def check_same(name, ours, theirs):
    """Both sides must have done the same work: an error path that ends with
    status 0 or a query that matches other rows would make the figure void."""
    if name in ("count", "sum"):
        a, b = last_number(ours), last_number(theirs)
        if a is None or b is None or abs(a - b) > 1e-6 * max(1.0, abs(b)):
            fail(f"{name}: ours printed {ours.strip()[-40:]!r}, sqlite3 {theirs.strip()[-40:]!r}")
    elif name == "list":
        a, b = listed_rows(ours), len(theirs.splitlines())
        if a != b:
            fail(f"list: ours listed {a} records, sqlite3 {b} rows")


class TableSetup:
    """The directories and programs of the table workloads at one size."""

    def __init__(self, bench, records, seeks):
        self.bench = bench
        self.master, self.master_db = bench.table(records)
        self.read = bench.dir(f"read-{records}")
        self.write = bench.dir(f"write-{records}")
        for src, name in ((self.master, "people.dbf"), (self.master_db, "people.db")):
            shutil.copyfile(src, os.path.join(self.read, name))
        self.seek_dir = None
        self.records, self.seeks = records, seeks

    def prepare_seek(self):
        """The index of both sides, made once, and the key tables: every
        (records / seeks)-th name, all of them and the first half."""
        if self.seek_dir:
            return
        d = self.seek_dir = self.bench.dir(f"seek-{self.records}")
        step = max(1, self.records // self.seeks)
        names = subprocess.run([self.bench.sqlite3, self.master_db,
                                f"SELECT name FROM people WHERE rowid % {step} = 0 LIMIT {self.seeks};"],
                               capture_output=True, text=True, check=True).stdout.splitlines()
        self.names = names
        write_keys_table(os.path.join(d, "keys.dbf"), names)
        write_keys_table(os.path.join(d, "keyshalf.dbf"), names[:len(names) // 2])
        shutil.copyfile(self.master, os.path.join(d, "people.dbf"))
        write_file(os.path.join(d, "mkindex.prg"), "SET TALK OFF\nUSE people\nINDEX ON name TO byname\n")
        self.bench.quill_run("mkindex.prg", d)
        shutil.copyfile(self.master_db, os.path.join(d, "seek.db"))
        subprocess.run([self.bench.sqlite3, os.path.join(d, "seek.db"), "CREATE INDEX byname ON people(name);"],
                       check=True)
        write_file(os.path.join(d, "seek.prg"), SEEK_PROGRAM.format(keys="keys"))
        write_file(os.path.join(d, "seekhalf.prg"), SEEK_PROGRAM.format(keys="keyshalf"))
        self.seek_sql = "".join("SELECT count(*) FROM people WHERE name = '%s';\n" % n.replace("'", "''")
                                for n in names).encode("latin-1")

    def run_ours(self, name, lines, changes):
        d = self.write if changes else self.read
        if changes:
            shutil.copyfile(self.master, os.path.join(d, "people.dbf"))
            for stale in ("byname.ndx", "BYNAME.NDX"):
                if os.path.exists(os.path.join(d, stale)):
                    os.remove(os.path.join(d, stale))
        if name == "seek":
            return self.bench.quill_run("seek.prg", self.seek_dir)
        write_file(os.path.join(d, f"{name}.prg"), table_program_text(lines))
        return self.bench.quill_run(f"{name}.prg", d)

    def run_theirs(self, name, sql, changes):
        if name == "seek":
            return self.bench.measured([self.bench.sqlite3, "seek.db"], self.seek_dir, stdin_data=self.seek_sql)
        d = self.write if changes else self.read
        if changes:
            shutil.copyfile(self.master_db, os.path.join(d, "people.db"))
        return self.bench.measured([self.bench.sqlite3, "people.db", sql], d)


def measure(bench, selected):
    """Wall seconds and peak memory of every selected workload, round by round."""
    args = bench.args
    runner = [w for w in RUNNER if w[0] in selected]
    tables = [w for w in TABLES if w[0] in selected]
    rows = {}
    rdir = bench.dir("runner")
    for name, body, _ in runner:
        n = args.iterations if body is not None else 0
        write_file(os.path.join(rdir, f"{name}.prg"), run_program_text(name, body, n))
        rows[name] = {"ours": [], "ours_rss": 0}
    setup = None
    if tables:
        setup = TableSetup(bench, args.records, args.seeks)
        if "seek" in selected:
            setup.prepare_seek()
        for w in tables:
            rows[w[0]] = {"ours": [], "theirs": [], "ours_rss": 0, "theirs_rss": 0}
    for r in range(args.runs):
        print(f"round {r + 1} of {args.runs}", flush=True)
        for name, _, _ in runner:
            t, rss, _ = bench.quill_run(f"{name}.prg", rdir)
            rows[name]["ours"].append(t)
            rows[name]["ours_rss"] = max(rows[name]["ours_rss"], rss)
            print(f"  {name:10} {t:7.3f} s", flush=True)
        for name, _, lines, sql, changes, _ in tables:
            row = rows[name]
            outputs = {}
            for side in ("ours", "theirs") if r % 2 == 0 else ("theirs", "ours"):
                if side == "ours":
                    t, rss, outputs[side] = setup.run_ours(name, lines, changes)
                else:
                    t, rss, outputs[side] = setup.run_theirs(name, sql, changes)
                row[side].append(t)
                row[side + "_rss"] = max(row[side + "_rss"], rss)
            check_same(name, outputs["ours"], outputs["theirs"])
            if name == "seek" and last_number(outputs["ours"]) != len(setup.names):
                fail(f"the SEEK loop found {outputs['ours'].split()[-1:]} of {len(setup.names)} keys")
            print(f"  {name:10} {row['ours'][-1]:7.3f} s  sqlite3 {row['theirs'][-1]:7.3f} s", flush=True)
    for name in rows:
        row = rows[name]
        if "theirs" in row:
            q, s = statistics.median(row["ours"]), statistics.median(row["theirs"])
            row["ratio"] = q / s if s else float("inf")
    return rows, setup


def count_instructions(bench, selected, rows, setup):
    """The callgrind figure of every selected workload, one run each."""
    args = bench.args
    cdir = bench.dir("callgrind")
    k = args.count_iterations
    for name, body, _ in RUNNER:
        if name not in selected:
            continue
        if body is None:
            write_file(os.path.join(cdir, "startup.prg"), run_program_text(name, None, 0))
            rows[name]["instructions"] = bench.instructions("startup.prg", cdir)
            # The same under the caller's own environment, for comparison.
            env = dict(os.environ, **{key: value for key, value in bench.env.items() if key != "PATH"})
            rows[name]["caller_path"] = (bench.instructions("startup.prg", cdir, env),
                                         len(os.environ.get("PATH", "").split(":")))
        else:
            write_file(os.path.join(cdir, f"{name}1.prg"), run_program_text(name, body, k))
            write_file(os.path.join(cdir, f"{name}2.prg"), run_program_text(name, body, 2 * k))
            a = bench.instructions(f"{name}1.prg", cdir)
            b = bench.instructions(f"{name}2.prg", cdir)
            rows[name]["instructions"] = (b - a) // k
        print(f"  {name:10} {rows[name]['instructions']:,} instructions", flush=True)
    k = args.count_records
    small = large = None
    for name, _, lines, _, _, _ in TABLES:
        if name not in selected:
            continue
        if name == "seek":
            d = setup.seek_dir
            a = bench.instructions("seekhalf.prg", d)
            b = bench.instructions("seek.prg", d)
            half = len(setup.names) // 2
            rows[name]["instructions"] = (b - a) // max(1, len(setup.names) - half)
        else:
            small = small or bench.table(k)[0]
            large = large or bench.table(2 * k)[0]
            counts = []
            for size, master in ((k, small), (2 * k, large)):
                d = bench.dir(f"callgrind-{size}")
                shutil.copyfile(master, os.path.join(d, "people.dbf"))
                write_file(os.path.join(d, f"{name}.prg"), table_program_text(lines))
                counts.append(bench.instructions(f"{name}.prg", d))
            rows[name]["instructions"] = (counts[1] - counts[0]) // k
        print(f"  {name:10} {rows[name]['instructions']:,} instructions", flush=True)


def seconds(values):
    med = statistics.median(values)
    if len(values) == 1:
        return f"{med:.3f}"
    return f"{med:.3f} ({min(values):.3f}-{max(values):.3f})"


def mb(kb):
    return f"{kb / 1024:.1f}"


def tree_state():
    """The commit of the tree measured, and whether its files differ from it
    (the results file aside)."""
    try:
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no", "--",
                                ".", ":!bench/results.md"], capture_output=True, text=True,
                               check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "not a git checkout"
    return f"commit {head}" + (" with uncommitted changes" if dirty else "")


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return None


def tool_version(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True).stdout.split()[0]
    except (OSError, IndexError):
        return "?"


def render(args, selected, rows, started, load_start, load_end):
    out = ["# Benchmark report", ""]
    model = cpu_model()
    out.append(f"Written {started:%Y-%m-%d %H:%M} UTC by bench/report.py (`make bench`), "
               f"{tree_state()}, binary {os.path.relpath(os.path.abspath(args.quill), ROOT)}.")
    out.append("")
    out.append(f"Machine: {platform.machine()}, {os.cpu_count()} CPUs"
               + (f" ({model})" if model else "")
               + ", load average %.2f / %.2f / %.2f at the start" % load_start
               + " and %.2f / %.2f / %.2f after the timed runs (1 / 5 / 15 minutes)." % load_end)
    tools = []
    if any(n in TABLE_NAMES for n in selected):
        tools.append(f"sqlite3 {tool_version(['sqlite3', '--version'])}")
    if not args.no_callgrind:
        tools.append(tool_version(["valgrind", "--version"]))
    if tools:
        out.append("")
        out.append("Tools: " + ", ".join(tools) + ".")
    out.append("")
    out.append(f"Wall seconds: the median of {args.runs} whole-process runs (min-max), headless, "
               "standard output to a file, timed from the start of /usr/bin/time to its end; "
               "in each round every workload runs once, ours and sqlite3's back to back. "
               "Peak MB: the largest resident set of those runs. Every process runs in the same "
               "small environment (PATH, HOME, LANG=C.UTF-8, TMPDIR, XDG_RUNTIME_DIR, a fixed QB_CLOCK). "
               + ("Instructions: callgrind, one run each (the counts do not depend on the "
                  "machine's load)." if not args.no_callgrind else "Instructions: not measured "
                  "(--no-callgrind)."))

    runner = [w for w in RUNNER if w[0] in selected]
    if runner:
        out += ["", "## Statement runner and start-up", ""]
        k = args.count_iterations
        out.append(f"Instructions per iteration: (I({2 * k:,}) - I({k:,})) / {k:,} iterations; "
                   "start-up: all instructions of its run. "
                   f"Wall: {args.iterations:,} iterations (start-up: the program `? 1`).")
        out.append("")
        out.append("| workload | instructions | target | | wall s | peak MB |")
        out.append("|---|---:|---|---|---:|---:|")
        for name, _, target in runner:
            row = rows[name]
            ins = row.get("instructions")
            out.append(f"| {name} | {'-' if ins is None else f'{ins:,}'} | {target.text} "
                       f"| {target.judge(row, args.records)} | {seconds(row['ours'])} | {mb(row['ours_rss'])} |")
        if "startup" in rows and "caller_path" in rows["startup"]:
            count, elements = rows["startup"]["caller_path"]
            out.append("")
            out.append(f"Start-up looks for qb.ini along PATH: every run here has PATH={RUN_PATH} "
                       f"({len(RUN_PATH.split(':'))} elements); under the PATH of the shell that ran "
                       f"this report ({elements} elements) start-up took {count:,} instructions.")

    tables = [w for w in TABLES if w[0] in selected]
    if tables:
        out += ["", "## Tables beside sqlite3", ""]
        k = args.count_records
        out.append(f"{args.records:,} records (bench/gentable.py), SET TALK OFF; each run of a workload "
                   "that changes its table on a fresh copy of it. Ratio: our median over sqlite3's. "
                   f"Instructions per record: (I({2 * k:,} records) - I({k:,})) / {k:,}; of the SEEK loop "
                   "per iteration: a run over all its keys less one over the first half of them, over "
                   "the number of keys in the second half.")
        out.append("")
        out.append("| workload | wall s | sqlite3 wall s | ratio | peak MB | sqlite3 peak MB "
                   "| instructions per record | target | |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---|---|")
        for name, label, _, _, _, target in tables:
            row = rows[name]
            ins = row.get("instructions")
            label = label.format(seeks=args.seeks)
            out.append(f"| `{label}` | {seconds(row['ours'])} | {seconds(row['theirs'])} | {row['ratio']:.2f} "
                       f"| {mb(row['ours_rss'])} | {mb(row['theirs_rss'])} "
                       f"| {'-' if ins is None else f'{ins:,}'} | {target.text} "
                       f"| {target.judge(row, args.records)} |")
    out += ["", "## Workloads", ""]
    out.append("loop: `DO WHILE i < n` / `i = i + 1` / `ENDDO`; substr: the same with "
               "`x = SUBSTR(\"abcdefgh\", 3, 2) + UPPER(\"q\")`; upper: the same with `x = UPPER(q)` "
               "on a variable; start-up: `? 1` and the end. Beside sqlite3: `SELECT count(*)`, "
               "`SELECT sum(salary)` with the same conditions, `UPDATE people SET salary = salary * 1.1`, "
               "`SELECT rowid, name, age ... WHERE age = 42`, `CREATE INDEX byname ON people(name)`; the "
               "SEEK loop reads its keys (every n-th name of the table) from a second table, sqlite3 "
               "runs one indexed `SELECT count(*) ... WHERE name = ...` per key in one process.")
    return "\n".join(out) + "\n"


def kept_earlier(path):
    """The old report from the line "## Earlier figures" on, verbatim."""
    if not path or not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    for i, line in enumerate(lines):
        if line.rstrip() == EARLIER:
            return "".join(lines[i:])
    return ""


def parse_workloads(text):
    names = []
    for part in text.split(","):
        part = part.strip()
        group = {"all": RUNNER_NAMES + TABLE_NAMES, "runner": RUNNER_NAMES, "tables": TABLE_NAMES}.get(part)
        if group is not None:
            names += group
        elif part in RUNNER_NAMES + TABLE_NAMES:
            names.append(part)
        else:
            fail(f"unknown workload {part!r} (known: all, runner, tables, "
                 + ", ".join(RUNNER_NAMES + TABLE_NAMES) + ")")
    return set(names)


def check_tools(args, selected):
    """Every tool the selected figures need, before anything runs."""
    if not os.path.isfile(args.quill) or not os.access(args.quill, os.X_OK):
        fail(f"no interpreter at {args.quill}: build it first (make)")
    if not os.access("/usr/bin/time", os.X_OK):
        fail("/usr/bin/time is not installed: it measures the peak memory of each run "
             "(package `time`; scripts/deps.sh installs it)")
    if not args.no_callgrind and not shutil.which("valgrind"):
        fail("valgrind is not installed: the instruction counts come from callgrind "
             "(scripts/deps.sh installs it; --no-callgrind leaves the counts out)")
    if selected & set(TABLE_NAMES) and not shutil.which("sqlite3"):
        fail("sqlite3 is not installed: the table workloads run beside it "
             "(scripts/deps.sh installs it; --workloads runner leaves them out)")


def main():
    ap = argparse.ArgumentParser(description="Runs the whole-process benchmarks and writes one report.")
    ap.add_argument("--quill", required=True, help="the interpreter binary")
    ap.add_argument("--workloads", default="all", help="comma-separated names or groups (all, runner, tables)")
    ap.add_argument("--runs", type=int, default=3, help="timed runs of each workload (default 3)")
    ap.add_argument("--records", type=int, help="records of the table (default 1,000,000)")
    ap.add_argument("--iterations", type=int, help="loop iterations of a timed run (default 1,000,000)")
    ap.add_argument("--count-iterations", type=int,
                    help="k of the callgrind loop runs of k and 2k iterations (default 100,000)")
    ap.add_argument("--count-records", type=int,
                    help="k of the callgrind table runs on k and 2k records (default 100,000)")
    ap.add_argument("--seeks", type=int, default=10000, help="keys of the SEEK loop (default 10,000)")
    ap.add_argument("--quick", action="store_true",
                    help="a smoke run: 100,000 records and iterations, callgrind on 10,000")
    ap.add_argument("--no-callgrind", action="store_true", help="leave out the instruction counts")
    ap.add_argument("--work", help="scratch directory, kept (default: a new one in /tmp, removed)")
    ap.add_argument("--results", help="write the report to this file (it is printed in any case)")
    ap.add_argument("--keep-earlier", action="store_true",
                    help=f"keep the results file from a line {EARLIER!r} on at the end of the report")
    args = ap.parse_args()
    big, small = (100000, 10000) if args.quick else (FULL_RECORDS, 100000)
    for name, default in (("records", big), ("iterations", big), ("count_iterations", small),
                          ("count_records", small)):
        if getattr(args, name) is None:
            setattr(args, name, default)
    for name in ("runs", "records", "iterations", "count_iterations", "count_records"):
        if getattr(args, name) < 1:
            fail(f"--{name.replace('_', '-')} must be at least 1")
    if args.seeks < 2:
        fail("--seeks must be at least 2")
    selected = parse_workloads(args.workloads)
    check_tools(args, selected)

    started = datetime.datetime.now(datetime.timezone.utc)
    load_start = os.getloadavg()
    earlier = kept_earlier(args.results) if args.keep_earlier else ""
    bench = Bench(args)
    try:
        print("timed runs", flush=True)
        rows, setup = measure(bench, selected)
        load_end = os.getloadavg()
        if not args.no_callgrind:
            print("callgrind counts", flush=True)
            count_instructions(bench, selected, rows, setup)
    finally:
        if not args.work:
            shutil.rmtree(bench.work, ignore_errors=True)
    text = render(args, selected, rows, started, load_start, load_end)
    if earlier:
        text += "\n" + earlier
    print()
    print(text, end="")
    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"written to {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
