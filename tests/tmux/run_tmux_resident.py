#!/usr/bin/env python3
"""Resident operation in a real terminal: qb.ini defines Alt-F10 as COMMAND
and ends with RESIDENT, so quill starts a shell (/bin/sh, prompt "$ ") in a
pseudo-terminal under itself.  The test types in the shell, pops the
Command window up over the shell's screen, runs LIST MEMORY there, leaves
with RESUME (the shell's screen must come back cell for cell), checks that
what the shell wrote while the interpreter was up shows afterwards, PASTEs a
command line into the shell and one line per record of a table, calls the interpreter with quill --call, is
refused by a second copy, and ends the shell, which ends quill with the
shell's exit status.

Skips (exit 77 with a note) when tmux is not installed, fails when it is
missing and QB_REQUIRE_TMUX=1."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import cursor, run, screen, send, wait_for, wait_until  # noqa: E402

PEOPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "people.dbf")
INI = "SET HOTKEY ALT 68 TO 'COMMAND'\nRESIDENT\n"


def wrap(command):
    return ("env PS1='$ ' ENV=/dev/null " + command + " --shell=/bin/sh; "
            "echo \"quill ended with $?\"; sleep 60")


def popped_up():
    return "[Command]" in screen()


def pop_up():
    send("M-F10")
    wait_until(popped_up, "Alt-F10 did not pop the Command window up")


def resume():
    send("RESUME", "Enter")
    wait_until(lambda: not popped_up(), "RESUME did not give the screen back")


def quill(work, *args):
    env = dict(os.environ, XDG_RUNTIME_DIR=work, TMPDIR=work)
    return subprocess.run([tmuxlib.QUILL[0]] + list(args), cwd=work, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)


def body(work):
    wait_for("now resident")
    wait_until(lambda: "\n$" in screen(), "no shell prompt")
    # Typing in the shell works; the shell's output is on the real screen.
    send("echo typed-$((6*7))", "Enter")
    wait_for("typed-42")
    time.sleep(0.3)
    before, where = screen(escapes=True), cursor()

    # Alt-F10 pops the Command window up over the shell's screen.
    pop_up()
    s = screen()
    assert "now resident" in s.split("\n")[0], "the shell's screen is not underneath:\n" + s
    send("x = 5", "Enter")
    send("LIST MEMORY", "Enter")
    wait_for("X               ")
    # RESUME restores the shell's screen, colours and cursor included.
    resume()
    wait_until(lambda: screen(escapes=True) == before and cursor() == where,
               "the shell's screen was not restored cell for cell")

    # What the shell writes while the interpreter is up shows on return.
    send("sleep 1; echo late-$((2+3))", "Enter")
    pop_up()
    time.sleep(1.5)
    resume()
    wait_for("late-5")

    # PASTE types a command line (ended by CR) into the shell, which runs it;
    # the interpreter pops up again once the text is typed.
    pop_up()
    send('PASTE "echo pasted-" + LTRIM(STR(7*6)) + CHR(13)', "Enter")
    time.sleep(0.5)
    wait_until(popped_up, "the interpreter did not pop up again after PASTE")
    resume()
    wait_for("pasted-42")

    # PASTE over a table types one line per record of its scope.
    shutil.copy(PEOPLE, work)
    pop_up()
    send("USE people", "Enter")
    send('PASTE "echo rec-" + LTRIM(STR(RECNO())) + CHR(13) FOR age > 40', "Enter")
    time.sleep(0.5)
    wait_until(popped_up, "the interpreter did not pop up again after PASTE over the table")
    resume()
    for n in (2, 4, 5):
        wait_for("rec-%d" % n)
    assert "rec-1" not in screen() and "rec-3" not in screen(), screen()

    # quill --call pops the interpreter up, runs the text and answers with
    # the pop-up buffer (SET INTBUFFER TO sets it).
    r = quill(work, "--call", "SET INTBUFFER TO 'ans-' + LTRIM(STR(1+1))")
    assert (r.returncode, r.stdout) == (0, "ans-2\n"), (r.returncode, r.stdout, r.stderr)
    r = quill(work, "--call", "? 1+1")
    assert (r.returncode, r.stdout) == (0, "? 1+1\n"), (r.returncode, r.stdout, r.stderr)
    assert not popped_up(), "the interpreter stayed up after a --call"

    # A second copy finds the resident one and refuses to load.
    r = quill(work, "--headless")
    want = ("Quillbarrow is already running in resident mode.\n"
            "Another copy cannot be loaded -- sorry.\n")
    assert (r.returncode, r.stdout) == (1, want), (r.returncode, r.stdout)

    # The end of the shell ends quill with the shell's exit status, and the
    # terminal is given back.
    send("exit 3", "Enter")
    wait_for("quill ended with 3")


if __name__ == "__main__":
    sys.exit(run(body, "qb-tmux-res-", "qbres", "resident terminal test passed", ini=INI, wrap=wrap))
