#!/usr/bin/env python3
"""Times kmake against other build tools on the same synthetic projects.

    python3 bench/peers/run_peers.py [--sizes 1000,10000,20000,100000] [--runs 5]
                                     [--scenarios peers,jobs,compile,curve]

It first builds the bench preset (Release) unless --no-build is given, and
needs GNU make, bmake and ninja on PATH (Debian: make, bmake, ninja-build). For each
size it writes a project (sources in four directories, shared headers, one
library per directory and a program), the equivalent description for each
tool, builds it once, then times whole processes:

  noop     everything up to date
  touch    one source touched; its object, library and the program remade
  touch1%  one source in a hundred touched
  read     -n on an up-to-date tree (reading and deciding only)
  scratch  every output removed: one `touch $@` per object (only for sizes
           up to --scratch-max, sequential: -j1 for every tool)
  macros   a makefile heavy with :=, += and word-list modifiers

and the stat floor (every file of the tree stat'ed once), single-threaded
and with as many threads as kmake's file-time prefetch uses. Once, apart
from the sizes, `empty` times the start-up: an empty makefile, each sample
the mean of a batch of back-to-back runs.

Parallel builds, each group selectable with --scenarios (default: all):

  peers    the scenarios above, for every size, and `empty`
  jobs     20,000 trivial jobs from scratch (`touch $@`, which every make
           starts directly, without a shell) at -j15, or -j(cores) on a
           machine with fewer cores: kmake, GNU make, ninja
  compile  a generated C project of 2,000 sources compiled and linked from
           scratch with the system's gcc at -j(cores): kmake, GNU make, ninja
  curve    the same project with kmake at -j 1, 2, 4, 8 and cores: the
           speed-up over -j 1

For these the tool's own CPU time (user + system of the make process
itself, without its commands) is read from /proc while it is a zombie and
reported per job: the scheduling overhead.

The tools run round by round, interleaved (round 1 of every tool, then
round 2...), so that load on a shared machine hits all of them alike; each
ratio reported is the median of the per-round ratios, each time the median
of the rounds. Peak memory is the largest of the rounds. The table goes to
stdout and to bench/RESULTS.md.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import parallel_builds

DIRS = 4
HEADERS_PER_SOURCE = 3


def project_files(n):
    """Returns (sources, headers, objects_by_dir, libs) for n objects."""
    headers = [f"include/h{i}.h" for i in range(max(10, n // 20))]
    sources, objects = [], {d: [] for d in range(DIRS)}
    for i in range(n):
        d = i % DIRS
        sources.append((f"src/d{d}/f{i}.c", f"obj/d{d}/f{i}.o", d,
                        [headers[(i * k + k) % len(headers)] for k in (7, 13, 31)]))
        objects[d].append(f"obj/d{d}/f{i}.o")
    libs = [f"lib/lib{d}.a" for d in range(DIRS)]
    return sources, headers, objects, libs


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def generate(root, n):
    sources, headers, objects, libs = project_files(n)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    old = time.time() - 3600
    for h in headers:
        write(os.path.join(root, h), "/* header */\n")
    for src, _, _, _ in sources:
        write(os.path.join(root, src), "int x;\n")
    for d in range(DIRS):
        os.makedirs(os.path.join(root, f"obj/d{d}"), exist_ok=True)
    for sub in ("lib", "bin"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for path in headers + [s[0] for s in sources]:
        os.utime(os.path.join(root, path), (old, old))

    # One description per tool, the same graph in each.
    make_rules = []
    ninja = ["rule touch\n  command = touch $out\n"]
    for src, obj, _, hdrs in sources:
        deps = " ".join([src] + hdrs)
        make_rules.append(f"{obj}: {deps}\n\ttouch $@\n")
        ninja.append(f"build {obj}: touch {deps}\n")
    for d in range(DIRS):
        objs = " ".join(objects[d])
        make_rules.append(f"{libs[d]}: {objs}\n\ttouch $@\n")
        ninja.append(f"build {libs[d]}: touch {objs}\n")
    all_libs = " ".join(libs)
    head = f"bin/prog: {all_libs}\n\ttouch $@\n"
    write(os.path.join(root, "makefile"), head + "".join(make_rules))
    write(os.path.join(root, "gnu.mk"), head + "".join(make_rules))
    write(os.path.join(root, "bsd.mk"), head + "".join(make_rules))
    ninja.append(f"build bin/prog: touch {all_libs}\ndefault bin/prog\n")
    write(os.path.join(root, "build.ninja"), "".join(ninja))

    # The macro-heavy makefiles: one word list, reworked many times.
    chunks = [" ".join(s[0] for s in sources[i:i + 100]) for i in range(0, n, 100)]
    kmake = ["SRCS =\n"] + [f"SRCS += {c}\n" for c in chunks]
    gnu = ["SRCS :=\n"] + [f"SRCS += {c}\n" for c in chunks]
    bsd = ["SRCS =\n"] + [f"SRCS += {c}\n" for c in chunks]
    for r in range(4):
        kmake += [f"OBJS{r} := $(SRCS:.c=.o)\n", f"KEEP{r} := $(OBJS{r},M/d[02]/)\n",
                  f"DROP{r} := $(KEEP{r},N5\\.o)\n", f"MOVED{r} := $(DROP{r},S/src/out/)\n"]
        gnu += [f"OBJS{r} := $(SRCS:.c=.o)\n", f"KEEP{r} := $(filter src/d0/% src/d2/%,$(OBJS{r}))\n",
                f"DROP{r} := $(filter-out %5.o,$(KEEP{r}))\n", f"MOVED{r} := $(patsubst src/%,out/%,$(DROP{r}))\n"]
        bsd += [f"OBJS{r} := ${{SRCS:.c=.o}}\n", f"KEEP{r} := ${{OBJS{r}:M*/d[02]/*}}\n",
                f"DROP{r} := ${{KEEP{r}:N*5.o}}\n", f"MOVED{r} := ${{DROP{r}:S/src/out/}}\n"]
    write(os.path.join(root, "macros.mak"), "".join(kmake) + "all:\n\t@true\n")
    write(os.path.join(root, "macros.gnu"), "".join(gnu) + "all:\n\t@true\n")
    write(os.path.join(root, "macros.bsd"), "".join(bsd) + "all:\n\t@true\n")

    listing = headers + [p for s in sources for p in (s[0], s[1])] + libs + ["bin/prog"]
    write(os.path.join(root, "files.list"), "\n".join(listing) + "\n")
    return sources


SCENARIOS = ("noop", "touch", "touch1%", "read", "scratch", "macros")


def tools(bin_dir):
    kmake = os.path.join(bin_dir, "kmake")
    floor = os.path.join(bin_dir, "kivo_stat_floor")
    threads = str(prefetch_threads())
    return {
        "kmake": {"noop": [kmake, "-s"], "read": [kmake, "-n"], "macros": [kmake, "-f", "macros.mak"],
                  "empty": [kmake, "-f", "empty.mk"]},
        "GNU make": {"noop": ["make", "-rR", "-s", "-f", "gnu.mk"], "read": ["make", "-rR", "-n", "-f", "gnu.mk"],
                     "macros": ["make", "-rR", "-f", "macros.gnu"], "empty": ["make", "-rR", "-f", "empty.mk"]},
        "bmake": {"noop": ["bmake", "-r", "-s", "-f", "bsd.mk"], "read": ["bmake", "-r", "-n", "-f", "bsd.mk"],
                  "macros": ["bmake", "-r", "-f", "macros.bsd"], "empty": ["bmake", "-r", "-f", "empty.mk"]},
        "ninja": {"noop": ["ninja", "-j1"], "read": ["ninja", "-n"]},
        "floor": {"noop": [floor, "files.list"]},
        f"floor ×{threads}": {"noop": [floor, "files.list", threads]},
    }


def prefetch_threads():
    """The thread count of kmake's file-time prefetch: the cores, at most 8."""
    return max(1, min(8, os.cpu_count() or 1))


FLOORS = ("floor", f"floor ×{prefetch_threads()}")


def run_once(argv, cwd, env, allow_failure=False):
    """Wall time and peak memory (KiB) of one run. The peak comes from
    /usr/bin/time: a child forked from this script would report the
    script's own memory as its peak."""
    mem_path = os.path.join(cwd, ".bench-peak")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", mem_path] + argv, cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0 and not allow_failure:
        raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.decode(errors='replace')[:400]}")
    with open(mem_path) as f:
        peak = int(f.read().split()[-1])
    return elapsed, peak


def measure_rounds(commands, cwd, env, runs, prepare=None, allow_failure=False):
    """commands: {tool: argv}. Runs every tool once per round, in turn, so
    that a burst of load hits all of them; returns {tool: (times, peak)}."""
    results = {name: ([], 0) for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            if prepare:
                prepare()
            elapsed, rss = run_once(argv, cwd, env, allow_failure)
            times, peak = results[name]
            times.append(elapsed)
            results[name] = (times, max(peak, rss))
    return results


def measure_batches(commands, cwd, env, runs, batch):
    """Start-up: each sample is the mean of `batch` back-to-back runs
    (no /usr/bin/time in between, failures allowed)."""
    results = {name: ([], 0) for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            start = time.perf_counter()
            for _ in range(batch):
                subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            results[name][0].append((time.perf_counter() - start) / batch)
    for name, argv in commands.items():
        _, peak = run_once(argv, cwd, env, allow_failure=True)
        results[name] = (results[name][0], peak)
    return results


def summarise(n, scenario, results, rows):
    """Adds one row per tool: median time, peak, median of the per-round
    ratios kmake ÷ tool."""
    k = results.get("kmake")
    for name, (times, peak) in results.items():
        ratio = None
        if k and name != "kmake":
            ratio = statistics.median(a / b for a, b in zip(k[0], times))
        rows.append((n, scenario, name, statistics.median(times), peak, ratio))
        shown = f"{ratio:6.2f}" if ratio is not None else ""
        print(f"   {scenario:8} {name:12} {statistics.median(times) * 1000:9.1f} ms  {peak / 1024:8.1f} MiB  {shown}",
              flush=True)


def touch_some(root, sources, every):
    """Touches one source in `every` (at least one, the middle one when
    every is larger than the tree); the outputs that depend on it are made
    older first so that each round remakes the same set."""
    picked = sources[::every] if every < len(sources) else [sources[len(sources) // 2]]
    def prepare():
        now = time.time()
        earlier = now - 10
        stale = {"bin/prog"}
        for _, obj, d, _ in picked:
            stale.update((obj, f"lib/lib{d}.a"))
        for path in stale:
            os.utime(os.path.join(root, path), (earlier, earlier))
        for src, _, _, _ in picked:
            os.utime(os.path.join(root, src), (now, now))
    return prepare


def remove_outputs(root, sources):
    def prepare():
        outputs = [s[1] for s in sources] + [f"lib/lib{d}.a" for d in range(DIRS)] + ["bin/prog"]
        for path in outputs:
            try:
                os.unlink(os.path.join(root, path))
            except FileNotFoundError:
                pass
        # ninja keeps its own log of what it built; without it a tree of
        # missing outputs is simply out of date, as for the makes.
        for log in (".ninja_log", ".ninja_deps"):
            try:
                os.unlink(os.path.join(root, log))
            except FileNotFoundError:
                pass
    return prepare


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="1000,10000,20000,100000")
    parser.add_argument("--scratch-max", type=int, default=20000,
                        help="largest size timed from scratch (one command per object)")
    parser.add_argument("--scratch-runs", type=int, default=3, help="rounds of the from-scratch scenario")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bin", default="build-bench/bin")
    parser.add_argument("--work", help="directory for the generated trees (default: a new private directory)")
    parser.add_argument("--results", default=os.path.join(os.path.dirname(__file__), "..", "RESULTS.md"))
    parser.add_argument("--only", help="comma-separated tool names")
    parser.add_argument("--no-build", action="store_true", help="use the binaries as they are")
    parser.add_argument("--scenarios", default=",".join(("peers",) + tuple(parallel_builds.GROUPS)),
                        help="comma-separated groups to run: peers (every size), "
                             + ", ".join(parallel_builds.GROUPS) + " (parallel builds)")
    parser.add_argument("--parallel-runs", type=int, default=3, help="rounds of the parallel-build groups")
    parser.add_argument("--jobs", type=int, default=parallel_builds.JOBS, help="trivial jobs of the jobs group")
    parser.add_argument("--sources", type=int, default=parallel_builds.SOURCES,
                        help="C sources of the compile and curve groups")
    args = parser.parse_args()
    if args.work is None:
        # Made exclusively (mode 0700), never a fixed name someone else
        # could have made first.
        args.work = tempfile.mkdtemp(prefix="kivo-peers-")
    groups = args.scenarios.split(",")
    unknown = [g for g in groups if g != "peers" and g not in parallel_builds.GROUPS]
    if unknown:
        sys.exit(f"unknown scenario group: {', '.join(unknown)}")
    top = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    if not args.no_build:
        subprocess.run(["cmake", "--preset", "bench"], cwd=top, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench"], cwd=top, check=True, stdout=subprocess.DEVNULL)
    missing = [t for t in ("make", "bmake", "ninja", "gcc") if not shutil.which(t)]
    if missing:
        sys.exit(f"missing on PATH: {', '.join(missing)} (Debian: apt-get install make bmake ninja-build gcc)")
    bin_dir = os.path.abspath(os.path.join(top, args.bin) if not os.path.isabs(args.bin) else args.bin)
    # MAKEOBJDIR: bmake would otherwise work inside the tree's obj/ directory.
    env = dict(os.environ, KIVOMAKECFG="", MAKEFLAGS="", MFLAGS="", LC_ALL="C", MAKEOBJDIR=".")
    sections = {}
    for group in groups:
        if group in parallel_builds.GROUPS:
            sections[group] = parallel_builds.run_group(group, os.path.join(bin_dir, "kmake"), args.work, env,
                                                        args.parallel_runs, args.jobs, args.sources)
    if "peers" in groups:
        sections["peers"] = run_peer_scenarios(args, bin_dir, env)
    write_sections(sections, args.results)


def run_peer_scenarios(args, bin_dir, env):
    """The sequential scenarios for every size; returns their section."""
    all_tools = tools(bin_dir)
    if args.only:
        all_tools = {k: v for k, v in all_tools.items() if k in args.only.split(",") or k == "floor"}
    rows = []
    empty_root = os.path.join(args.work, "empty")
    os.makedirs(empty_root, exist_ok=True)
    write(os.path.join(empty_root, "empty.mk"), "")
    print("== start-up: an empty makefile", flush=True)
    empty = {name: t["empty"] for name, t in all_tools.items() if "empty" in t}
    summarise(0, "empty", measure_batches(empty, empty_root, env, args.runs, 20), rows)
    scratch_max = args.scratch_max
    for n in [int(s) for s in args.sizes.split(",")]:
        root = os.path.join(args.work, str(n))
        print(f"== {n} objects: generating", flush=True)
        sources = generate(root, n)
        # Build once with every tool so that each sees an up-to-date tree.
        subprocess.run(["ninja", "-j4"], cwd=root, env=env, check=True, stdout=subprocess.DEVNULL)
        for name, t in all_tools.items():
            if name not in FLOORS:
                run_once(t["noop"], root, env)
        for scenario in SCENARIOS:
            if scenario == "scratch" and n > scratch_max:
                continue
            key = "noop" if scenario in ("touch", "touch1%", "scratch") else scenario
            commands = {name: t[key] for name, t in all_tools.items()
                        if key in t and not (name in FLOORS and scenario != "noop")}
            prepare, runs = None, args.runs
            if scenario == "touch":
                prepare = touch_some(root, sources, len(sources) + 1)
            elif scenario == "touch1%":
                prepare = touch_some(root, sources, 100)
            elif scenario == "scratch":
                prepare, runs = remove_outputs(root, sources), min(args.runs, args.scratch_runs)
            summarise(n, scenario, measure_rounds(commands, root, env, runs, prepare), rows)
    return peer_section(rows, args.runs)


def peer_section(rows, runs):
    by = {(n, s, t): (m, p, r) for n, s, t, m, p, r in rows}
    sizes = sorted({r[0] for r in rows if r[0]})
    tool_order = ("kmake", "GNU make", "bmake", "ninja") + FLOORS
    lines = [
        f"Last run: {datetime.date.today().isoformat()}, {os.cpu_count()} cores, {runs} rounds (the from-scratch "
        "scenario fewer), the tools interleaved round by round. Time: median of the rounds (whole processes); "
        "kmake ÷ tool: median of the per-round ratios; peak resident memory in MiB. Produced by "
        "`python3 bench/peers/run_peers.py`.",
        "",
        "## empty (start-up, an empty makefile)",
        "",
        "| tool | time (ms) | peak (MiB) | kmake ÷ tool |",
        "|---|---:|---:|---:|",
    ]
    for tool in tool_order:
        v = by.get((0, "empty", tool))
        if v:
            ratio = f"{v[2]:.2f}" if v[2] is not None else ""
            lines.append(f"| {tool} | {v[0] * 1000:.2f} | {v[1] / 1024:.1f} | {ratio} |")
    lines.append("")
    for scenario in SCENARIOS:
        present = [n for n in sizes if (n, scenario, "kmake") in by]
        if not present:
            continue
        lines += [f"## {scenario}", "",
                  "| objects | tool | time (ms) | peak (MiB) | kmake ÷ tool |",
                  "|---:|---|---:|---:|---:|"]
        for n in present:
            for tool in tool_order:
                v = by.get((n, scenario, tool))
                if not v:
                    continue
                ratio = f"{v[2]:.2f}" if v[2] is not None else ""
                lines.append(f"| {n} | {tool} | {v[0] * 1000:.1f} | {v[1] / 1024:.1f} | {ratio} |")
        lines.append("")
    growth = ["## growth from 10,000 to 100,000 objects (kmake)", ""]
    for scenario in SCENARIOS:
        a, b = by.get((10000, scenario, "kmake")), by.get((100000, scenario, "kmake"))
        if a and b:
            growth.append(f"- {scenario}: {b[0] / a[0]:.1f}×")
    lines += growth + [""]
    return "\n".join(lines)


SECTION_ORDER = ("peers",) + tuple(parallel_builds.GROUPS)


def write_sections(sections, path):
    """Replaces the sections just measured in RESULTS.md and keeps the
    others as they were, so that one group can be run alone. Each section
    starts with a marker line; text before the first marker is the title."""
    kept = {}
    try:
        with open(path) as f:
            text = f.read()
    except FileNotFoundError:
        text = ""
    parts = text.split("<!-- section: ")
    if len(parts) == 1 and text.strip():
        # A file from before the sections: all of it is the peer section.
        kept["peers"] = text.split("\n", 1)[1].lstrip("\n") if text.startswith("# ") else text
    for part in parts[1:]:
        name, _, body = part.partition(" -->\n")
        kept[name] = body
    kept.update(sections)
    out = ["# Peer comparison", "", "Produced by `python3 bench/peers/run_peers.py`; each section by its group "
           "(`--scenarios`), the date in its first line.", ""]
    for name in SECTION_ORDER:
        if name in kept:
            out.append(f"<!-- section: {name} -->\n{kept[name].rstrip()}\n")
    with open(path, "w") as f:
        f.write("\n".join(out))
    print("\n".join(out))


if __name__ == "__main__":
    sys.exit(main())
