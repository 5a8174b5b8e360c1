#!/usr/bin/env python3
"""Terminal smoke test: starts quill interactively inside a tmux session,
types at its dot prompt and reads the screen back with capture-pane.

Skips (exit 0 with a note) when tmux is not installed."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET] + list(args), capture_output=True,
                          text=True, check=check)


def screen():
    return tmux("capture-pane", "-p", "-t", "qb").stdout


def wait_for(text, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        s = screen()
        if text in s:
            return s
        time.sleep(0.1)
    raise AssertionError(f"{text!r} did not appear; screen was:\n{screen()}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    opts = ap.parse_args()
    if not shutil.which("tmux"):
        print("tmux not installed: terminal test skipped")
        return 0
    work = tempfile.mkdtemp(prefix="qb-tmux-")
    with open(os.path.join(work, "qb.ini"), "w") as f:
        f.write("COMMAND\n")
    global SOCKET
    SOCKET = "qbtest%d" % os.getpid()
    env = "env TERM=xterm-256color XDG_RUNTIME_DIR=%s " % work
    try:
        tmux("new-session", "-d", "-s", "qb", "-x", "80", "-y", "25", "-c", work,
             env + os.path.abspath(opts.quill))
        wait_for("Command")
        wait_for(". ")
        # A command and its result in the Command window.
        tmux("send-keys", "-t", "qb", "? 6*7", "Enter")
        wait_for("42")
        # History: Up brings the last line back; run it again.
        tmux("send-keys", "-t", "qb", "Up")
        time.sleep(0.3)
        tmux("send-keys", "-t", "qb", "Enter")
        s = screen()
        end = time.time() + 5
        while s.count("42") < 2 and time.time() < end:
            time.sleep(0.1)
            s = screen()
        assert s.count("42") >= 2, "history recall did not rerun the line:\n" + s
        # An error is reported and the loop goes on.
        tmux("send-keys", "-t", "qb", "? nosuch", "Enter")
        wait_for("Memory variable not found")
        # QUIT ends the interpreter and the terminal comes back.
        tmux("send-keys", "-t", "qb", "QUIT", "Enter")
        end = time.time() + 5
        while time.time() < end:
            r = tmux("list-panes", "-t", "qb", "-F", "#{pane_dead}", check=False)
            if r.returncode != 0:
                break
            time.sleep(0.1)
        else:
            raise AssertionError("quill did not end after QUIT:\n" + screen())
        print("terminal smoke test passed")
        return 0
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


SOCKET = ""
if __name__ == "__main__":
    sys.exit(main())
