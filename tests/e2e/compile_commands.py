#!/usr/bin/env python3
"""Checks kmake --compile-commands the way its users' tools read it: the
file is valid JSON (python3 -m json.tool), every entry names a source that
exists, nothing was run, and clangd (when installed) takes the command for
a source from the database and finds no error in it.

    compile_commands.py --bin BUILD/bin
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from checks import Failure, check

MAKEFILE = r"""CC = gcc
CFLAGS = -O2 -DGREETING="\"hello there\""
.SUFFIXES: .o .c .cpp
.c.o:
	$(CC) $(CFLAGS) -c $< -o $@
prog: main.o util.o extra.o
	$(CC) -o prog main.o util.o extra.o
	echo linked > ran.txt
util.o: src\util.c
	-@gcc -Isrc -c src\util.c -o util.o > build.log
extra.o: extra.cpp
	clang++-14 -std=c++20 -c extra.cpp -o $@
"""

FILES = {
    "main.c": '#include <stdio.h>\nint helper(void);\n'
              'int main(void) { puts(GREETING); return helper(); }\n',
    "src/util.c": "int helper(void) { return 0; }\n",
    "extra.cpp": "#include <concepts>\ntemplate <std::integral T> T twice(T t) { return 2 * t; }\n"
                 "int four() { return twice(2); }\n",
}


def run(args, cwd, env):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    kmake = os.path.join(os.path.abspath(args.bin), "kmake")
    work = tempfile.mkdtemp(prefix="kivo-compdb-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "KIVOMAKECFG": "", "TZ": "UTC"}
    try:
        with open(os.path.join(work, "makefile"), "w") as f:
            f.write(MAKEFILE)
        for name, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            with open(os.path.join(work, name), "w") as f:
                f.write(text)

        done = run([kmake, "--compile-commands=db/compile_commands.json"], work, env)
        check(done.returncode == 1, f"a missing directory fails: {done.returncode}")
        check("can't write `db/compile_commands.json'" in done.stderr, done.stderr)

        done = run([kmake, "--compile-commands", "prog"], work, env)
        check(done.returncode == 0 and not done.stdout and not done.stderr,
              f"kmake --compile-commands: {done.returncode} {done.stdout!r} {done.stderr!r}")
        check(not os.path.exists(os.path.join(work, "ran.txt")), "a command was run")
        check(not [n for n in os.listdir(work) if n.startswith(".kivo-")], "a temporary file was left")
        database = os.path.join(work, "compile_commands.json")
        tool = run([sys.executable, "-m", "json.tool", database], work, env)
        check(tool.returncode == 0, f"json.tool: {tool.stderr}")
        with open(database) as f:
            entries = json.load(f)
        check([os.path.basename(e["file"]) for e in entries] == ["main.c", "util.c", "extra.cpp"],
              f"entries: {entries}")
        for entry in entries:
            check(set(entry) == {"directory", "arguments", "file", "output"}, f"keys: {entry}")
            check(entry["directory"] == os.path.realpath(work) or entry["directory"] == work, entry["directory"])
            path = os.path.join(entry["directory"], entry["file"])
            check(os.path.isfile(path), f"no such source: {path}")
        check(entries[0]["arguments"] == ["gcc", "-O2", '-DGREETING="hello there"', "-c", "main.c",
                                          "-o", "main.o"], entries[0]["arguments"])
        check(entries[1]["arguments"][-1] == "util.o", f"redirection kept: {entries[1]['arguments']}")
        check(entries[2]["output"].endswith("/extra.o"), entries[2]["output"])

        # Under -j the walk is the same: nothing runs in job processes.
        done = run([kmake, "-j4", "--compile-commands=parallel.json", "prog"], work, env)
        with open(os.path.join(work, "parallel.json")) as f:
            check(json.load(f) == entries, f"-j4 gives another database: {done.stderr}")

        # A second run replaces the file in place; its mode stays.
        os.chmod(database, 0o640)
        done = run([kmake, "--compile-commands", "main.o"], work, env)
        with open(database) as f:
            check(len(json.load(f)) == 1, "the database was not replaced")
        check(os.stat(database).st_mode & 0o777 == 0o640, "the mode changed")
        done = run([kmake, "--compile-commands"], work, env)

        clangd = shutil.which("clangd")
        if not clangd:
            print("clangd not installed: its check skipped")
            return 0
        for source, expected in (("main.c", "hello there"), ("extra.cpp", "-std=c++20")):
            done = run([clangd, f"--check={source}", f"--compile-commands-dir={work}"], work, env)
            log = done.stderr
            command = [line for line in log.splitlines() if "Compile command from CDB is" in line]
            check(command and expected in command[0], f"clangd did not use the database for {source}:\n{log}")
            check(done.returncode == 0 and "All checks completed, 0 errors" in log, f"clangd on {source}:\n{log}")
        print("ok: compile_commands.json read by json.tool and clangd")
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
