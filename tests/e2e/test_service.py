#!/usr/bin/env python3
"""The service socket of a resident interpreter, driven headless:

- quill --call with nothing resident says so on stderr, status 1, and a
  socket left by a dead process is removed on the way;
- against a resident copy it answers with the pop-up buffer (SET INTBUFFER
  TO sets it), and is refused while the interpreter is up with another call;
- a connection from another user is closed unanswered (peer credentials).
  That part needs root, to run the resident copy as a second user; without
  root it is skipped and the test reports "skipped" (77), not a pass."""
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
OTHER_USER = "qbservice"


def start_resident(cmd, work, env):
    p = subprocess.Popen(cmd, cwd=work, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = p.stdout.readline()
    assert b"now resident" in line, line
    return p


def stop(p):
    if p.poll() is None:
        p.stdin.close()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()


def call(quill, env, text, cwd):
    return subprocess.run([quill, "--call", text], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=20)


def same_user(quill, work):
    env = dict(os.environ, XDG_RUNTIME_DIR=work, TMPDIR=work)
    # Nothing resident; a stale socket (bound, then its owner gone) goes.
    sockdir = os.path.join(work, "quillbarrow")
    os.mkdir(sockdir, 0o700)
    stale = os.path.join(sockdir, "resident.sock")
    s = socket.socket(socket.AF_UNIX)
    s.bind(stale)
    s.close()
    r = call(quill, env, "? 1", work)
    assert r.returncode == 1 and r.stdout == "" and "not resident" in r.stderr, r
    assert not os.path.exists(stale), "the stale socket was not removed"

    with open(os.path.join(work, "qb.ini"), "w") as f:
        f.write("RESIDENT\n")
    first = start_resident([quill, "--headless"], work, env)
    try:
        r = call(quill, env, "SET INTBUFFER TO 'ans-' + LTRIM(STR(1+1))", work)
        assert (r.returncode, r.stdout) == (0, "ans-2\n"), r
        # While one call holds the interpreter up (SOUND waits three
        # seconds), another is refused.  On a loaded machine the first call
        # may take a while to get there: the second is tried until refused.
        busy = subprocess.Popen([quill, "--call", "SOUND 0, 3"], cwd=work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for _ in range(12):
            time.sleep(0.2)
            r = call(quill, env, "? 2", work)
            if r.returncode == 1:
                break
            assert r.returncode == 0, r
        assert r.returncode == 1 and r.stdout == "" and "up" in r.stderr, r
        out, err = busy.communicate(timeout=20)
        assert (busy.returncode, out) == (0, "SOUND 0, 3\n"), (busy.returncode, out, err)
        r = call(quill, env, "x" * 128, work)
        assert r.returncode == 1 and "longer than 127" in r.stderr, r
    finally:
        stop(first)


def other_user(quill, work):
    if os.geteuid() != 0:
        print("other-user check skipped: it needs root to run a second uid")
        return False
    try:
        pw = pwd.getpwnam(OTHER_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        OTHER_USER], check=True)
        pw = pwd.getpwnam(OTHER_USER)
    # Its own directory: the scratch directory (mode 0700, root's) would
    # keep the other user out.
    home = tempfile.mkdtemp(prefix="qb-svc-other-")
    binary = os.path.join(home, "quill")
    shutil.copy(quill, binary)
    os.chmod(binary, 0o755)
    with open(os.path.join(home, "qb.ini"), "w") as f:
        f.write("RESIDENT\n")
    os.chown(home, pw.pw_uid, pw.pw_gid)
    os.chown(os.path.join(home, "qb.ini"), pw.pw_uid, pw.pw_gid)
    env = dict(os.environ, XDG_RUNTIME_DIR=home, TMPDIR=home, HOME=home)
    as_other = ["setpriv", "--reuid=%d" % pw.pw_uid, "--regid=%d" % pw.pw_gid, "--clear-groups",
                "--"]
    resident = start_resident(as_other + [binary, "--headless"], home, env)
    try:
        path = os.path.join(home, "quillbarrow", "resident.sock")
        # Root can reach the socket through the private directory; the
        # interpreter must still refuse to serve another user.
        c = socket.socket(socket.AF_UNIX)
        c.settimeout(5)
        c.connect(path)
        c.sendall(b"\x01" + b"SET INTBUFFER TO 'x'".ljust(128, b"\0"))
        try:
            answer = c.recv(16)
        except ConnectionResetError:   # closed with the request unread
            answer = b""
        assert answer == b"", "another user's request was answered"
        c.close()
        # The owner itself is served.
        r = subprocess.run(as_other + [binary, "--call", "SET INTBUFFER TO 'mine'"], cwd=home, env=env,
                           capture_output=True, text=True, timeout=20)
        assert (r.returncode, r.stdout) == (0, "mine\n"), r
    finally:
        stop(resident)
        shutil.rmtree(home, ignore_errors=True)
    return True


def main():
    quill = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="qb-svc-")
    try:
        same_user(quill, work)
        ran = other_user(quill, work)
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not ran:
        return SKIPPED
    print("service socket test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
