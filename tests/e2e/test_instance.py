#!/usr/bin/env python3
"""A second interpreter refuses to load while one is resident (the
single-instance test over the user's private socket)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    quill = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="qb-inst-")
    env = dict(os.environ, XDG_RUNTIME_DIR=work, TMPDIR=work)
    with open(os.path.join(work, "qb.ini"), "w") as f:
        f.write("RESIDENT\n")
    first = subprocess.Popen([quill, "--headless"], cwd=work, env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        line = first.stdout.readline()
        assert b"now resident" in line, line
        second = subprocess.run([quill, "--headless"], cwd=work, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        want = (b"Quillbarrow is already running in resident mode.\n"
                b"Another copy cannot be loaded -- sorry.\n")
        assert second.stdout == want, second.stdout
        assert second.returncode == 1, second.returncode
        first.stdin.close()
        assert first.wait(timeout=10) == 0
        # Once the first has ended, a new one loads again.
        third = subprocess.run([quill, "--headless"], cwd=work, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        assert b"now resident" in third.stdout, third.stdout
        print("single-instance test passed")
        return 0
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        if first.poll() is None:
            first.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
