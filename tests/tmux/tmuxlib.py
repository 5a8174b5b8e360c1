"""Shared pieces of the terminal tests: a private tmux server with one
session "qb" running quill interactively (80 x 25) in a scratch directory,
keys sent to it, the pane read back with capture-pane, and polling for what
should appear.

A script calls run(), which skips (exit SKIPPED, 77, with a note) when
tmux is not installed -- or fails (exit 1) when QB_REQUIRE_TMUX=1 is set,
as on a machine prepared by .ci/run -- starts the session, calls the script's body with the scratch
directory and turns an AssertionError into a FAIL line and exit code 1."""
import argparse
import os
import shutil
import subprocess
import tempfile
import time

SESSION = "qb"
SKIPPED = 77   # CTest's SKIP_RETURN_CODE for the tmux tests
SOCKET = ""
QUILL = [""]   # the binary under test, set by run()


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET] + list(args), capture_output=True,
                          text=True, check=check)


def send(*keys):
    tmux("send-keys", "-t", SESSION, *keys)


def screen(escapes=False):
    args = ["capture-pane", "-p", "-t", SESSION] + (["-e"] if escapes else [])
    return tmux(*args).stdout


def lines():
    return screen().split("\n")


def cursor():
    """The terminal cursor as (column, row, shown)."""
    out = tmux("display", "-p", "-t", SESSION, "#{cursor_x} #{cursor_y} #{cursor_flag}").stdout
    x, y, shown = out.split()
    return int(x), int(y), shown == "1"


def wait_until(check, what, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError(f"{what}; screen was:\n{screen()}")


def wait_for(text, timeout=10.0):
    wait_until(lambda: text in screen(), f"{text!r} did not appear", timeout)


def wait_ended(timeout=5.0):
    """Waits for quill to end, which takes the session (and its pane) away."""
    wait_until(lambda: tmux("list-panes", "-t", SESSION, check=False).returncode != 0,
               "quill did not end after QUIT", timeout)


def run(body, scratch_prefix, socket_prefix, passed, ini="COMMAND\n", wrap=None):
    """Runs body(work) against a fresh session and prints `passed` when it
    returns; the prefixes keep the scratch directory and the tmux socket
    apart from other tests'. `ini` is the qb.ini written; `wrap`, when
    given, turns the quill command line into the pane's shell command.
    Returns the exit code."""
    global SOCKET
    ap = argparse.ArgumentParser()
    ap.add_argument("--quill", required=True)
    opts = ap.parse_args()
    if not shutil.which("tmux"):
        if os.environ.get("QB_REQUIRE_TMUX") == "1":
            print("FAIL: tmux not installed, and QB_REQUIRE_TMUX=1 requires it")
            return 1
        print("tmux not installed: terminal test skipped")
        return SKIPPED
    work = tempfile.mkdtemp(prefix=scratch_prefix)
    with open(os.path.join(work, "qb.ini"), "w") as f:
        f.write(ini)
    SOCKET = "%s%d" % (socket_prefix, os.getpid())
    env = "env TERM=xterm-256color LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=%s " % work
    try:
        QUILL[0] = os.path.abspath(opts.quill)
        command = env + QUILL[0]
        tmux("new-session", "-d", "-s", SESSION, "-x", "80", "-y", "25", "-c", work,
             wrap(command) if wrap else command)
        body(work)
        print(passed)
        return 0
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)
