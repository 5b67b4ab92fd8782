#!/usr/bin/env python3
"""Builds the seed corpora in fuzz/corpus/ from the test fixtures: the
makefiles and templates of the end-to-end cases, the real makefiles in
the shared corpus, archives and libraries made by the cases' builders, and
a few hand-written patterns and conditions. Run it again after adding
fixtures; the fuzzers add what they learn to the same directories."""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def save(target, data):
    if isinstance(data, str):
        data = data.encode()
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def case_files(pattern):
    """Blocks `file NAME <<END` of the case files whose NAME matches."""
    for dirpath, _, names in os.walk(os.path.join(ROOT, "tests", "cases")):
        for n in sorted(names):
            if not n.endswith(".case"):
                continue
            lines = open(os.path.join(dirpath, n), encoding="utf-8", newline="").read().split("\n")
            i = 0
            while i < len(lines):
                m = re.match(r"\s*file\s+(\S+)\s*<<(\S+)", lines[i])
                i += 1
                if not m:
                    continue
                body = []
                while i < len(lines) and lines[i] != m.group(2):
                    body.append(lines[i])
                    i += 1
                i += 1
                if re.search(pattern, m.group(1), re.I):
                    yield "\n".join(body) + "\n"


def main():
    for text in case_files(r"(^|/)(makefile|.*\.mak|make\.ini)$"):
        save("make_reader", text)
    corpus = os.path.join(os.path.dirname(ROOT), "shared", "corpus")
    for dirpath, _, names in os.walk(corpus):
        for n in names:
            if n.startswith("makefile") or n.endswith((".mak", ".msc", ".bor", ".dj2", ".tc", ".w32")):
                save("make_reader", open(os.path.join(dirpath, n), "rb").read())
    for text in case_files(r"(^|/)(tpl|template|.*\.tpl|gendep\.ini|make\.ini)$"):
        save("gendep_template", text)
    for text in case_files(r"\.(c|h|cpp)$"):
        save("cmode", "\n" + text)
    save("cmode", "DEBUG=2 WIN32\n#if DEBUG > 1 && defined(WIN32)\n#include \"x.h\"\n#elif !defined X_H\n#include <y.h>\n#endif\n")
    save("cmode", "\n#define A(x) x\n#ifdef A\n#include \"a.c\"\n#endif\n/* c */ // d\n#if (1 ? 2 : 3) << 2 == 8\n#error no\n#endif\n")
    # Inputs that reach the limits at once.
    save("make_reader", "!include makefile\n")
    save("make_reader", "A = $(A)\nall: ; echo $(A)\n")
    save("gendep_template", "!include template\n")

    for pattern, texts in [
        (r"^a*b$", ["aaab", "b", "ab c"]),
        (r"\(x*\)\1y", ["xxxxy", "xy"]),
        (r"[^a-z]*[0-9]\{", ["AB12", "{"]),
        (r"^\([a-z]*\)\.c$", ["main.c", "x.h"]),
        (r".*.*.*.*=.*", ["a=b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa"]),
        (r"[]a-]*$", ["]a-", "b"]),
        (r"\(\(\(a\)\)\)*\3", ["aaa"]),
        (r"$", [""]),
    ]:
        save("regex", pattern + "\n" + "\n".join(texts))
    for cond in ["1", "$(CC) == cl", "defined(CC) && !null(EMPTY)", "-e main.c || -d sub",
                 "length(CC) > 1", "'a b' != 'a  b'", "( 40000 > 32767 )", "make(all) && -z empty",
                 "-r main.c && -w main.c", "! 0 || 0", "null(NOVALUE)", "010 == 8"]:
        save("condexpr", cond)
    for line in ["link os2\\unzip.def /map > out 2>&1", "echo \"a | b\" | sort < in >> log",
                 "(a & b) > out | sort && c || d &", "say \\\"x | y\\\" 2> err", "((x) & (y | z)) 2>> e"]:
        save("command_line", line)

    with tempfile.TemporaryDirectory() as tmp:
        omflib = os.path.join(ROOT, "tests", "cases", "update", "omflib.py")
        lib = os.path.join(tmp, "x.lib")
        subprocess.run([sys.executable, omflib, "make", lib, "main=2020-01-02 03:04:06", "util", "a=1999-12-31 23:59:58"], check=True)
        save("omf", b"main.obj\n" + open(lib, "rb").read())
        save("omf", b"util\n" + open(lib, "rb").read())
        archive = os.path.join(ROOT, "tests", "cases", "archives", "archive.py")
        pvcs = os.path.join(tmp, "foo.c_v")
        subprocess.run([sys.executable, archive, "pvcs", pvcs, "rev", "1.0", "1991-01-01 10:00:00", "1",
                        "rev", "1.1", "1991-01-02 10:00:00", "2", "label", "Beta", "1.1"], check=True)
        for option in ["", "-r1.0", "-vBeta", "-r1", '-r"Beta"']:
            save("pvcs", option.encode() + b"\n" + open(pvcs, "rb").read())
        tlib = os.path.join(tmp, "foo.c")
        subprocess.run([sys.executable, archive, "tlib", tlib, ".V,ed,1 kim 5-Mar-91/14:07:30 first",
                        ".V,ed,2 kim 9-Jun-99/08:00:00 second", ".V,ed,2.1 kim 1-Feb-2005/09:30:00 branch"], check=True)
        for version in ["2", "*", "*-1", "2.*", "@ver.lst"]:
            save("tlib", version.encode() + b"\n" + open(tlib, "rb").read())


if __name__ == "__main__":
    main()
