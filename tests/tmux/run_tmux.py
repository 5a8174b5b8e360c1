#!/usr/bin/env python3
"""Terminal smoke test: starts quill interactively inside a tmux session,
types at its dot prompt and reads the screen back with capture-pane.

Skips (exit 77 with a note) when tmux is not installed, fails when it is
missing and QB_REQUIRE_TMUX=1."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import run, screen, send, wait_ended, wait_for  # noqa: E402


def body(work):
    wait_for("Command")
    wait_for(". ")
    # A command and its result in the Command window.
    send("? 6*7", "Enter")
    wait_for("42")
    # History: Up brings the last line back; run it again.
    send("Up")
    time.sleep(0.3)
    send("Enter")
    s = screen()
    end = time.time() + 5
    while s.count("42") < 2 and time.time() < end:
        time.sleep(0.1)
        s = screen()
    assert s.count("42") >= 2, "history recall did not rerun the line:\n" + s
    # An error is reported and the loop goes on.
    send("? nosuch", "Enter")
    wait_for("Memory variable not found")
    # QUIT ends the interpreter and the terminal comes back.
    send("QUIT", "Enter")
    wait_ended()


if __name__ == "__main__":
    sys.exit(run(body, "qb-tmux-", "qbtest", "terminal smoke test passed"))
