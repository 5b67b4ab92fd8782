#!/usr/bin/env python3
"""Runs the examples written in Markdown files and compares their output.

An example is marked with HTML comments, which do not show when the
Markdown is rendered:

    <!-- example: name -->            starts an example in a fresh scratch
                                      directory; "pending" after the name
                                      skips it (the feature is not done)
    <!-- from: examples/library -->   copy this directory (relative to the
                                      source tree) into the scratch directory
    <!-- env: NAME=value -->          set for the example's commands
    <!-- file: path/name -->          the next fenced block is that file
    <!-- run -->                      the next fenced block is a transcript
    <!-- later -->                    time passes: every file of the scratch
                                      directory is made an hour older, so a
                                      file touched next is newer than them

A README.md inside examples/ starts as a copy of its own directory.

A transcript holds commands, each on a line beginning with "$ ", followed by
the output it must give (standard output and standard error together, as a
terminal shows them). The commands of one example run one after the other
with bash in the scratch directory, under a small clean environment: PATH
begins with the bin directory, TZ=UTC, LANG=C, and KIVOMAKECFG names the
make.ini given with --ini. A command's exit status is not checked; a
transcript that cares shows it (`$ kmake -q; echo $?`).
"""
import argparse
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"^<!--\s*(example|from|env|file|run|later)\s*:?\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)")


class Example:
    def __init__(self, name, where, pending):
        self.name = name
        self.where = where
        self.pending = pending
        self.copy_from = None
        self.env = {}
        self.steps = []  # ("file", path, text) or ("run", transcript, line)


def read_fence(lines, i, path):
    """Returns (text, index after the block) for the fenced block at or
    after line i (blank lines may stand between a mark and its block)."""
    while i < len(lines) and not lines[i].strip():
        i += 1
    if i >= len(lines) or not FENCE.match(lines[i]):
        raise SystemExit(f"{path}:{i + 1}: a fenced block must follow the mark")
    fence = FENCE.match(lines[i]).group(1)
    body = []
    i += 1
    while i < len(lines) and not lines[i].startswith(fence):
        body.append(lines[i])
        i += 1
    if i >= len(lines):
        raise SystemExit(f"{path}: block not closed")
    return "".join(line + "\n" for line in body), i + 1


def parse(path, source):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = []
    current = None
    rel = os.path.relpath(os.path.dirname(os.path.abspath(path)), source)
    in_example_dir = os.path.basename(path) == "README.md" and rel.split(os.sep)[0] == "examples"
    i = 0
    while i < len(lines):
        m = MARK.match(lines[i])
        if not m:
            i += 1
            continue
        kind, arg = m.group(1), m.group(2)
        where = f"{os.path.relpath(path, source)}:{i + 1}"
        i += 1
        if kind == "example":
            words = arg.split()
            current = Example(words[0], where, "pending" in words[1:])
            if in_example_dir:
                current.copy_from = rel
            examples.append(current)
            continue
        if current is None:
            raise SystemExit(f"{where}: '{kind}' outside an example")
        if kind == "from":
            current.copy_from = arg
        elif kind == "env":
            name, _, value = arg.partition("=")
            current.env[name] = value
        elif kind == "file":
            text, i = read_fence(lines, i, path)
            current.steps.append(("file", arg, text))
        elif kind == "run":
            text, i = read_fence(lines, i, path)
            current.steps.append(("run", text, where))
        elif kind == "later":
            current.steps.append(("later",))
    return examples


def transcript_commands(text):
    """Splits a transcript into (command, expected output) pairs."""
    pairs = []
    for line in text.splitlines(keepends=True):
        if line.startswith("$ "):
            pairs.append([line[2:].rstrip("\n"), ""])
        elif pairs:
            pairs[-1][1] += line
        elif line.strip():
            raise ValueError("a transcript must begin with a command")
    return pairs


def run_on_terminal(command, cwd, env):
    """Runs command with bash on a pseudo-terminal, as a user would see it,
    and returns its output with the terminal's line ends undone."""
    try:
        master, slave = pty.openpty()
    except OSError:
        # Without a pseudo-terminal the two streams still arrive together,
        # but a program's buffered standard output may come later.
        done = subprocess.run(["bash", "-c", command], cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        return done.stdout.decode("utf-8", "replace")
    proc = subprocess.Popen(["bash", "-c", command], cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                            start_new_session=True)
    os.close(slave)
    chunks = []
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        chunks.append(data)
    os.close(master)
    proc.wait(timeout=120)
    # The terminal ends lines with CR LF; a program's own CR before LF
    # (the miser's messages) looks the same on the screen.
    return re.sub(r"\r+\n", "\n", b"".join(chunks).decode("utf-8", "replace"))


def make_older(root, seconds):
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            st = os.stat(path)
            os.utime(path, (st.st_atime - seconds, st.st_mtime - seconds))


def run_example(example, args):
    work = tempfile.mkdtemp(prefix="kivo-doc-")
    try:
        if example.copy_from:
            shutil.copytree(os.path.join(args.source, example.copy_from), work, dirs_exist_ok=True)
        env = {
            "PATH": os.path.abspath(args.bin) + os.pathsep + "/usr/local/bin:/usr/bin:/bin",
            "HOME": work,
            "LANG": "C",
            "TZ": "UTC",
            "KIVOMAKECFG": os.path.abspath(args.ini),
        }
        env.update(example.env)
        failures = []
        for step in example.steps:
            if step[0] == "later":
                make_older(work, 3600)
                continue
            if step[0] == "file":
                _, name, text = step
                target = os.path.join(work, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "w", encoding="utf-8") as f:
                    f.write(text)
                continue
            _, text, where = step
            for command, expected in transcript_commands(text):
                got = run_on_terminal(command, work, env)
                if got != expected:
                    failures.append(f"{where}: $ {command}\n--- expected\n{expected}--- got\n{got}---")
                    return failures
        return failures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="directory of the executables")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--ini", help="make.ini to select (default: etc/make.ini of the tree)")
    parser.add_argument("files", nargs="+", help="Markdown files")
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    if not args.ini:
        args.ini = os.path.join(args.source, "etc", "make.ini")
    failed = 0
    ran = 0
    for path in args.files:
        for example in parse(path, args.source):
            if example.pending:
                print(f"skipped (pending): {example.name} ({example.where})")
                continue
            ran += 1
            failures = run_example(example, args)
            if failures:
                failed += 1
                print(f"FAILED: {example.name} ({example.where})")
                for failure in failures:
                    print(failure)
            else:
                print(f"ok: {example.name}")
    print(f"{ran - failed} of {ran} examples passed")
    if ran == 0:
        print("no examples found")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
