#!/usr/bin/env python3
"""gendep's header scanning against makedepend on one generated tree.

Makes a tree of C sources and headers (no conditionals), runs makedepend
(from Debian's xutils-dev: `apt-get install xutils-dev`) and
gendep over it round by round, prints the best wall-clock time of each and
the median of the per-round ratios, and checks that both find the same
headers for every object.

    python3 bench/gendep_vs_makedepend.py --gendep build-release/bin/gendep

Use an optimised build of gendep; the figure is meaningless under the
sanitizers.
"""
import argparse
import os
import random
import re
import statistics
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


def run_once(commands, cwd, stdin=None, env=None):
    """Time of running the commands one after the other, and their output."""
    start = time.perf_counter()
    outputs = []
    for command in commands:
        result = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, text=True, env=env)
        if result.returncode != 0:
            sys.exit(f"{command[0]} failed ({result.returncode}):\n{result.stderr}")
        outputs.append(result.stdout)
    return time.perf_counter() - start, "\n".join(outputs)


def interleaved(runs, tools, cwd):
    """Runs the tools round by round, the order swapped every round, so
    that a change of load on a shared machine falls on both alike. Returns
    each tool's times and last output."""
    times = [[] for _ in tools]
    outputs = [None for _ in tools]
    for r in range(runs):
        order = range(len(tools)) if r % 2 == 0 else reversed(range(len(tools)))
        for i in order:
            commands, stdin, env = tools[i]
            elapsed, outputs[i] = run_once(commands, cwd, stdin, env)
            times[i].append(elapsed)
    return times, outputs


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
        makedepend = ([["makedepend", "-f-", "-o.obj", "-I.", "-Y", "--"] + b for b in batches], None, None)
        # A clean environment given directly: an `env` process in front
        # would add its own start-up to gendep's time.
        env_free = {"PATH": "/usr/bin:/bin", "KIVOMAKECFG": ""}
        gendep_run = ([[gendep, "-#1024", "-q", "-f", "-", "-t", "-"] + sources], "", env_free)
        (md_times, gd_times), (md_out, gd_out) = interleaved(args.runs, [makedepend, gendep_run], root)
        md_time, gd_time = min(md_times), min(gd_times)
        round_ratio = statistics.median(g / m for g, m in zip(gd_times, md_times))

        md = parse_dependency_lines(md_out, ".obj")
        gd = parse_dependency_lines(gd_out, ".obj")
        differing = [obj for obj in set(md) | set(gd) if md.get(obj, set()) != gd.get(obj, set())]

    print(f"tree: {args.sources} sources, {args.headers} headers")
    print(f"makedepend: {md_time * 1000:.1f} ms (best of {args.runs}; "
          f"{(args.sources + MAKEDEPEND_BATCH - 1) // MAKEDEPEND_BATCH} runs of {MAKEDEPEND_BATCH} files)")
    print(f"gendep:     {gd_time * 1000:.1f} ms (best of {args.runs})")
    print(f"ratio gendep/makedepend: {round_ratio:.2f} (median of {args.runs} interleaved rounds; "
          f"best against best {gd_time / md_time:.2f})")
    if differing:
        print(f"header sets differ for {len(differing)} objects, e.g. {sorted(differing)[:5]}")
        return 1
    print(f"header sets agree for all {len(md)} objects")
    return 0


if __name__ == "__main__":
    sys.exit(main())
