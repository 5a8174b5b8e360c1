#!/usr/bin/env python3
"""Terminal test of the screen, the line editor and the key decoder: starts
quill interactively inside tmux (80 x 25) and checks, through capture-pane,
  - the "Command" window: double frame at row 5, 70 x 8, title, "[Over]" tag,
    the dot prompt and the terminal cursor after it;
  - colours: SET COLOR reaches the terminal as SGR colours;
  - a line edited in the middle (Left, Del, Ins, typing), the word keys,
    Home and End, and the history with Up;
  - every key the line editor and READ use, decoded from what tmux sends,
    read back as INKEY codes by a small program;
  - the cursor hidden once the line runs past the client width.

Skips (exit 77 with a note) when tmux is not installed, fails when it is
missing and QB_REQUIRE_TMUX=1."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import (cursor, lines, run, screen, send, wait_ended,  # noqa: E402
                     wait_for, wait_until)

KEYS_PRG = """SET ESCAPE OFF
s = ""
k = 0
DO WHILE k <> 113
k = INKEY()
IF k <> 0
s = s + LTRIM(STR(k)) + " "
ENDIF
ENDDO
? "K:" + SUBSTR(s, 1, 50)
? "K:" + SUBSTR(s, 51)
"""

# tmux key name -> INKEY code of the key as the interpreter reads it.
KEYS = [
    ("Up", 5), ("Down", 24), ("Left", 19), ("Right", 4), ("Home", 1), ("End", 6),
    ("IC", 22), ("DC", 7), ("PPage", 18), ("NPage", 3), ("F1", 28), ("F2", -1),
    ("F5", -4), ("F10", -9), ("C-a", 1), ("C-s", 19), ("C-c", 3), ("C-w", 23),
    ("C-Left", 26), ("C-Right", 2), ("C-Home", 29), ("C-End", 23), ("BSpace", 8),
    ("Tab", 9), ("M-x", 173), ("q", 113),
]


def client(row):
    """Client row `row` of the Command window (screen row 6 + row)."""
    return lines()[6 + row][1:69]


def check_command_window():
    ls = lines()
    top, bottom = ls[5], ls[12]
    assert top.startswith("╔═[Command]") and top.endswith("╗") and len(top) == 70, top
    assert bottom.startswith("╚") and bottom.endswith("[Over]╝") and len(bottom) == 70, bottom
    for r in range(6, 12):
        assert ls[r][0] == "║" and ls[r][69] == "║", (r, ls[r])
    assert all(not l.strip() for l in ls[:5]), "rows above the window are not blank"
    assert ls[7].startswith("║. "), ls[7]
    wait_until(lambda: cursor() == (3, 7, True), "cursor not after the prompt")


def sgr_numbers(text):
    nums = set()
    for params in re.findall(r"\x1b\[([0-9;]*)m", text):
        nums.update(int(p) for p in params.split(";") if p)
    return nums


def ran(command, result):
    """The last dot prompt follows `command` and its `result` line."""
    ls = lines()[6:12]
    prompts = [i for i, l in enumerate(ls) if l.startswith("║. ")]
    if not prompts or prompts[-1] < 3:
        return False
    p = prompts[-1]
    return ls[p - 3].startswith("║. " + command + " ") and ls[p - 1].startswith("║" + result + " ")


def prompt_shows(text):
    ls = [l for l in lines()[6:12] if l.startswith("║. ")]
    return bool(ls) and ls[-1].startswith("║. " + text + " ")


def check_colours():
    send("SET COLOR TO W+/B, GR+/R, G+", "Enter", "CLOSE WINDOW", "Enter", "? 'blue'", "Enter")
    wait_for("blue")
    rows = screen(escapes=True).split("\n")
    inside, frame = sgr_numbers("\n".join(rows[6:12])), sgr_numbers(rows[5])
    assert 44 in inside and 97 in inside, f"client not bright white on blue: {inside}"
    assert 92 in frame, f"frame not bright green: {frame}"
    send("SET COLOR TO W/0, /7, W", "Enter", "CLOSE WINDOW", "Enter", "CLEAR", "Enter")
    wait_until(lambda: 44 not in sgr_numbers(screen(escapes=True)), "colours not reset")


def check_editing_and_history():
    # An edit in the middle: "? 1x3", back over "3" and "x", delete "x",
    # insert mode on, type "2".
    send("? 1x3", "Left", "Left", "DC", "IC", "2", "Enter")
    wait_until(lambda: ran("? 123", "123"), "the edited line did not run as ? 123")
    wait_for("[Ins ]")
    # Word keys, Home and End: "? 4 + 5" becomes "? 6 + 150".
    send("? 4 + 5", "C-Left", "1", "End", "0", "Home", "C-Right", "DC", "6", "Enter")
    wait_until(lambda: ran("? 6 + 150", " 156"), "the word-key edit did not run")
    # History: Up shows the newest line, Up again the one before; run it.
    send("Up")
    wait_until(lambda: prompt_shows("? 6 + 150"), "Up did not recall the newest line")
    send("Up")
    wait_until(lambda: prompt_shows("? 123"), "Up did not recall the older line")
    send("Enter")
    wait_until(lambda: ran("? 123", "123"), "the recalled line did not run")


def check_keys(work):
    with open(os.path.join(work, "keys.prg"), "w") as f:
        f.write(KEYS_PRG)
    send("CLEAR", "Enter", "DO keys", "Enter")
    time.sleep(0.5)
    for name, _ in KEYS:
        send(name)
        time.sleep(0.05)
    wait_for("K:", timeout=10)
    time.sleep(0.3)
    got = " ".join(l[3:69] for l in lines()[6:12] if l.startswith("║K:")).split()
    want = [str(code) for _, code in KEYS]
    assert got == want, f"keys decoded as {got}, expected {want}"


def check_cursor_hidden_past_edge():
    send("CLEAR", "Enter")
    send("?" * 60)
    wait_until(lambda: cursor()[2], "cursor not shown inside the window")
    send("?" * 10)
    wait_until(lambda: not cursor()[2], "cursor still shown past the client width")
    send("Escape")
    time.sleep(0.2)
    wait_until(lambda: cursor()[2], "cursor not shown again after Esc")


def body(work):
    wait_for("[Command]")
    wait_for("║. ")
    check_command_window()
    check_colours()
    check_editing_and_history()
    check_keys(work)
    check_cursor_hidden_past_edge()
    send("QUIT", "Enter")
    wait_ended()


if __name__ == "__main__":
    sys.exit(run(body, "qb-tmux-screen-", "qbscreen", "terminal screen test passed"))
