#!/usr/bin/env python3
"""Terminal tests of the interactive session as a user meets it, driven
through tmux (tmuxlib):
  interrupt   a program looping for ever after a typed-ahead Ctrl-C and a
              letter is stopped by Esc, and again by Ctrl-C;
  live        a running program's lines show while it runs;
  exit        `quill hello.prg` leaves "Hello" on the normal screen; QUIT
              after an error exits 0; the shell prompt follows;
  viewport    the prompt line and the typed text stay visible at 80 x 24
              and 60 x 20;
  terminals   TERM=dumb gives a teletype session; a non-UTF-8 locale draws
              frames with the line-drawing set; TERM=vt100 (no alternate
              screen) is left clean;
  typing      `? "café"` typed in UTF-8 prints café; a character outside
              the PC set is refused;
  stop        kill -TSTP leaves the shell prompt on the normal screen and
              `fg` brings the session back.

The case comes from QB_TMUX_CASE (all cases when unset).  The session of
tmuxlib is reused: each case replaces its program (respawn-pane) with a
shell running quill, so what quill leaves behind can be read."""
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from tmuxlib import cursor, lines, run, screen, send, tmux, wait_for, wait_until  # noqa: E402

QUILL = ""

# Waits for TIME() to move on twice: one to two seconds.
WAIT_TWO_SECONDS = """s = TIME()
DO WHILE TIME() = s
ENDDO
s = TIME()
DO WHILE TIME() = s
ENDDO
"""

LOOP_PRG = ("SET ESCAPE OFF\n? \"phase one\"\n" + WAIT_TWO_SECONDS +
            "SET ESCAPE ON\n? \"looping\"\nDO WHILE .T.\nENDDO\n")

TICK_PRG = """n = 0
DO WHILE n < 3
n = n + 1
? "tick " + LTRIM(STR(n))
s = TIME()
DO WHILE TIME() = s
ENDDO
ENDDO
? "done"
"""

SOUND_PRG = """n = 0
DO WHILE n < 10
n = n + 1
? "beat " + LTRIM(STR(n))
SOUND 0, 0.2
ENDDO
? "over"
"""


def write(work, name, text):
    with open(os.path.join(work, name), "w", encoding="utf-8") as f:
        f.write(text)


def start(work, args="", env="", width=80, height=25, shell=False):
    """Runs quill (with `args`) in the session's pane, replacing what ran
    there.  The shell around it prints "[exit N]" when quill ends and keeps
    the pane open; with shell=True an interactive shell is started instead
    and the command is typed into it (job control)."""
    tmux("resize-window", "-t", tmuxlib.SESSION, "-x", str(width), "-y", str(height))
    base = "env TERM=xterm-256color LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=%s %s" % (work, env)
    command = "%s %s" % (QUILL, args)
    if shell:
        tmux("respawn-pane", "-k", "-t", tmuxlib.SESSION, "-c", work,
             base + " PS1='$ ' bash --norc --noprofile -i")
        at_prompt("$")
        send(command, "Enter")
    else:
        tmux("respawn-pane", "-k", "-t", tmuxlib.SESSION, "-c", work,
             base + " sh -c '%s; echo \"[exit $?]\"; exec sleep 600'" % command)


def at_prompt(text="."):
    """A line of the screen (or of a window) ends with the prompt `text`;
    capture-pane drops the blank after it at a line's end."""
    wait_until(lambda: any(l.rstrip("║ ").endswith(text) for l in lines()),
               "no %r prompt" % text)


def ended(status):
    wait_for("[exit %d]" % status)


def check_interrupt(work):
    write(work, "loop.prg", LOOP_PRG)
    for stopper in ("Escape", "C-c"):
        start(work)
        wait_for(". ")
        send("DO loop", "Enter")
        wait_for("phase one")
        send("C-c", "x")              # typed ahead while ESCAPE is OFF
        wait_for("looping")
        time.sleep(0.3)
        assert "INTERRUPTED" not in screen(), "interrupted before the stop key:\n" + screen()
        send(stopper)
        wait_for("INTERRUPTED", timeout=3)
        send("Escape")                # cancel in the error window
        wait_until(lambda: "Change command" not in screen(), "error window stayed")
        send("QUIT", "Enter")
        ended(0)


def check_live(work):
    write(work, "tick.prg", TICK_PRG)
    write(work, "beat.prg", SOUND_PRG)
    start(work, "tick.prg")
    wait_for("tick 1", timeout=3)
    assert "done" not in screen(), "the program had ended before its first line showed"
    wait_for("done")
    send("QUIT", "Enter")             # qb.ini opened the dot prompt
    ended(0)
    start(work, "beat.prg")
    wait_for("beat 2", timeout=3)
    assert "over" not in screen(), "the lines showed only at the end"
    wait_for("over")
    send("QUIT", "Enter")
    ended(0)


def check_exit(work):
    write(work, "hello.prg", '? "Hello"\n')
    os.remove(os.path.join(work, "qb.ini"))
    start(work, "hello.prg")
    ended(0)
    s = screen()
    assert "Hello" in s and "Command" not in s, s
    assert s.index("Hello") < s.index("[exit 0]"), s
    write(work, "qb.ini", "COMMAND\n")
    start(work)
    wait_for(". ")
    send("? nosuch", "Enter")
    wait_for("Memory variable not found")
    send("QUIT", "Enter")
    ended(0)
    # The session's text stays on the normal screen above the prompt.
    ls = [l for l in lines() if l.strip()]
    assert ls[-1] == "[exit 0]" and ls[-2] == ". QUIT", ls
    assert "Error: Memory variable not found, NOSUCH" in ls, ls


def prompt_visible(typed):
    x, y, shown = cursor()
    row = lines()[y]
    return shown and row[:x].endswith(typed)


def check_viewport(work):
    for width, height in ((80, 24), (60, 20)):
        start(work, width=width, height=height)
        wait_for("[Command]")
        at_prompt()
        typed = "? 'abc'"
        send(typed)
        wait_until(lambda: prompt_visible(typed), "prompt line not visible at %dx%d" % (width, height))
        long = " + 'defghijklmnopqrstuvwxyz0123456789'"
        send(long)
        wait_until(lambda: prompt_visible(long[-20:]),
                   "end of a long line not visible at %dx%d" % (width, height))
        send("Enter")
        wait_for("abcdefghijklmnopqrstuvwxyz0123")
        send("QUIT", "Enter")
        ended(0)


def check_terminals(work):
    start(work, env="TERM=dumb")
    at_prompt()
    send("? 6*7", "Enter")
    wait_for("42")
    assert "Command" not in screen() and "═" not in screen(), screen()
    send("QUIT", "Enter")
    ended(0)
    s = screen()
    assert ". ? 6*7" in s and s.count(". ? 6*7") == 1, "typed line not shown once:\n" + s
    # No UTF-8: the frame comes from the line-drawing set, as single lines.
    start(work, env="LC_ALL=C")
    wait_for("[Command]")
    # capture-pane shows line-drawing cells as their letters between SO and SI.
    top = re.sub(r"\x1b\[[0-9;]*m", "", screen(escapes=True).split("\n")[5])
    assert top.startswith("\x0elq\x0f[Command]\x0eqq") and top.endswith("k\x0f"), repr(top)
    send("QUIT", "Enter")
    ended(0)
    # No alternate screen: the terminal is cleared at the end.
    start(work, env="TERM=vt100")
    wait_for("[Command]")
    send("QUIT", "Enter")
    ended(0)
    assert "Command" not in screen(), screen()


def check_typing(work):
    start(work)
    wait_for(". ")
    send('? "café ½ €"', "Enter")
    wait_until(lambda: any(l.startswith("║café ½ ") for l in lines()), "café not printed")
    assert "€" not in screen(), screen()
    send("QUIT", "Enter")
    ended(0)


def quill_pid(shell_pid):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == shell_pid:
            return int(entry)
    return None


def check_stop(work):
    start(work, shell=True)
    wait_for("[Command]")
    shell = int(tmux("display", "-p", "-t", tmuxlib.SESSION, "#{pane_pid}").stdout)
    pid = quill_pid(shell)
    assert pid, "quill not found under the shell"
    os.kill(pid, signal.SIGTSTP)
    wait_until(lambda: "Stopped" in screen() and "[Command]" not in screen(),
               "no shell prompt after SIGTSTP")
    assert lines()[-1].strip() == "" or any(l.startswith("$ ") for l in lines()), screen()
    send("fg", "Enter")
    wait_for("[Command]")
    send("? 1+1", "Enter")
    wait_for("2")
    send("QUIT", "Enter")
    wait_until(lambda: "[Command]" not in screen(), "terminal not restored after fg and QUIT")


CASES = {
    "interrupt": check_interrupt, "live": check_live, "exit": check_exit,
    "viewport": check_viewport, "terminals": check_terminals, "typing": check_typing,
    "stop": check_stop,
}


def body(work):
    global QUILL
    QUILL = os.path.abspath(sys.argv[sys.argv.index("--quill") + 1])
    name = os.environ.get("QB_TMUX_CASE")
    wait_for("[Command]")             # the session's first quill has read qb.ini
    for case in ([name] if name else CASES):
        CASES[case](work)


if __name__ == "__main__":
    label = os.environ.get("QB_TMUX_CASE", "all")
    sys.exit(run(body, "qb-tmux-term-", "qbterm", "terminal test %s passed" % label))
