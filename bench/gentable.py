#!/usr/bin/env python3
"""Writes a deterministic table of people for the whole-process benchmark and
the signal test:

    gentable.py OUT.dbf [--records N] [--csv OUT.csv]

Fields: NAME C(20), AGE N(3,0), CITY C(15), SALARY N(10,2), BORN D,
ACTIVE L; 58 bytes a record, so 1,000,000 records make a 58 MB file.  The
same rows go to OUT.csv (no heading line; trimmed names and cities, salary
as written in the table, the date as YYYY-MM-DD, ACTIVE as 1 or 0) for
loading into SQLite.  The rows come from a fixed linear congruential
generator: the same N gives the same bytes on every machine.  The header
date is 2026-01-02; no 0x1A end mark is written.
"""
import argparse
import datetime
import struct
import sys

FIRST = ["Ada", "Bram", "Cora", "Dov", "Elif", "Femi", "Gita", "Hugo", "Ines", "Jonas",
         "Kira", "Lars", "Mona", "Nils", "Olga", "Pavel", "Quinn", "Rosa", "Sven", "Tala"]
LAST = ["Abbot", "Berger", "Costa", "Dahl", "Eder", "Fox", "Graf", "Holm", "Ivers", "Jung",
        "Kahn", "Lind", "Moser", "Nagy", "Ortiz", "Petit", "Quast", "Roth", "Sauer", "Tamm"]
# No other city starts with "Berlin": the table's prefix comparison and
# SQL's equality then pick the same rows.
CITIES = ["Berlin", "Hamburg", "Munich", "Cologne", "Frankfurt", "Stuttgart", "Leipzig",
          "Dresden", "Bremen", "Hanover", "Nuremberg", "Essen"]

FIELDS = [("NAME", b"C", 20, 0), ("AGE", b"N", 3, 0), ("CITY", b"C", 15, 0),
          ("SALARY", b"N", 10, 2), ("BORN", b"D", 8, 0), ("ACTIVE", b"L", 1, 0)]
RECORD_LENGTH = 1 + sum(f[2] for f in FIELDS)


BASE_ORDINAL = datetime.date(1900, 1, 1).toordinal()


def days_to_ymd(day):
    """Proleptic Gregorian date of a day count from 1900-01-01 (day 0)."""
    d = datetime.date.fromordinal(BASE_ORDINAL + day)
    return d.year, d.month, d.day


def header(count):
    n = len(FIELDS)
    hlen = 32 + 32 * n + 1
    out = bytearray(struct.pack("<B3BIHH20x", 0x03, 126, 1, 2, count, hlen, RECORD_LENGTH))
    offset = 1
    for name, typ, length, dec in FIELDS:
        d = bytearray(32)
        d[0:len(name)] = name.encode()
        d[11:12] = typ
        d[12:14] = struct.pack("<H", offset)   # offsets of the fields, as stored by many writers
        d[16] = length
        d[17] = dec
        out += d
        offset += length
    out += b"\r"
    return bytes(out)


def rows(count):
    state = 12345
    for _ in range(count):
        # 48-bit LCG (the constants of drand48); the high bits feed each draw.
        vals = []
        for _ in range(7):
            state = (state * 0x5DEECE66D + 0xB) & 0xFFFFFFFFFFFF
            vals.append(state >> 16)
        name = f"{FIRST[vals[0] % 20]} {LAST[vals[1] % 20]}"
        age = 18 + vals[2] % 63
        city = CITIES[vals[3] % len(CITIES)]
        cents = 100000 + vals[4] % 9900000          # 1000.00 .. 99999.99
        born = days_to_ymd(20000 + vals[5] % 20000)
        active = vals[6] % 3 != 0
        yield name, age, city, cents, born, active


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--csv")
    args = ap.parse_args()
    csv = open(args.csv, "w", encoding="ascii", newline="\n") if args.csv else None
    with open(args.out, "wb") as f:
        f.write(header(args.records))
        chunk = []
        for name, age, city, cents, (y, m, d), active in rows(args.records):
            salary = f"{cents // 100}.{cents % 100:02d}"
            rec = (" " + name.ljust(20) + f"{age:3d}" + city.ljust(15) + salary.rjust(10)
                   + f"{y:04d}{m:02d}{d:02d}" + ("T" if active else "F"))
            chunk.append(rec)
            if csv:
                csv.write(f"{name},{age},{city},{salary},{y:04d}-{m:02d}-{d:02d},{int(active)}\n")
            if len(chunk) == 10000:
                f.write("".join(chunk).encode("ascii"))
                chunk = []
        f.write("".join(chunk).encode("ascii"))
    if csv:
        csv.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
