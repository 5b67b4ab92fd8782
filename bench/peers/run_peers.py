#!/usr/bin/env python3
"""Times kmake against other build tools on the same synthetic projects.

    python3 bench/peers/run_peers.py [--sizes 1000,10000,100000] [--runs 5]

It first builds the bench preset (Release) unless --no-build is given, and
needs GNU make, bmake and ninja on PATH (Debian: make, bmake, ninja-build). For each
size it writes a project (sources in four directories, shared headers, one
library per directory and a program), the equivalent description for each
tool, builds it once, then times whole processes:

  noop     everything up to date
  touch    one source touched; its object, library and the program remade
  read     -n on an up-to-date tree (reading and deciding only)
  macros   a makefile heavy with :=, += and word-list modifiers

and the stat floor (every file of the tree stat'ed once). The median of the
runs is reported with the peak memory; the table goes to stdout and to
bench/RESULTS.md.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import time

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


def tools(bin_dir):
    kmake = os.path.join(bin_dir, "kmake")
    floor = os.path.join(bin_dir, "kivo_stat_floor")
    return {
        "kmake": {"noop": [kmake, "-s"], "read": [kmake, "-n"], "macros": [kmake, "-f", "macros.mak"]},
        "GNU make": {"noop": ["make", "-rR", "-s", "-f", "gnu.mk"], "read": ["make", "-rR", "-n", "-f", "gnu.mk"],
                     "macros": ["make", "-rR", "-f", "macros.gnu"]},
        "bmake": {"noop": ["bmake", "-r", "-s", "-f", "bsd.mk"], "read": ["bmake", "-r", "-n", "-f", "bsd.mk"],
                  "macros": ["bmake", "-r", "-f", "macros.bsd"]},
        "ninja": {"noop": ["ninja", "-j1"], "read": ["ninja", "-n"]},
        "floor": {"noop": [floor, "files.list"]},
    }


def run_once(argv, cwd, env):
    """Wall time and peak memory (KiB) of one run. The peak comes from
    /usr/bin/time: a child forked from this script would report the
    script's own memory as its peak."""
    mem_path = os.path.join(cwd, ".bench-peak")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", mem_path] + argv, cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.decode(errors='replace')[:400]}")
    with open(mem_path) as f:
        peak = int(f.read().split()[-1])
    return elapsed, peak


def measure(argv, cwd, env, runs, prepare=None):
    times, peak = [], 0
    for _ in range(runs):
        if prepare:
            prepare()
        elapsed, rss = run_once(argv, cwd, env)
        times.append(elapsed)
        peak = max(peak, rss)
    return statistics.median(times), peak


def touch_one(root, sources):
    src, obj, d, _ = sources[len(sources) // 2]
    def prepare():
        now = time.time()
        earlier = now - 10
        for path in (obj, f"lib/lib{d}.a", "bin/prog"):
            os.utime(os.path.join(root, path), (earlier, earlier))
        os.utime(os.path.join(root, src), (now, now))
    return prepare


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bin", default="build-bench/bin")
    parser.add_argument("--work", default="/tmp/kivo-peers")
    parser.add_argument("--results", default=os.path.join(os.path.dirname(__file__), "..", "RESULTS.md"))
    parser.add_argument("--only", help="comma-separated tool names")
    parser.add_argument("--no-build", action="store_true", help="use the binaries as they are")
    args = parser.parse_args()
    top = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    if not args.no_build:
        subprocess.run(["cmake", "--preset", "bench"], cwd=top, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench"], cwd=top, check=True, stdout=subprocess.DEVNULL)
    missing = [t for t in ("make", "bmake", "ninja") if not shutil.which(t)]
    if missing:
        sys.exit(f"missing on PATH: {', '.join(missing)} (Debian: apt-get install make bmake ninja-build)")
    bin_dir = os.path.abspath(os.path.join(top, args.bin) if not os.path.isabs(args.bin) else args.bin)
    env = dict(os.environ, KIVOMAKECFG="", MAKEFLAGS="", MFLAGS="", LC_ALL="C")
    all_tools = tools(bin_dir)
    if args.only:
        all_tools = {k: v for k, v in all_tools.items() if k in args.only.split(",") or k == "floor"}
    rows = []
    for n in [int(s) for s in args.sizes.split(",")]:
        root = os.path.join(args.work, str(n))
        print(f"== {n} objects: generating", flush=True)
        sources = generate(root, n)
        # Build once with every tool so that each sees an up-to-date tree.
        subprocess.run(["ninja", "-j4"], cwd=root, env=env, check=True, stdout=subprocess.DEVNULL)
        for name, t in all_tools.items():
            if name != "floor":
                run_once(t["noop"], root, env)
        for scenario in ("noop", "touch", "read", "macros"):
            for name, t in all_tools.items():
                key = "noop" if scenario == "touch" else scenario
                if key not in t or (scenario == "touch" and name == "floor"):
                    continue
                prepare = touch_one(root, sources) if scenario == "touch" else None
                median, peak = measure(t[key], root, env, args.runs, prepare)
                rows.append((n, scenario, name, median, peak))
                print(f"   {scenario:7} {name:9} {median * 1000:9.1f} ms  {peak / 1024:8.1f} MiB", flush=True)
    write_results(rows, args.results, args.runs)


def write_results(rows, path, runs):
    by = {(n, s, t): (m, p) for n, s, t, m, p in rows}
    sizes = sorted({r[0] for r in rows})
    lines = [
        "# Peer comparison",
        "",
        f"Last run: {datetime.date.today().isoformat()}, {os.cpu_count()} cores, median of {runs} runs "
        "(whole processes), peak resident memory in MiB. Produced by `python3 bench/peers/run_peers.py`.",
        "",
    ]
    for scenario in ("noop", "touch", "read", "macros"):
        lines += [f"## {scenario}", "",
                  "| objects | tool | time (ms) | peak (MiB) | kmake ÷ tool |",
                  "|---:|---|---:|---:|---:|"]
        for n in sizes:
            k = by.get((n, scenario, "kmake"))
            for tool in ("kmake", "GNU make", "bmake", "ninja", "floor"):
                v = by.get((n, scenario, tool))
                if not v:
                    continue
                ratio = f"{k[0] / v[0]:.2f}" if k and tool != "kmake" else ""
                lines.append(f"| {n} | {tool} | {v[0] * 1000:.1f} | {v[1] / 1024:.1f} | {ratio} |")
        lines.append("")
    growth = ["## growth from 10,000 to 100,000 objects (kmake)", ""]
    for scenario in ("noop", "touch", "read", "macros"):
        a, b = by.get((10000, scenario, "kmake")), by.get((100000, scenario, "kmake"))
        if a and b:
            growth.append(f"- {scenario}: {b[0] / a[0]:.1f}×")
    lines += growth + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
