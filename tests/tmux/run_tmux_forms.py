#!/usr/bin/env python3
"""Terminal test of full-screen forms: starts quill interactively inside
tmux (80 x 25), runs a program with GETs of all four types, fills the form
with the keys a user types (letters, digits, Enter, Left, "/" in the
date) and checks, through capture-pane, the fields as drawn and the
values READ stored, READKEY() and LASTKEY().

Skips (exit 77 with a note) when tmux is not installed, fails when it is
missing and QB_REQUIRE_TMUX=1."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import lines, run, screen, send, wait_ended, wait_for  # noqa: E402

FORM_PRG = """SET BELL OFF
SET CENTURY ON
name = SPACE(8)
qty = 0
when = CTOD("01/01/2000")
paid = .F.
CLEAR
@ 0, 1 SAY "Name" GET name PICTURE "@! XXXXXXXX"
@ 1, 1 SAY "Qty " GET qty PICTURE "999"
@ 2, 1 SAY "Date" GET when
@ 3, 1 SAY "Paid" GET paid PICTURE "Y"
READ
? "R:" + name + "|" + LTRIM(STR(qty)) + "|" + DTOC(when) + "|" + IIF(paid, "T", "F")
? "K:" + LTRIM(STR(READKEY())) + " " + LTRIM(STR(LASTKEY()))
"""


def client(row):
    """Client row `row` of the Command window (screen row 6 + row)."""
    return lines()[6 + row][1:69]


def body(work):
    with open(os.path.join(work, "form.prg"), "w") as f:
        f.write(FORM_PRG)
    wait_for("[Command]")
    wait_for("║. ")
    send("DO form", "Enter")
    wait_for("Paid N")
    assert client(0).startswith(" Name         "), client(0)
    # Name: "jonse", Left twice, "es" typed over "se"; @! upper-cases.
    send("jonse", "Left", "Left", "e", "s", "Enter")
    wait_for("JONES")
    # Quantity: two digits and Enter (keeps what stands before the cursor).
    send("4", "2", "Enter")
    # Date: "3/" stores the month and jumps to the day; then day and year,
    # whose last digit fills the field and moves on.
    send("3", "/", "1", "5", "1", "9", "9", "9")
    wait_for("03/15/1999")
    # Paid: "y" fills the last field, which ends READ (class 15 + 256).
    send("y")
    wait_for("K:")
    text = screen()
    assert "R:JONES   |42|03/15/1999|T" in text, text
    assert "K:271 121" in text, text
    send("QUIT", "Enter")
    wait_ended()


if __name__ == "__main__":
    sys.exit(run(body, "qb-tmux-forms-", "qbforms", "terminal forms test passed"))
