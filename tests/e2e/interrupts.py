#!/usr/bin/env python3
"""Sends real interrupts to make, gendep and datemark and checks what is
left behind: the exit status, .AFTER made once, no temporary batch,
response, error-marker or paging file, the half-made target removed unless
precious, and no user file cut short.

    interrupts.py --bin BUILD/bin

Each scenario runs in its own scratch directory. A command that is to be
interrupted runs `slow` (written into the directory), which writes half of
its target, leaves a `started` file and waits; the interrupt goes to the
whole process group, as a Ctrl-C at a terminal does, or to the program's
process id alone, as a CI runner, `timeout` or an IDE sends it; then the
program must pass it on to the running command (which never ends by
itself: the run would time out).
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from checks import Failure, check

SLOW = """#!/bin/sh
[ -n "$1" ] && [ "${1#@}" = "$1" ] && echo half > "$1"
: > started
exec sleep 30
"""

# Waits until killed: only an interrupt that reaches it ends the run.
ENDLESS = """#!/bin/sh
[ -n "$1" ] && [ "${1#@}" = "$1" ] && echo half > "$1"
: > started
exec sleep 100000
"""

# Like SLOW, for several at once: each leaves its own `NAME.started`.
SLOW_NAMED = """#!/bin/sh
echo half > "$1"
: > "$1.started"
exec sleep 30
"""

INTERRUPT_STATUS = 130


def wait_for(predicate, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.02)


class Scratch:
    def __init__(self, bin_dir):
        self.bin = bin_dir
        self.dir = tempfile.mkdtemp(prefix="kivo-int-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text, mode=None):
        with open(self.path(name), "w", encoding="latin-1", newline="") as f:
            f.write(text)
        if mode is not None:
            os.chmod(self.path(name), mode)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.dir))

    def env(self):
        return {"PATH": self.dir + os.pathsep + self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                "HOME": self.dir, "LANG": "C", "TZ": "UTC", "KIVOMAKECFG": ""}

    def start(self, argv, stdin=subprocess.DEVNULL):
        return subprocess.Popen([os.path.join(self.bin, argv[0])] + argv[1:], cwd=self.dir, env=self.env(),
                                stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)

    def leftovers(self, expected):
        extra = sorted(set(self.names()) - set(expected))
        check(not extra, f"files left behind: {extra}")


def interrupt_group(proc):
    os.killpg(proc.pid, signal.SIGINT)


def send(proc, how):
    """`group`: SIGINT to the whole process group; a signal number: that
    signal to the process alone."""
    if how == "group":
        interrupt_group(proc)
    else:
        os.kill(proc.pid, how)


def exit_status_for(how):
    return INTERRUPT_STATUS if how in ("group", signal.SIGINT) else 128 + how


def finish(proc):
    try:
        out, err = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise Failure("the run did not end: the interrupt did not reach the command")
    return proc.returncode, out.decode("latin-1"), err.decode("latin-1")


# make ---------------------------------------------------------------------

def make_command(s, make, precious=False, route="direct", how="group"):
    """An interrupt while a command runs: `route` is how the command starts
    (directly, through a batch file for a group, or with a response file);
    `how` is how the interrupt is sent. A group goes on after an unchecked
    command, so only the interrupt stops its second command."""
    s.write("slow", SLOW if how == "group" else ENDLESS, 0o755)
    s.write("link", SLOW if how == "group" else ENDLESS, 0o755)
    s.write("keep.c", "kept\n")
    command = {"direct": "slow target",
               "group": "(slow target)",
               "batch": "(-slow target; echo never)",
               "response": "link target " + "x" * 140}[route]
    s.write("makefile", (".PRECIOUS: target\n" if precious else "") +
            ".AFTER:\n\t@echo after\n"
            "target: keep.c\n"
            f"\t{command}\n"
            "\techo never\n")
    proc = s.start([make])
    wait_for(lambda: os.path.exists(s.path("started")), "the command to start")
    send(proc, how)
    status, out, err = finish(proc)
    want = exit_status_for(how)
    check(status == want, f"exit status {status}, expected {want}; stderr: {err!r}")
    check(out.count("after\n") == 1, f".AFTER not made exactly once: {out!r}")
    check("never\n" not in out, f"the next command ran: {out!r}")
    check("KIVO MAKE: *** Interrupted\n" in err, f"no interrupt report: {err!r}")
    check(s.read("keep.c") == b"kept\n", "a prerequisite was changed")
    expected = ["keep.c", "link", "makefile", "slow", "started"]
    if precious:
        check(s.read("target") == b"half\n", "a precious target was not kept as it was")
        expected.append("target")
    s.leftovers(expected)


def make_parallel(s, make, how="group"):
    """An interrupt under -j with three jobs running (a direct command, a
    group through a batch file, a response file): every half-made target
    and every temporary file is gone, and .AFTER is not made. Sent to make
    alone, the commands (which would wait for ever) get it passed on."""
    slow = SLOW_NAMED if how == "group" else SLOW_NAMED.replace("sleep 30", "sleep 100000")
    s.write("slow", slow, 0o755)
    # Started with a response file, the linker sees no target name.
    s.write("link", slow.replace("$1", "three"), 0o755)
    targets = ["one", "two", "three"]
    s.write("makefile", ".AFTER:\n\t@echo after\n"
            "all: one two three\n\techo never\n"
            "one:\n\tslow one\n"
            "two:\n\t(slow two)\n"
            "three:\n\tlink three " + "x" * 140 + "\n")
    proc = s.start([make, "-j3"])
    wait_for(lambda: all(os.path.exists(s.path(t + ".started")) for t in targets), "the three commands to start")
    send(proc, how)
    status, out, err = finish(proc)
    want = exit_status_for(how)
    check(status == want, f"exit status {status}, expected {want}; stderr: {err!r}")
    check("after" not in out and "never" not in out, f".AFTER or a later command ran: {out!r}")
    for t in targets:
        check(f"Removing {t}" in err, f"{t} not removed: {err!r}")
    s.leftovers(["link", "makefile", "slow"] + [t + ".started" for t in targets])


def make_miser(s, make, how="group"):
    """An interrupt while the memory miser runs a command: no paging file."""
    s.write("slow", SLOW if how == "group" else ENDLESS, 0o755)
    s.write("makefile", "target:\n\tslow target\n")
    proc = s.start([make, "-m"])
    wait_for(lambda: os.path.exists(s.path("started")), "the command to start")
    send(proc, how)
    status, out, err = finish(proc)
    check(status == exit_status_for(how), f"exit status {status}; stderr: {err!r}")
    s.leftovers(["makefile", "slow", "started"])


def make_after_once(s, make):
    """An interrupt that reaches make while .AFTER runs is ignored: .AFTER
    finishes, once."""
    s.write("slow", SLOW, 0o755)
    s.write("late", "#!/bin/sh\n: > in-after\nsleep 1\necho after done\n", 0o755)
    s.write("makefile", ".AFTER:\n\t@late\ntarget:\n\tslow target\n")
    proc = s.start([make])
    wait_for(lambda: os.path.exists(s.path("started")), "the command to start")
    interrupt_group(proc)
    wait_for(lambda: os.path.exists(s.path("in-after")), ".AFTER to start")
    os.kill(proc.pid, signal.SIGINT)  # make only, not the .AFTER command
    status, out, err = finish(proc)
    check(status == INTERRUPT_STATUS, f"exit status {status}; stderr: {err!r}")
    check(out.count("after done\n") == 1, f".AFTER did not finish once: {out!r}")


def make_reading(s, make, how="group"):
    """An interrupt while make reads its makefiles: make stops before
    .BEFORE with status 1, so .AFTER is not made and no file is touched."""
    s.write("target", "old\n")
    s.write("makefile", ".AFTER:\n\t@echo after\ntarget:\n\techo new > target\n!include more.mak\n")
    os.mkfifo(s.path("more.mak"))
    proc = s.start([make])

    def reader_open():
        try:
            fd = os.open(s.path("more.mak"), os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return False
        os.write(fd, b"X = 1\n")  # half a file; make waits for the rest
        reader_open.fd = fd
        return True

    wait_for(reader_open, "make to open the included file")
    send(proc, how)
    status, out, err = finish(proc)
    os.close(reader_open.fd)
    check(status == 1, f"exit status {status}, expected 1")
    check("after" not in out, f".AFTER was made during reading: {out!r}")
    check(s.read("target") == b"old\n", "the target was changed")
    s.leftovers(["makefile", "more.mak", "target"])


# gendep -------------------------------------------------------------------

def gendep_writing(s, gendep):
    """An interrupt while gendep writes the makefile is held off: the
    makefile comes out whole and the temporary copy is removed."""
    sources = [f"s{i:04}.c" for i in range(200)]
    for name in sources:
        s.write(name, '#include "common.h"\n')
    s.write("common.h", "")
    s.write("gendep.ini", "")
    # The template's own lines are copied out too: they make the makefile
    # larger than a pipe holds.
    filler = "".join(f"# line {i} of the template's notes\n" for i in range(8000))
    s.write("tpl", filler + "SRCS = " + " ".join(sources) + "\nall: $(SRCS:.c=.obj)\n")
    whole = subprocess.run([os.path.join(s.bin, gendep), "-b", "gendep.ini", "-t", "tpl", "-f", "-"],
                           cwd=s.dir, env=s.env(), stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    check(whole.returncode == 0, f"gendep failed: {whole.stderr!r}")
    check(len(whole.stdout) > 200000, "the makefile is too small to fill the pipe")
    before = s.names()
    proc = s.start([gendep, "-b", "gendep.ini", "-t", "tpl", "-f", "-"])
    first = proc.stdout.read(4096)  # writing has begun; the pipe is full behind it
    time.sleep(0.2)
    interrupt_group(proc)
    rest, err = proc.communicate(timeout=60)
    check(proc.returncode == 0, f"exit status {proc.returncode}; stderr: {err!r}")
    check(first + rest == whole.stdout, "the makefile written under the interrupt differs")
    s.leftovers(before)


# datemark -----------------------------------------------------------------

def object_file(name, size):
    body = bytes([len(name)]) + name.encode()
    record = bytes([0x80]) + (len(body) + 1).to_bytes(2, "little") + body
    record += bytes([(-sum(record)) & 0xFF])
    filler = bytes([0x88, 0x03, 0x00, 0x00, 0x00]) + b"\0"
    data = bytearray(record)
    # One large record after THEADR stands for the code of the module.
    data += bytes([0xA0]) + (0xFFF0).to_bytes(2, "little") + b"\x55" * 0xFFF0
    while len(data) < size:
        data += bytes([0xA0]) + (0xFFF0).to_bytes(2, "little") + b"\x55" * 0xFFF0
    return bytes(data)


def datemark_moving(s, datemark):
    """An interrupt while datemark moves a file's data to make room for the
    stamp: that file is finished, the next one is left alone, nothing is
    left beside them and the run ends with status 1."""
    a, b = object_file("a", 150 << 20), object_file("b", 1 << 20)
    with open(s.path("a.obj"), "wb") as f:
        f.write(a)
    with open(s.path("b.obj"), "wb") as f:
        f.write(b)
    proc = s.start([datemark, "-v", "*.obj"])
    # The new a.obj is written beside the old one while the data moves.
    wait_for(lambda: len(s.names()) > 2, "datemark to start moving data")
    interrupt_group(proc)
    status, out, err = finish(proc)
    check(status == 1, f"exit status {status}; stderr: {err!r}")
    got = s.read("a.obj")
    theadr = 3 + a[1]
    check(len(got) == len(a) + 10 and got[:theadr] == a[:theadr] and got[theadr + 10:] == a[theadr:],
          "a.obj is not its old data with one stamp inserted")
    check(got[theadr] == 0x88 and got[theadr + 4] == 0xDD, "the inserted record is not a stamp")
    check(s.read("b.obj") == b, "b.obj was changed after the interrupt")
    s.leftovers(["a.obj", "b.obj"])


def interpreter_starts_programs(bin_dir):
    """Whether kcmd starts programs itself rather than through /bin/sh, which
    would stand between it and the program and keep a passed-on interrupt
    from the program (a backslash survives only the interpreter's own
    parsing)."""
    run = subprocess.run([os.path.join(bin_dir, "kcmd"), "/C", "printf %s a\\b"], capture_output=True,
                         stdin=subprocess.DEVNULL, timeout=60)
    return run.stdout == b"a\\b"


def scenarios(bin_dir):
    for make in ("kmake", "kmake-os2"):
        yield f"{make}: a direct command", make_command, (make,)
        yield f"{make}: a precious target is kept", make_command, (make, True)
        yield f"{make}: a group through a batch file", make_command, (make, False, "group")
        yield f"{make}: a response file", make_command, (make, False, "response")
        yield f"{make}: .AFTER is made once", make_after_once, (make,)
        yield f"{make}: while reading", make_reading, (make,)
        yield f"{make}: three jobs under -j", make_parallel, (make,)
        signals = ((signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM"), (signal.SIGHUP, "SIGHUP"))
        # The OS/2 build runs every line through the interpreter.
        routes = ("direct", "response") if make == "kmake" else ()
        if interpreter_starts_programs(bin_dir):
            routes = ("direct", "response", "batch") if make == "kmake" else ("direct",)
        for how, name in signals:
            for route in routes:
                yield f"{make}: {name} to make alone, a {route} command", make_command, (make, False, route, how)
        yield f"{make}: SIGTERM to make alone while reading", make_reading, (make, signal.SIGTERM)
        yield f"{make}: SIGTERM to make alone, three jobs under -j", make_parallel, (make, signal.SIGTERM)
    for how, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT")):
        yield f"kmake: {name} to make alone, the memory miser", make_miser, ("kmake", how)
    yield "kmake: the memory miser", make_miser, ("kmake",)
    yield "gendep: while writing", gendep_writing, ("gendep",)
    yield "datemark: while moving data", datemark_moving, ("datemark",)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("only", nargs="*", help="run the scenarios whose names contain these words")
    args = parser.parse_args()
    failed = 0
    total = 0
    for name, function, arguments in scenarios(os.path.abspath(args.bin)):
        if args.only and not any(word in name for word in args.only):
            continue
        total += 1
        s = Scratch(os.path.abspath(args.bin))
        try:
            function(s, *arguments)
            print(f"ok   {name}")
        except Failure as e:
            failed += 1
            print(f"FAIL {name}: {e}\n     scratch directory kept: {s.dir}")
            continue
        subprocess.run(["rm", "-rf", s.dir])
    print(f"{total - failed} of {total} scenarios passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
