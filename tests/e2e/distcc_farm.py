#!/usr/bin/env python3
"""Builds examples/distcc with kmake -j 8 on a farm of two distccd daemons
listening on 127.0.0.1, and checks from the logs of distcc and of both
daemons that every compile was sent to a daemon and none ran locally, and
that the program works. A second build, with only the second daemon named
and one object to make, shows that the second daemon compiles too.

    distcc_farm.py --bin BUILD/bin --source TREE

Exits with 77 (skipped) when distcc, distccd or gcc is not installed.
The daemons are stopped whatever happens.
"""
import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from checks import Failure, check

SKIP = 77
SOURCES = ["main.c"] + [f"{m}.c" for m in
                        ("jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec")]
# Bounds for waiting on a daemon to listen and on a build: generous, so
# that only a hung program reaches them, never a slow machine.
START_LIMIT = 60
BUILD_LIMIT = 200
# A daemon writes its COMPILE_OK line after it has sent the object back, so
# the line may come a little after the client is done: wait for it.
LOG_LIMIT = 60


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Daemon:
    """One distccd in the foreground in its own process group, its log
    written to a file this script created and reads through the same
    descriptor (as root, distccd changes to its own user, which could not
    open a file in the private scratch directory)."""

    def __init__(self, work, index):
        self.log_fd = os.open(os.path.join(work, f"distccd{index}.log"),
                              os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600)
        self.proc = None
        self.port = None

    def log(self):
        size = os.fstat(self.log_fd).st_size
        return os.pread(self.log_fd, size, 0).decode("utf-8", "replace")

    def start(self):
        """Starts the daemon on a free port; tries another port when the
        one picked was taken in the meantime."""
        for _ in range(5):
            self.port = free_port()
            os.ftruncate(self.log_fd, 0)
            self.proc = subprocess.Popen(
                ["distccd", "--daemon", "--no-detach", "--listen", "127.0.0.1", "--allow", "127.0.0.1",
                 "--port", str(self.port), "--jobs", "4", "--log-stderr", "--log-level", "info"],
                stdin=subprocess.DEVNULL, stdout=self.log_fd, stderr=self.log_fd, start_new_session=True,
                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C"})
            if self.wait_listening():
                return
            self.stop()
        raise Failure(f"distccd did not start; its log:\n{self.log()}")

    def wait_listening(self):
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline:
            if f"listening on 127.0.0.1:{self.port}" in self.log():
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        raise Failure(f"distccd did not listen within {START_LIMIT} s; its log:\n{self.log()}")

    def stop(self):
        if self.proc is None:
            return
        for sig, patience in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.proc.wait(timeout=patience)
                break
            except subprocess.TimeoutExpired:
                continue
        self.proc = None

    def compiled(self):
        """The sources this daemon compiled successfully, in log order."""
        return re.findall(r"COMPILE_OK .* (\S+\.c)$", self.log(), re.M)

    def host(self):
        return f"127.0.0.1:{self.port}/4"


def wait_for(condition):
    """True once condition() holds, False if it still does not after
    LOG_LIMIT seconds."""
    deadline = time.monotonic() + LOG_LIMIT
    while not condition():
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.05)
    return True


def kmake(args, cwd, env):
    proc = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=BUILD_LIMIT)
    check(proc.returncode == 0,
          f"{' '.join(args)} failed ({proc.returncode}):\n{proc.stdout}{proc.stderr}")
    return proc.stdout


def check_first_build(daemons, client_log, work):
    def every():
        return sorted(daemons[0].compiled() + daemons[1].compiled())

    wait_for(lambda: len(every()) >= len(SOURCES))
    every = every()
    check(every == sorted(SOURCES),
          f"the daemons compiled {every}, expected each of {sorted(SOURCES)} once")
    for source in SOURCES:
        check(re.search(rf"compile {re.escape(source)} on 127\.0\.0\.1:\d+/4 completed ok", client_log),
              f"distcc's log does not show {source} compiled on a daemon:\n{client_log}")
    check("failed to distribute" not in client_log and "compile_local" not in client_log,
          f"distcc's log shows a compile that was not distributed:\n{client_log}")
    out = subprocess.run(["./year"], cwd=work, capture_output=True, text=True, timeout=30).stdout
    check(out == "a common year has 365 days, a leap year 366\n", f"./year printed {out!r}")


def run(args, work):
    project = os.path.join(work, "project")
    shutil.copytree(os.path.join(args.source, "examples", "distcc"), project)
    distcc_dir = os.path.join(work, "distcc-dir")
    os.mkdir(distcc_dir, 0o700)
    client_log = os.path.join(work, "distcc.log")
    daemons = [Daemon(work, 1), Daemon(work, 2)]
    try:
        for d in daemons:
            d.start()
        env = {
            "PATH": os.path.abspath(args.bin) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": work, "LANG": "C", "TZ": "UTC",
            "KIVOMAKECFG": os.path.join(args.source, "etc", "make.ini"),
            "DISTCC_HOSTS": " ".join(d.host() for d in daemons),
            "DISTCC_DIR": distcc_dir, "DISTCC_LOG": client_log,
            # A compile that cannot be sent fails visibly instead of
            # quietly running here.
            "DISTCC_FALLBACK": "0", "DISTCC_SKIP_LOCAL_RETRY": "1",
        }
        kmake(["kmake", "-j", "8"], project, env)
        with open(client_log, encoding="utf-8", errors="replace") as f:
            check_first_build(daemons, f.read(), project)

        # One object again, only the second daemon named.
        second_before = daemons[1].compiled()
        os.unlink(os.path.join(project, "jul.o"))
        env["DISTCC_HOSTS"] = daemons[1].host()
        kmake(["kmake", "-j", "8"], project, env)
        check(wait_for(lambda: daemons[1].compiled() == second_before + ["jul.c"]),
              f"the second daemon did not compile jul.c; its log:\n{daemons[1].log()}")
    finally:
        for d in daemons:
            d.stop()


def missing_tools():
    missing = [t for t in ("distcc", "distccd", "gcc") if not shutil.which(t)]
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    missing = missing_tools()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (Debian: apt-get install distcc gcc)")
        return SKIP
    # A termination from outside (CTest's timeout, Ctrl-C) still stops the
    # daemons through the finally clauses.
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda signum, frame: sys.exit(128 + signum))
    work = tempfile.mkdtemp(prefix="kivo-distcc-")
    try:
        run(args, work)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok: 13 sources compiled on two distccd daemons, the program runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
