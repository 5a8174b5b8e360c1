#!/usr/bin/env python3
"""Tables shared with other tools, both ways, one tool per run:

    run_interop.py --quill BIN --tool {python-dbf,dbview,ogrinfo,dbfdump,dbffile}

Changed here: a table the tool wrote (or, for the read-only dbview, one made
by bench/gentable.py) is changed by the real binary, headless -- REPLACE of
every field type on record 1, DELETE of record 2, APPEND BLANK filled by
REPLACE, and a further APPEND BLANK that is deleted -- and the tool must read
back every value and deleted flag.  Written there: a table the tool writes
(with the field types and deleted flags it can write) must read here with
the right values.  A tool that is not installed fails the test: .ci/run
installs them all (scripts/deps.sh; dbffile with npm into
tests/interop/node_modules).
"""
import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# (deleted, name, age, city, salary, born (y, m, d) or None, active)
BASE = [
    (False, "Pavel Lind", 60, "Hamburg", 63004.68, (1984, 9, 2), True),
    (False, "Femi Ortiz", 20, "Munich", 80672.82, (1973, 7, 16), False),
    (False, "Jonas Fox", 25, "Dresden", 27819.67, (2006, 3, 2), True),
]
CHANGED = [
    (False, "Zoe Quill", 99, "Hamburg", -1234.5, (2025, 3, 4), False),
    (True,) + BASE[1][1:],
    BASE[2],
    (False, "New One", 7, "Oslo", 0.01, (1999, 12, 31), True),
    (True, None, None, None, None, None, None),     # a deleted blank record: only the flag is compared
]
CHANGE_PROGRAM = """SET TALK OFF
USE t
GO 2
DELETE
GO 1
REPLACE name WITH "Zoe Quill"
REPLACE age WITH 99
REPLACE salary WITH -1234.5
REPLACE born WITH CTOD("03/04/2025")
REPLACE active WITH {F}
APPEND BLANK
REPLACE name WITH "New One"
REPLACE age WITH 7
REPLACE city WITH "Oslo"
REPLACE salary WITH 0.01
REPLACE born WITH CTOD("12/31/1999")
REPLACE active WITH {T}
APPEND BLANK
DELETE
USE
"""
# One line per record: flag, then every field in a canonical text.
DUMP_PROGRAM = """SET TALK OFF
USE w
DO WHILE .NOT. EOF()
  ? IIF(DELETED(), "*", " ") + TRIM(name) + "|" + LTRIM(STR(age, 10, 0)) + "|" + TRIM(city) + "|" + LTRIM(STR(salary, 20, 2)){extra}
  SKIP
ENDDO
? "records", LTRIM(STR(RECCOUNT()))
"""
DUMP_DATE_LOGICAL = (' + "|" + LTRIM(STR(YEAR(born))) + "-" + LTRIM(STR(MONTH(born))) + "-"'
                     ' + LTRIM(STR(DAY(born))) + "|" + IIF(active, "T", "F")')


class Failure(Exception):
    pass


class Hidden:
    """A value the tool does not show (GDAL returns no deleted records):
    equal to anything, so only the deleted flag of such a record counts."""
    def __eq__(self, other):
        return True

    def __ne__(self, other):
        return False

    def __repr__(self):
        return "(hidden)"


HIDDEN = Hidden()


def run(cmd, cwd, env=None, input_text=None):
    p = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, timeout=120,
                       input=input_text.encode() if input_text is not None else None)
    if p.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed with status {p.returncode}:\n"
                      + p.stdout.decode("latin-1") + p.stderr.decode("latin-1"))
    return p.stdout.decode("latin-1")


class Quill:
    def __init__(self, binary, scratch):
        self.binary = binary
        self.scratch = scratch
        self.env = dict(os.environ)
        self.env["XDG_RUNTIME_DIR"] = scratch
        self.env["TMPDIR"] = scratch
        self.env["QB_CLOCK"] = "2026-12-23T10:20:30"

    def program(self, text):
        path = os.path.join(self.scratch, "p.prg")
        with open(path, "w") as f:
            f.write(text)
        out = subprocess.run([self.binary, "--headless", path], cwd=self.scratch, env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        text = out.stdout.decode("cp437")
        if out.returncode != 0 or "Error" in text:
            raise Failure(f"quill failed (status {out.returncode}):\n{text}")
        return text


def need(tool):
    if not shutil.which(tool):
        raise Failure(f"{tool} is not installed (scripts/deps.sh installs it)")


def same(got, want):
    """Compares rows; a None in the wanted row is not compared."""
    problems = []
    if len(got) != len(want):
        problems.append(f"{len(got)} records read, {len(want)} expected")
    for i, (g, w) in enumerate(zip(got, want), 1):
        for k, (a, b) in enumerate(zip(g, w)):
            if b is None:
                continue
            if isinstance(a, Hidden):
                continue
            if isinstance(b, float) and a is not None and abs(a - b) < 0.005:
                continue
            if a != b:
                problems.append(f"record {i} column {k}: read {a!r}, expected {b!r}")
    return problems


# --- reading what the tools wrote, here -------------------------------------------------

def quill_rows(quill, dates_and_logicals=True, logical_text=False):
    extra = DUMP_DATE_LOGICAL if dates_and_logicals else ""
    if logical_text:   # ACTIVE is a C(1) field of T / F
        extra = extra.replace("IIF(active,", 'IIF(active = "T",')
    text = quill.program(DUMP_PROGRAM.replace("{extra}", extra))
    rows = []
    count = None
    for line in text.splitlines():
        if not line:
            continue
        if line.startswith("records"):
            count = int(line.split()[1])
            continue
        parts = line[1:].split("|")
        row = [line[0] == "*", parts[0], int(parts[1]), parts[2], float(parts[3])]
        if dates_and_logicals:
            y, m, d = (int(x) for x in parts[4].split("-"))
            row += [(y, m, d) if y else None, parts[5] == "T"]
        rows.append(tuple(row))
    if count != len(rows):
        raise Failure(f"RECCOUNT() {count} but {len(rows)} records listed:\n{text}")
    return rows


# --- per tool: write a table there, read a table there ------------------------------------

def py_dbf_write(path, rows):
    import dbf
    t = dbf.Table(path, "name C(20); age N(3,0); city C(15); salary N(10,2); born D; active L",
                  dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append((r[1], r[2], r[3], r[4], datetime.date(*r[5]), r[6]))
        if r[0]:
            dbf.delete(t[-1])
    t.close()


def py_dbf_read(path):
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    rows = []
    for rec in t:
        d = rec.born
        rows.append((dbf.is_deleted(rec), (rec.name or "").rstrip() or None, rec.age,
                     (rec.city or "").rstrip() or None, rec.salary,
                     (d.year, d.month, d.day) if d else None, rec.active))
    t.close()
    return rows


def dbview_read(path):
    need("dbview")
    out = run(["dbview", "-b", "-D", "-t", "-d", "|", os.path.basename(path)], os.path.dirname(path))
    rows = []
    for line in out.splitlines():
        if not line.strip():
            continue
        flag, rest = line[0], line[2:]
        f = rest.split("|")
        born = f[4].strip()
        rows.append((flag == "*", f[0].strip() or None, int(f[1]) if f[1].strip() else None,
                     f[2].strip() or None, float(f[3]) if f[3].strip() else None,
                     (int(born[:4]), int(born[4:6]), int(born[6:])) if born.strip("0 ") else None,
                     f[5].strip() == "T"))
    return rows


def dbfdump_read(path, dates_and_logicals=True):
    need("dbfdump")
    out = run(["dbfdump", "-r", "-m", os.path.basename(path)], os.path.dirname(path))
    rows = []
    cur = None
    for line in out.splitlines():
        if line.startswith("Record:"):
            cur = {"deleted": False}
            rows.append(cur)
        elif line.strip() == "(DELETED)":
            cur["deleted"] = True
        elif ":" in line and cur is not None:
            k, v = line.split(":", 1)
            cur[k.strip()] = v[1:] if v.startswith(" ") else v
    result = []
    for r in rows:
        row = [r["deleted"], r["NAME"].strip() or None,
               int(r["AGE"]) if r["AGE"].strip() else None, r["CITY"].strip() or None,
               float(r["SALARY"]) if r["SALARY"].strip() else None]
        if dates_and_logicals:
            b = r["BORN"].strip()
            row += [(int(b[:4]), int(b[4:6]), int(b[6:])) if b.strip("0") else None,
                    r["ACTIVE"].strip() == "T"]
        result.append(tuple(row))
    return result


def dbfdump_write(path, rows):
    need("dbfcreate")
    need("dbfadd")
    base = path[:-4]
    run(["dbfcreate", base, "-s", "NAME", "20", "-n", "AGE", "3", "0", "-s", "CITY", "15",
         "-n", "SALARY", "10", "2"], os.path.dirname(path))
    for r in rows:
        run(["dbfadd", base, r[1], str(r[2]), r[3], f"{r[4]:.2f}"], os.path.dirname(path))


def ogr_read(path):
    need("ogrinfo")
    out = run(["ogrinfo", "-al", "-q", os.path.basename(path)], os.path.dirname(path))
    # Deleted records are not returned; the feature id is the 0-based record.
    feats = {}
    cur = None
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("OGRFeature("):
            cur = {}
            feats[int(line.rsplit(":", 1)[1])] = cur
        elif cur is not None and " = " in line:
            k, v = line.split(" = ", 1)
            cur[k.split()[0]] = v
    count = int(run(["python3", "-c", "import struct,sys; print(struct.unpack('<I', open(sys.argv[1],'rb').read(8)[4:8])[0])", path], HERE))
    rows = []
    for i in range(count):
        f = feats.get(i)
        if f is None:
            rows.append((True,) + (HIDDEN,) * 6)
            continue
        b = f.get("BORN", "(null)")
        rows.append((False, f.get("NAME"), int(f["AGE"]) if "AGE" in f and f["AGE"] != "(null)" else None,
                     f.get("CITY"), float(f["SALARY"]) if f.get("SALARY", "(null)") != "(null)" else None,
                     tuple(int(x) for x in b.split("/")) if b != "(null)" else None,
                     {"T": True, "F": False, "1": True, "0": False}.get(f.get("ACTIVE"))))
    return rows


def ogr_write(path, rows):
    need("ogr2ogr")
    d = os.path.dirname(path)
    csv = os.path.join(d, "src.csv")
    with open(csv, "w") as f:
        f.write("NAME,AGE,CITY,SALARY,BORN,ACTIVE\n")
        for r in rows:
            f.write(f"{r[1]},{r[2]},{r[3]},{r[4]:.2f},{r[5][0]:04d}/{r[5][1]:02d}/{r[5][2]:02d},"
                    f"{'T' if r[6] else 'F'}\n")
    with open(os.path.join(d, "src.csvt"), "w") as f:
        # GDAL writes no logical (L) fields: ACTIVE becomes a C(1) field of T / F.
        f.write("String(20),Integer(3),String(15),Real(10.2),Date,String(1)\n")
    run(["ogr2ogr", "-f", "ESRI Shapefile", os.path.basename(path), "src.csv"], d)


NODE_DIR = HERE   # tests/interop: package.json, node_modules (git-ignored)


def node_env():
    if not os.path.isdir(os.path.join(NODE_DIR, "node_modules", "dbffile")):
        need("npm")
        run(["npm", "install", "--no-audit", "--no-fund"], NODE_DIR)
    need("node")


NODE_READ = """
const {DBFFile, DELETED} = require('dbffile');
(async () => {
  const dbf = await DBFFile.open(process.argv[1], {includeDeletedRecords: true});
  const recs = await dbf.readRecords(1000);
  console.log(JSON.stringify(recs.map(r => [!!r[DELETED], r.NAME, r.AGE, r.CITY, r.SALARY,
    r.BORN ? [r.BORN.getUTCFullYear(), r.BORN.getUTCMonth() + 1, r.BORN.getUTCDate()] : null,
    r.ACTIVE])));
})().catch(e => { console.error(e); process.exit(1); });
"""
NODE_WRITE = """
const {DBFFile} = require('dbffile');
(async () => {
  const rows = JSON.parse(process.argv[2]);
  const dbf = await DBFFile.create(process.argv[1], [
    {name: 'NAME', type: 'C', size: 20}, {name: 'AGE', type: 'N', size: 3, decimalPlaces: 0},
    {name: 'CITY', type: 'C', size: 15}, {name: 'SALARY', type: 'N', size: 10, decimalPlaces: 2},
    {name: 'BORN', type: 'D', size: 8}, {name: 'ACTIVE', type: 'L', size: 1}]);
  await dbf.appendRecords(rows.map(r => ({NAME: r[1], AGE: r[2], CITY: r[3], SALARY: r[4],
    BORN: new Date(Date.UTC(r[5][0], r[5][1] - 1, r[5][2])), ACTIVE: r[6]})));
})().catch(e => { console.error(e); process.exit(1); });
"""


def node_read(path):
    node_env()
    out = run(["node", "-e", NODE_READ, path], NODE_DIR)
    rows = []
    for r in json.loads(out):
        name = r[1].rstrip() if r[1] is not None else None
        city = r[3].rstrip() if r[3] is not None else None
        rows.append((r[0], name or None, r[2], city or None, r[4],
                     tuple(r[5]) if r[5] else None, r[6]))
    return rows


def node_write(path, rows):
    node_env()
    run(["node", "-e", NODE_WRITE, path, json.dumps(rows)], NODE_DIR)


# --- the two directions ---------------------------------------------------------------------

def base_table(tool, path):
    """The table to be changed here, written by the tool itself where it can."""
    if tool == "python-dbf":
        py_dbf_write(path, BASE)
    elif tool == "ogrinfo":
        ogr_write(path, BASE)
    elif tool == "dbfdump":
        dbfdump_write(path, BASE)
    elif tool == "dbffile":
        node_write(path, BASE)
    else:
        raise Failure(f"{tool} writes no tables")


def reader(tool):
    return {"python-dbf": py_dbf_read, "dbview": dbview_read, "ogrinfo": ogr_read,
            "dbfdump": dbfdump_read, "dbffile": node_read}[tool]


def changed_here(tool, quill, scratch, generated=False):
    """`generated`: the table comes from bench/gentable.py, not from the tool."""
    path = os.path.join(scratch, "t.dbf")
    if os.path.exists(path):
        os.remove(path)
    logical = ".T.", ".F."
    if generated or tool == "dbview":
        run([sys.executable, os.path.join(ROOT, "bench", "gentable.py"), path, "--records", "3"], HERE)
    else:
        base_table(tool, path)
        if tool == "ogrinfo":
            logical = '"T"', '"F"'
    dl = tool != "dbfdump"   # shapelib's dbfcreate writes only C and N fields
    if dl:
        got = reader(tool)(path)
        problems = same(got, BASE)
        if problems:
            raise Failure("the tool does not read its own table as written:\n" + "\n".join(problems))
    program = CHANGE_PROGRAM.replace("{T}", logical[0]).replace("{F}", logical[1])
    want = CHANGED
    if not dl:
        program = "\n".join(l for l in program.splitlines() if "born" not in l and "active" not in l) + "\n"
        want = [r[:5] for r in CHANGED]
        want[0] = (False, "Zoe Quill", 99, "Hamburg", -1234.5)
    quill.program(program)
    got = reader(tool)(path) if dl else dbfdump_read(path, False)
    return same(got, want)


def changed_here_full_dbfdump(quill, scratch):
    """dbfdump -r shows dates and logicals raw: the generated table with all types."""
    path = os.path.join(scratch, "t.dbf")
    if os.path.exists(path):
        os.remove(path)
    run([sys.executable, os.path.join(ROOT, "bench", "gentable.py"), path, "--records", "3"], HERE)
    quill.program(CHANGE_PROGRAM.replace("{T}", ".T.").replace("{F}", ".F."))
    return same(dbfdump_read(path), CHANGED)


def written_there(tool, quill, scratch):
    path = os.path.join(scratch, "w.dbf")
    rows = [BASE[0], (True,) + BASE[1][1:], BASE[2]]
    if tool == "python-dbf":
        py_dbf_write(path, rows)
        want = rows
    elif tool == "ogrinfo":
        ogr_write(path, BASE)
        return same(quill_rows(quill, logical_text=True), BASE)
    elif tool == "dbffile":
        node_write(path, BASE)
        want = BASE
    elif tool == "dbfdump":
        dbfdump_write(path, BASE)
        return same(quill_rows(quill, False), [r[:5] for r in BASE])
    else:
        return None   # dbview writes no tables
    return same(quill_rows(quill), want)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    ap.add_argument("--tool", required=True,
                    choices=["python-dbf", "dbview", "ogrinfo", "dbfdump", "dbffile"])
    args = ap.parse_args()
    scratch = tempfile.mkdtemp(prefix="qb-interop-")
    quill = Quill(os.path.abspath(args.quill), scratch)
    failed = False
    try:
        if args.tool == "python-dbf":
            try:
                import dbf  # noqa: F401
            except ImportError:
                # python3-dbf is a Debian package: it lives in the system
                # Python's modules, which another python3 first on PATH lacks.
                system = "/usr/bin/python3"
                if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
                    shutil.rmtree(scratch, ignore_errors=True)
                    os.execv(system, [system] + sys.argv)
                raise Failure("python3-dbf is not installed (scripts/deps.sh installs it)")
        steps = [("changed here, read by " + args.tool, changed_here),
                 ("written by " + args.tool + ", read here", written_there)]
        if args.tool not in ("dbview", "dbfdump"):
            # The same changes on a table with every field type this side
            # writes (the tool's own tables may lack some: GDAL writes no
            # logical fields).
            steps.insert(1, ("generated table changed here, read by " + args.tool,
                             lambda t, q, s: changed_here(t, q, s, generated=True)))
        if args.tool == "dbfdump":
            steps.insert(1, ("generated table changed here, read by dbfdump",
                             lambda t, q, s: changed_here_full_dbfdump(q, s)))
        for label, step in steps:
            problems = step(args.tool, quill, scratch)
            if problems is None:
                print(f"{label}: not applicable (the tool only reads tables)")
            elif problems:
                failed = True
                print(f"{label}: FAILED")
                for p in problems:
                    print("  " + p)
            else:
                print(f"{label}: ok")
    except Failure as e:
        print(f"FAILED: {e}")
        failed = True
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
