#!/usr/bin/env python3
"""Writes examples/people.dbf, the small sample table of the examples
directory (32-byte header, 32-byte field descriptors, 0Dh terminator,
records flagged ' ' or '*', 1Ah at the end)."""
import struct
import sys

FIELDS = [("NAME", "C", 20, 0), ("CITY", "C", 15, 0), ("AGE", "N", 3, 0),
          ("BORN", "D", 8, 0), ("MEMBER", "L", 1, 0), ("BALANCE", "N", 9, 2)]
ROWS = [
    ("Ada Merrow", "Dunhallow", 36, "19900312", "T", 120.50),
    ("Bram Ostrick", "Pellin Cross", 52, "19740801", "F", -8.25),
    ("Cora Vantle", "Dunhallow", 29, "19970115", "T", 0),
    ("Dov Harlan", "Marsh End", 41, "19850630", "T", 1999.99),
    ("Esme Quillon", "Pellin Cross", 67, "19590220", "F", 42),
    ("Finn Ashgrove", "Tollbridge", 23, "20030909", "T", 7.10),
]


def main(path):
    reclen = 1 + sum(f[2] for f in FIELDS)
    hdrlen = 32 + 32 * len(FIELDS) + 1
    out = bytearray(struct.pack("<B3BIHH20x", 0x03, 126, 12, 23, len(ROWS), hdrlen, reclen))
    for name, typ, length, dec in FIELDS:
        out += struct.pack("<11sc4xBB14x", name.encode(), typ.encode(), length, dec)
    out += b"\r"
    for row in ROWS:
        rec = b" "
        for (name, typ, length, dec), value in zip(FIELDS, row):
            if typ == "N":
                text = ("%*.*f" % (length, dec, value)).encode()
            else:
                text = str(value).encode().ljust(length)
            rec += text[:length]
        out += rec
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/people.dbf")
