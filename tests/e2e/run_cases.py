#!/usr/bin/env python3
"""Runs end-to-end case files against the built executables.

A case file holds one or more cases. Everything before the first case line
is shared: its files, environment and settings apply to every case of the
file (a case may override them). Format, one item per line:

    # comment (outside blocks)
    == name of the case             starts a case
    run: kmake -n all               command line (shell-like quoting); the
                                    first word is looked up in the bin dir
    exit: 2                         expected exit status (default 0)
    env: NAME=value                 set for the run (the runner starts from
                                    a small clean environment: PATH, HOME,
                                    LANG, TZ=UTC and an empty KIVOMAKECFG,
                                    so make reads no make.ini by default)
    unset: NAME                     remove from the environment
    cwd: sub/dir                    run inside this scratch subdirectory
    file NAME <<END                 create a file with the lines up to END
    stdin <<END                     text fed to standard input
    stdout <<END                    expected standard output, exactly
    stderr <<END                    expected standard error, exactly
    stdout contains <<END           these lines appear in standard output
    after NAME <<END                expected content of a file afterwards
    absent: NAME                    the file must not exist afterwards
    exists: NAME                    the file must exist afterwards
    stdout: ignore                  do not compare (also stderr: ignore)
    copy NAME: PATH                 create a file as a copy of PATH
    mode NAME: 0444                 chmod a created file
    touch NAME: 2020-01-02 03:04:06 set a created file's modification time
    older NAME: OTHER               afterwards NAME is older than OTHER

A block keeps its lines as written (tabs included) and ends each with a
newline; write `stdout -n <<END` (or `<<END -n`) to drop the final newline. Inside blocks and
values, {bin} is the bin directory, {tmp} the scratch directory and
{source} the source tree. Unless given, stdout and stderr must be empty.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time


class CaseError(Exception):
    pass


def parse(path):
    """Returns (shared, cases); each is a dict of settings."""
    # newline="" keeps carriage returns that a case writes on purpose
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    shared = new_case("(shared)")
    cases = []
    current = shared
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.startswith("=="):
            current = new_case(stripped[2:].strip())
            cases.append(current)
            continue
        if "<<" in stripped and not stripped.startswith(("run:", "env:")):
            head, tag = stripped.split("<<", 1)
            tag_parts = tag.split()
            if not tag_parts:
                raise CaseError(f"{path}:{i}: block without end tag")
            end = tag_parts[0]
            no_newline = "-n" in tag_parts[1:]
            body = []
            while i < len(lines) and lines[i] != end:
                body.append(lines[i])
                i += 1
            if i >= len(lines):
                raise CaseError(f"{path}:{i}: block not ended by {end}")
            i += 1
            text = "\n".join(body) + ("" if no_newline or not body else "\n")
            head_words = head.split()
            contains = "contains" in head_words[1:2] and head_words[0] in ("stdout", "stderr")
            if contains:
                head_words.remove("contains")
            if "-n" in head_words:
                no_newline = True
                head_words.remove("-n")
                text = "\n".join(body)
            words = [head_words[0], " ".join(head_words[1:])] if len(head_words) > 1 else head_words
            kind = words[0]
            name = words[1].strip() if len(words) > 1 else None
            if kind == "file":
                current["files"][name] = text
            elif kind == "after":
                current["after"][name] = text
            elif kind in ("stdout", "stderr") and contains:
                current[kind + "_contains"] = (current[kind + "_contains"] or []) + [text]
            elif kind in ("stdout", "stderr", "stdin"):
                current[kind] = text
            else:
                raise CaseError(f"{path}:{i}: unknown block {kind}")
            continue
        key, sep, value = stripped.partition(":")
        if not sep:
            raise CaseError(f"{path}:{i}: cannot read line: {line}")
        value = value.strip()
        key_words = key.split(None, 1)
        kind = key_words[0]
        if kind == "run":
            current["run"] = value
        elif kind == "exit":
            current["exit"] = int(value)
        elif kind == "env":
            name, _, val = value.partition("=")
            current["env"][name] = val
        elif kind == "unset":
            current["unset"].append(value)
        elif kind == "cwd":
            current["cwd"] = value
        elif kind == "absent":
            current["absent"].append(value)
        elif kind == "exists":
            current["exists"].append(value)
        elif kind in ("stdout", "stderr") and value == "ignore":
            current[kind] = None
            current["ignore"].add(kind)
        elif kind == "mode":
            current["modes"][key_words[1]] = int(value, 8)
        elif kind == "copy":
            current["copies"][key_words[1]] = value
        elif kind == "touch":
            current["touch"][key_words[1]] = value
        elif kind == "older":
            current["older"].append((key_words[1], value))
        else:
            raise CaseError(f"{path}:{i}: unknown item {kind}")
    return shared, cases


def new_case(name):
    return {"name": name, "files": {}, "after": {}, "env": {}, "unset": [],
            "absent": [], "exists": [], "modes": {}, "touch": {}, "older": [], "copies": {},
            "ignore": set(), "run": None, "exit": None, "cwd": None,
            "stdin": None, "stdout": None, "stderr": None,
            "stdout_contains": None, "stderr_contains": None}


def merged(shared, case):
    result = dict(case)
    for key in ("files", "env", "modes", "touch", "copies"):
        result[key] = {**shared[key], **case[key]}
    for key in ("after",):
        result[key] = {**shared[key], **case[key]}
    for key in ("unset", "absent", "exists", "older"):
        result[key] = shared[key] + case[key]
    result["ignore"] = shared["ignore"] | case["ignore"]
    for key in ("run", "exit", "cwd", "stdin", "stdout", "stderr", "stdout_contains", "stderr_contains"):
        if result[key] is None:
            result[key] = shared[key]
    return result


def substitute(text, places):
    for key, value in places.items():
        text = text.replace("{" + key + "}", value)
    return text


def show(text):
    return "".join(f"    |{l}\n" for l in text.split("\n"))


def run_case(case, bin_dir, source_dir, keep):
    scratch = tempfile.mkdtemp(prefix="kivo-case-")
    places = {"bin": bin_dir, "tmp": scratch, "source": source_dir}
    failures = []
    try:
        for name, text in case["files"].items():
            path = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="latin-1", newline="") as f:
                f.write(substitute(text, places))
        for name, source in case["copies"].items():
            path = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(substitute(source, places), path)
        for name, stamp in case["touch"].items():
            t = time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S"))
            os.utime(os.path.join(scratch, name), (t, t))
        for name, mode in case["modes"].items():
            os.chmod(os.path.join(scratch, name), mode)
        env = {"PATH": bin_dir + os.pathsep + "/usr/bin:/bin",
               "HOME": scratch, "LANG": "C", "LC_ALL": "C", "TZ": "UTC",
               # No initialisation file unless a case asks for one.
               "KIVOMAKECFG": ""}
        for name, value in case["env"].items():
            env[name] = substitute(value, places)
        for name in case["unset"]:
            env.pop(name, None)
        if case["run"] is None:
            raise CaseError("case has no run: line")
        argv = shlex.split(substitute(case["run"], places))
        program = os.path.join(bin_dir, argv[0])
        if os.path.exists(program):
            argv[0] = program
        cwd = os.path.join(scratch, case["cwd"]) if case["cwd"] else scratch
        os.makedirs(cwd, exist_ok=True)
        stdin = substitute(case["stdin"], places).encode("latin-1") if case["stdin"] is not None else b""
        proc = subprocess.run(argv, cwd=cwd, env=env, input=stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = proc.stdout.decode("latin-1")
        err = proc.stderr.decode("latin-1")
        want_exit = case["exit"] if case["exit"] is not None else 0
        if proc.returncode != want_exit:
            failures.append(f"exit status {proc.returncode}, expected {want_exit}")
        for kind, got in (("stdout", out), ("stderr", err)):
            parts = case[kind + "_contains"]
            if parts is not None:
                for part in parts:
                    if substitute(part, places) not in got:
                        failures.append(f"{kind} lacks\n{show(substitute(part, places))}  got:\n{show(got)}")
                continue
            if kind in case["ignore"]:
                continue
            want = substitute(case[kind], places) if case[kind] is not None else ""
            if got != want:
                failures.append(f"{kind} differs\n  expected:\n{show(want)}  got:\n{show(got)}")
        for name, text in case["after"].items():
            path = os.path.join(scratch, name)
            if not os.path.exists(path):
                failures.append(f"file {name} missing afterwards")
                continue
            with open(path, encoding="latin-1", newline="") as f:
                got = f.read()
            want = substitute(text, places)
            if got != want:
                failures.append(f"file {name} differs\n  expected:\n{show(want)}  got:\n{show(got)}")
        for name in case["absent"]:
            if os.path.lexists(os.path.join(scratch, name)):
                failures.append(f"file {name} exists afterwards")
        for name in case["exists"]:
            if not os.path.lexists(os.path.join(scratch, name)):
                failures.append(f"file {name} missing afterwards")
        for name, other in case["older"]:
            a = os.stat(os.path.join(scratch, name)).st_mtime
            b = os.stat(os.path.join(scratch, other)).st_mtime
            if not a < b:
                failures.append(f"file {name} is not older than {other}")
    finally:
        if keep:
            print(f"  scratch kept: {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    return failures


def missing_outside_files(shared, cases, source_dir):
    """The copied files that lie outside the source tree and are absent."""
    places = {"bin": "", "tmp": "", "source": source_dir}
    root = os.path.realpath(source_dir) + os.sep
    missing = []
    for case in [shared] + cases:
        for source in case["copies"].values():
            path = os.path.realpath(substitute(source, places))
            if not path.startswith(root) and not os.path.exists(path) and path not in missing:
                missing.append(path)
    return missing


# What CTest is told (SKIP_RETURN_CODE) when a file needs files from outside
# the repository that this checkout does not have beside it.
SKIP_STATUS = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", default=os.getcwd())
    parser.add_argument("--keep", action="store_true", help="keep scratch directories")
    parser.add_argument("--only", help="run only cases whose name contains this")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    failed = 0
    total = 0
    skipped = 0
    for path in args.files:
        shared, cases = parse(path)
        if not cases:
            cases = [shared]
            shared = new_case("(shared)")
        missing = missing_outside_files(shared, cases, os.path.abspath(args.source))
        if missing:
            skipped += 1
            print(f"SKIPPED {os.path.basename(path)}: needs files outside the repository that are absent:")
            for name in missing:
                print(f"  {name}")
            continue
        for case in cases:
            if args.only and args.only not in case["name"]:
                continue
            total += 1
            failures = run_case(merged(shared, case), bin_dir, os.path.abspath(args.source), args.keep)
            if failures:
                failed += 1
                print(f"FAIL {os.path.basename(path)}: {case['name']}")
                for f in failures:
                    print("  " + f)
            else:
                print(f"ok   {os.path.basename(path)}: {case['name']}")
    print(f"{total - failed} of {total} cases passed")
    if failed:
        return 1
    if total == 0:
        return SKIP_STATUS if skipped else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
