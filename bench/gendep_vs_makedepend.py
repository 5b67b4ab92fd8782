#!/usr/bin/env python3
"""gendep's header scanning against makedepend on one generated tree.

Makes a tree of C sources and headers (no conditionals), runs makedepend
(from Debian's xutils-dev: `apt-get install xutils-dev`) and
gendep over it, prints the best wall-clock time of each out of several
runs, and checks that both find the same headers for every object.

    python3 bench/gendep_vs_makedepend.py --gendep build-release/bin/gendep

Use an optimised build of gendep; the figure is meaningless under the
sanitizers.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time


MAKEDEPEND_BATCH = 400


def ensure_makedepend():
    if shutil.which("makedepend"):
        return
    sys.exit("makedepend not found: install Debian's xutils-dev first")


def make_tree(root, sources, headers, seed):
    rng = random.Random(seed)
    for h in range(headers):
        lines = [f"/* header {h} */"]
        # Headers include lower-numbered ones only: the graph has no cycle.
        for dep in sorted(rng.sample(range(h), min(h, rng.randint(0, 3)))):
            lines.append(f'#include "h{dep}.h"')
        lines.append(f"extern int v{h};")
        with open(os.path.join(root, f"h{h}.h"), "w") as f:
            f.write("\n".join(lines) + "\n")
    for s in range(sources):
        lines = []
        for dep in sorted(rng.sample(range(headers), rng.randint(3, 10))):
            lines.append(f'#include "h{dep}.h"')
        lines.append(f"int f{s}(void) {{ return {s}; }}")
        with open(os.path.join(root, f"s{s}.c"), "w") as f:
            f.write("\n".join(lines) + "\n")


def parse_dependency_lines(text, object_suffix):
    """{object: set of headers} from makefile dependency lines."""
    deps = {}
    joined = text.replace("\\\n", " ")
    for line in joined.split("\n"):
        m = re.match(r"^(\S+?):\s*(.*)$", line)
        if not m or not m.group(1).endswith(object_suffix):
            continue
        names = {n[2:] if n.startswith("./") else n for n in m.group(2).split()}
        deps.setdefault(m.group(1), set()).update(names)
    return deps


def best_time(runs, commands, cwd, stdin=None, env=None):
    """Best total time of running the commands one after the other."""
    best = None
    output = None
    for _ in range(runs):
        start = time.perf_counter()
        outputs = []
        for command in commands:
            result = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, text=True, env=env)
            if result.returncode != 0:
                sys.exit(f"{command[0]} failed ({result.returncode}):\n{result.stderr}")
            outputs.append(result.stdout)
        elapsed = time.perf_counter() - start
        output = "\n".join(outputs)
        best = elapsed if best is None else min(best, elapsed)
    return best, output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gendep", default="build/bin/gendep")
    parser.add_argument("--sources", type=int, default=2000)
    parser.add_argument("--headers", type=int, default=500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    gendep = os.path.abspath(args.gendep)
    ensure_makedepend()

    with tempfile.TemporaryDirectory(prefix="kivo-bench-") as root:
        make_tree(root, args.sources, args.headers, args.seed)
        sources = [f"s{s}.c" for s in range(args.sources)]

        # makedepend takes a limited number of files per run.
        batches = [sources[i:i + MAKEDEPEND_BATCH] for i in range(0, len(sources), MAKEDEPEND_BATCH)]
        md_time, md_out = best_time(
            args.runs, [["makedepend", "-f-", "-o.obj", "-I.", "-Y", "--"] + b for b in batches], root)
        # A clean environment given directly: an `env` process in front
        # would add its own start-up to gendep's time.
        env_free = {"PATH": "/usr/bin:/bin", "KIVOMAKECFG": ""}
        gd_time, gd_out = best_time(
            args.runs, [[gendep, "-#1024", "-q", "-f", "-", "-t", "-"] + sources], root, stdin="", env=env_free)

        md = parse_dependency_lines(md_out, ".obj")
        gd = parse_dependency_lines(gd_out, ".obj")
        differing = [obj for obj in set(md) | set(gd) if md.get(obj, set()) != gd.get(obj, set())]

    print(f"tree: {args.sources} sources, {args.headers} headers")
    print(f"makedepend: {md_time * 1000:.1f} ms (best of {args.runs}; "
          f"{(args.sources + MAKEDEPEND_BATCH - 1) // MAKEDEPEND_BATCH} runs of {MAKEDEPEND_BATCH} files)")
    print(f"gendep:     {gd_time * 1000:.1f} ms (best of {args.runs})")
    print(f"ratio gendep/makedepend: {gd_time / md_time:.2f}")
    if differing:
        print(f"header sets differ for {len(differing)} objects, e.g. {sorted(differing)[:5]}")
        return 1
    print(f"header sets agree for all {len(md)} objects")
    return 0


if __name__ == "__main__":
    sys.exit(main())
