#!/usr/bin/env python3
"""Checks the status line of kmake -j: drawn only when standard output is
a terminal (a pseudo-terminal here), under -j and without -s; it counts
the finished jobs, gives way to every output block, and is erased at the
end. Nothing depends on timing: the checks hold for any interleaving.

    progress_line.py --bin BUILD/bin
"""
import argparse
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

from checks import Failure, check

MAKEFILE = """all: a b c d
\t@echo all done
a b c d:
\t@echo made $@
"""

ERASE = b"\r\x1b[K"
STATUS = re.compile(rb"\[(\d+)/(\d+)\] ([a-z]+)")


def on_terminal(args, cwd, env):
    controller, terminal = pty.openpty()
    process = subprocess.Popen(args, cwd=cwd, env=env, stdin=terminal, stdout=terminal, stderr=terminal)
    os.close(terminal)
    output = b""
    while True:
        try:
            data = os.read(controller, 4096)
        except OSError:
            break
        if not data:
            break
        output += data
    os.close(controller)
    return process.wait(timeout=60), output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    kmake = os.path.join(os.path.abspath(args.bin), "kmake")
    work = tempfile.mkdtemp(prefix="kivo-progress-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "KIVOMAKECFG": "", "TZ": "UTC"}
    try:
        with open(os.path.join(work, "makefile"), "w") as f:
            f.write(MAKEFILE)

        status, output = on_terminal([kmake, "-j2"], work, env)
        check(status == 0, f"kmake -j2: {status} {output!r}")
        statuses = STATUS.findall(output)
        check(statuses, f"no status line: {output!r}")
        finished = [int(done) for done, _, _ in statuses]
        check(finished == sorted(finished) and finished[-1] <= 4, f"finished counts: {finished}")
        check(all(int(done) <= int(known) for done, known, _ in statuses), f"counts: {statuses}")
        # Every output line starts on an erased line, and the end is clean.
        for line in (b"made a", b"made b", b"made c", b"made d", b"all done"):
            check(ERASE + line + b"\r\n" in output or b"\r\n" + line + b"\r\n" in output,
                  f"{line!r} not on a line of its own: {output!r}")
        check(not STATUS.search(output.rsplit(b"all done", 1)[1]), f"status left at the end: {output!r}")

        for quiet in (["-j2", "-s"], []):
            status, output = on_terminal([kmake] + quiet, work, env)
            check(status == 0 and b"\x1b" not in output, f"kmake {quiet}: {output!r}")
        done = subprocess.run([kmake, "-j2"], cwd=work, env=env, capture_output=True, timeout=60)
        check(done.returncode == 0 and b"\x1b" not in done.stdout + done.stderr, f"not a terminal: {done!r}")
        print("ok: status line on a terminal only, under -j without -s")
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
