"""Parallel-build scenarios of the peer benchmark (run by run_peers.py).

  jobs     20,000 trivial jobs from scratch at -j15 (fewer on a machine
           with fewer cores): kmake, GNU make, ninja
  compile  2,000 generated C sources compiled and linked with gcc at
           -j(cores): kmake, GNU make, ninja
  curve    the same project with kmake at -j 1, 2, 4, 8, cores

Every run is timed as a whole process; besides the wall time, the make
process's own CPU time (without its commands) is read from /proc/PID/stat
while the process is a zombie, before it is reaped: that is the tool's
scheduling overhead, reported per job. The tools run round by round,
interleaved, and ratios are medians of the per-round ratios, as in the
other scenarios.
"""
import datetime
import os
import shutil
import statistics
import subprocess
import tempfile
import time

JOBS = 20000
SOURCES = 2000
TICK = os.sysconf("SC_CLK_TCK")


def cores():
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)


def jobs_width():
    """-j for the trivial jobs: 15, or the cores when there are fewer."""
    return min(15, cores())


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def fresh(root):
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)


# --- the projects ---------------------------------------------------------

def generate_jobs(root, n=JOBS):
    """n independent outputs under one goal, each made by `touch $@`; the
    outputs spread over 20 directories. Returns the list of outputs."""
    fresh(root)
    outputs = [f"out/d{i % 20}/t{i}" for i in range(n)]
    for d in range(20):
        os.makedirs(os.path.join(root, f"out/d{d}"))
    # Each make's description: the goal depends on every output and is a
    # touch of its own; the outputs have no prerequisites.
    make = ["all: stamp\n", "stamp: " + " ".join(outputs) + "\n\ttouch $@\n"]
    make += [f"{o}:\n\ttouch $@\n" for o in outputs]
    write(os.path.join(root, "makefile"), "".join(make))
    write(os.path.join(root, "gnu.mk"), "".join(make))
    ninja = ["rule touch\n  command = touch $out\n"]
    ninja += [f"build {o}: touch\n" for o in outputs]
    ninja.append("build stamp: touch " + " ".join(outputs) + "\ndefault stamp\n")
    write(os.path.join(root, "build.ninja"), "".join(ninja))
    return outputs + ["stamp"]


SOURCE_TEXT = """#include <stdio.h>
#include <string.h>

#include "common.h"

static unsigned table_{i}[64];

static unsigned mix_{i}(unsigned x) {{
    for (int round = 0; round < 8; ++round) x = (x ^ (x >> 7)) * 2654435761u + {i}u;
    return x;
}}

unsigned work_{i}(unsigned seed) {{
    struct pair p = {{seed, seed + {i}u}};
    for (unsigned k = 0; k < 64; ++k) table_{i}[k] = mix_{i}(p.a + k) ^ p.b;
    unsigned sum = 0;
    for (unsigned k = 0; k < 64; ++k) sum += table_{i}[k] % 1000u;
    char text[32];
    snprintf(text, sizeof text, "%u", sum);
    return sum + (unsigned)strlen(text);
}}
"""


def generate_compile(root, n=SOURCES):
    """n C sources in 8 directories, a shared header, main.c calling every
    one, and the same explicit rules for each make and for ninja. Returns
    the list of outputs (objects and the program)."""
    fresh(root)
    write(os.path.join(root, "include/common.h"),
          "#ifndef COMMON_H\n#define COMMON_H\nstruct pair { unsigned a, b; };\n#endif\n")
    objects, rules = compile_objects(n), []
    ninja = ["cflags = -O2 -Iinclude\n",
             "rule cc\n  command = gcc $cflags -c -o $out $in\n",
             "rule link\n  command = gcc -o $out $in\n"]
    for i in range(n):
        src, obj = f"src/d{i % 8}/f{i}.c", objects[i]
        write(os.path.join(root, src), SOURCE_TEXT.format(i=i))
        rules.append(f"{obj}: {src} include/common.h\n\tgcc -O2 -Iinclude -c -o {obj} {src}\n")
        ninja.append(f"build {obj}: cc {src} | include/common.h\n")
    decls = "".join(f"unsigned work_{i}(unsigned);\n" for i in range(n))
    calls = "".join(f"    sum += work_{i}(sum);\n" for i in range(n))
    write(os.path.join(root, "src/main.c"),
          f"#include <stdio.h>\n{decls}int main(void) {{\n    unsigned sum = 1;\n{calls}"
          "    printf(\"%u\\n\", sum);\n    return 0;\n}\n")
    rules.append("obj/main.o: src/main.c\n\tgcc -O2 -c -o obj/main.o src/main.c\n")
    ninja.append("build obj/main.o: cc src/main.c\n")
    for d in range(8):
        os.makedirs(os.path.join(root, f"obj/d{d}"), exist_ok=True)
    link = "bin/prog: " + " ".join(objects) + "\n\tgcc -o bin/prog " + " ".join(objects) + "\n"
    os.makedirs(os.path.join(root, "bin"))
    write(os.path.join(root, "makefile"), link + "".join(rules))
    write(os.path.join(root, "gnu.mk"), link + "".join(rules))
    ninja.append("build bin/prog: link " + " ".join(objects) + "\ndefault bin/prog\n")
    write(os.path.join(root, "build.ninja"), "".join(ninja))
    write(os.path.join(root, "sources.count"), f"{n}\n")
    return objects + ["bin/prog"]


def read_size(root):
    try:
        with open(os.path.join(root, "sources.count")) as f:
            return int(f.read())
    except (OSError, ValueError):
        return None


def compile_objects(n=SOURCES):
    return [f"obj/d{i % 8}/f{i}.o" for i in range(n)] + ["obj/main.o"]


def remover(root, outputs):
    """Prepares a from-scratch run: every output and ninja's logs gone."""
    def prepare():
        for path in outputs + [".ninja_log", ".ninja_deps"]:
            try:
                os.unlink(os.path.join(root, path))
            except FileNotFoundError:
                pass
    return prepare


# --- measuring ------------------------------------------------------------

def run_with_own_cpu(argv, cwd, env):
    """(wall seconds, own CPU seconds, commands' CPU seconds) of one run.
    The process is waited for without being reaped, so that /proc still
    holds its own times (utime, stime) apart from its children's (cutime,
    cstime)."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=errors)
        os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
        elapsed = time.perf_counter() - start
        with open(f"/proc/{proc.pid}/stat") as f:
            # The command name in parentheses may hold spaces: split after it.
            fields = f.read().rsplit(")", 1)[1].split()
        utime, stime, cutime, cstime = (int(v) / TICK for v in fields[11:15])
        if proc.wait() != 0:
            errors.seek(0)
            text = errors.read(400).decode(errors="replace")
            raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {text}")
    return elapsed, utime + stime, cutime + cstime


def measure(commands, cwd, env, runs, prepare):
    """{label: argv} -> {label: [(wall, own, children)]}, round by round."""
    results = {label: [] for label in commands}
    for _ in range(runs):
        for label, argv in commands.items():
            prepare()
            results[label].append(run_with_own_cpu(argv, cwd, env))
    return results


def rows_of(scenario, results, jobs, reference):
    """One row per label: median wall, median own CPU per job, and the
    median per-round ratio reference ÷ label."""
    rows = []
    ref = results[reference]
    for label, samples in results.items():
        ratio = None
        if label != reference:
            ratio = statistics.median(a[0] / b[0] for a, b in zip(ref, samples))
        wall = statistics.median(s[0] for s in samples)
        own = statistics.median(s[1] for s in samples)
        children = statistics.median(s[2] for s in samples)
        rows.append({"scenario": scenario, "label": label, "wall": wall, "own": own, "children": children,
                     "per_job_us": own / jobs * 1e6, "ratio": ratio, "jobs": jobs})
        shown = f"{ratio:6.2f}" if ratio is not None else ""
        print(f"   {scenario:8} {label:18} {wall * 1000:10.1f} ms  own {own * 1000:8.1f} ms "
              f"({own / jobs * 1e6:6.1f} µs/job)  {shown}", flush=True)
    return rows


def tool_commands(kmake, width):
    return {
        f"kmake -j{width}": [kmake, "-s", f"-j{width}"],
        f"GNU make -j{width}": ["make", "-rR", "-s", f"-j{width}", "-f", "gnu.mk"],
        f"ninja -j{width}": ["ninja", f"-j{width}"],
    }


# --- the scenarios ----------------------------------------------------------

def run_jobs(kmake, work, env, runs, jobs=JOBS, sources=SOURCES):
    root = os.path.join(work, "jobs")
    print(f"== {jobs} trivial jobs: generating", flush=True)
    outputs = generate_jobs(root, jobs)
    commands = tool_commands(kmake, jobs_width())
    return rows_of("jobs", measure(commands, root, env, runs, remover(root, outputs)), len(outputs),
                   next(iter(commands)))


def run_compile(kmake, work, env, runs, jobs=JOBS, sources=SOURCES):
    root = os.path.join(work, "compile")
    print(f"== {sources} C sources: generating", flush=True)
    outputs = generate_compile(root, sources)
    commands = tool_commands(kmake, cores())
    rows = rows_of("compile", measure(commands, root, env, runs, remover(root, outputs)), len(outputs),
                   next(iter(commands)))
    check_program(root, env)
    return rows


def run_curve(kmake, work, env, runs, jobs=JOBS, sources=SOURCES):
    root = os.path.join(work, "compile")
    # The compile group's project, when it has just made one of this size.
    if read_size(root) == sources:
        outputs = compile_objects(sources) + ["bin/prog"]
    else:
        print(f"== {sources} C sources: generating", flush=True)
        outputs = generate_compile(root, sources)
    widths = sorted({1, 2, 4, 8, cores()})
    commands = {f"kmake -j{w}": [kmake, "-s", f"-j{w}"] for w in widths}
    # ninja at the widest -j in the same rounds: what the machine gave a
    # peer at that moment.
    commands[f"ninja -j{cores()}"] = ["ninja", f"-j{cores()}"]
    results = measure(commands, root, env, runs, remover(root, outputs))
    rows = rows_of("curve", results, len(outputs), "kmake -j1")
    tail = serial_tail(root, env)
    whole = rows[0]["wall"]
    for row in rows:
        # The median per-round ratio -j1 ÷ -jN of the times is the speed-up.
        row["speedup"] = row["ratio"] if row["ratio"] is not None else 1.0
        width = int(row["label"].rsplit("-j", 1)[1])
        # No make can beat the part that runs alone: the last compile
        # (main.c calls every function) and the link, one after another.
        row["bound"] = whole / ((whole - tail) / width + tail)
        row["tail"] = tail
    check_program(root, env)
    return rows


def serial_tail(root, env):
    """Seconds of the project's serial end, timed alone on a quiet moment of
    the run: main.o (the last prerequisite of the program, and the largest
    source) and the link, which must wait for every object."""
    main = ["gcc", "-O2", "-c", "-o", "obj/main.o", "src/main.c"]
    with open(os.path.join(root, "makefile")) as f:
        link = f.readline().split(":", 1)[1].split()
    start = time.perf_counter()
    subprocess.run(main, cwd=root, env=env, check=True)
    subprocess.run(["gcc", "-o", "bin/prog"] + link, cwd=root, env=env, check=True)
    return time.perf_counter() - start


def check_program(root, env):
    """The project really was built: the program runs and prints a sum."""
    out = subprocess.run([os.path.join(root, "bin/prog")], env=env, capture_output=True, text=True, check=True)
    if not out.stdout.strip().isdigit():
        raise RuntimeError(f"bin/prog printed {out.stdout!r}")


GROUPS = {"jobs": run_jobs, "compile": run_compile, "curve": run_curve}


def run_group(group, kmake, work, env, runs, jobs, sources):
    """Runs one group and returns its section, with the machine's load
    average before and after (other work on the machine limits what any
    tool can gain from more jobs)."""
    before = os.getloadavg()[0]
    rows = GROUPS[group](kmake, work, env, runs, jobs, sources)
    return section(group, rows, runs, (before, os.getloadavg()[0]))


# --- the report -------------------------------------------------------------

def section(group, rows, runs, load):
    """The Markdown section of one group."""
    width_note = ""
    if group == "jobs" and jobs_width() < 15:
        width_note = f" The machine has {cores()} cores, fewer than 15: -j{jobs_width()} instead of -j15."
    head = {
        "jobs": f"## jobs: {rows[0]['jobs'] - 1:,} trivial jobs from scratch (`touch $@`)",
        "compile": f"## compile: {rows[0]['jobs'] - 2:,} C sources compiled and linked with gcc at -j(cores)",
        "curve": f"## curve: the same project, kmake at -j 1, 2, 4, 8, {cores()}",
    }[group]
    lines = [head, "",
             f"Last run: {datetime.date.today().isoformat()}, {cores()} cores, {runs} rounds, interleaved. Own CPU: user + system time of the make process "
             "itself, without its commands (median of the rounds); per job: divided by the jobs run "
             f"({rows[0]['jobs']:,}). Load average (1 min) before and after: {load[0]:.1f}, {load[1]:.1f}."
             f"{width_note}", ""]
    if group == "curve":
        lines += ["| tool | time (ms) | speed-up over kmake -j1 | bound | own CPU (ms) | own CPU per job (µs) "
                  "| commands' CPU (ms) |",
                  "|---|---:|---:|---:|---:|---:|---:|"]
        for r in rows:
            lines.append(f"| {r['label']} | {r['wall'] * 1000:.0f} | {r['speedup']:.2f} | {r['bound']:.2f} | "
                         f"{r['own'] * 1000:.0f} | {r['per_job_us']:.1f} | {r['children'] * 1000:.0f} |")
        lines += ["", f"Bound: the speed-up no make can pass at that -j, given the serial end of the project "
                  f"(the last compile, of main.c, and the link: {rows[0]['tail'] * 1000:.0f} ms timed alone) "
                  "and perfect spreading of the rest, with each compile as fast as at -j1. The commands' CPU "
                  "shows how fast the machine ran the compiles in each row (shared caches, memory, the host, "
                  "other work): a row whose compiles ran faster than -j1's can pass the bound."]
    else:
        lines += ["| tool | time (ms) | kmake ÷ tool | own CPU (ms) | own CPU per job (µs) | commands' CPU (ms) |",
                  "|---|---:|---:|---:|---:|---:|"]
        for r in rows:
            ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else ""
            lines.append(f"| {r['label']} | {r['wall'] * 1000:.0f} | {ratio} | {r['own'] * 1000:.0f} | "
                         f"{r['per_job_us']:.1f} | {r['children'] * 1000:.0f} |")
    return "\n".join(lines + [""] + goals(group, rows)) + "\n"


def goals(group, rows):
    """The aims the scenarios are measured against, each with whether this
    run met it."""
    def line(text, met):
        return f"- {text}: {'met' if met else 'not met'}"
    by = {r["label"].split(" -j")[0]: r for r in rows}
    if group == "jobs":
        return [line("kmake at most GNU make's time (ratio ≤ 1.00)", by["GNU make"]["ratio"] <= 1.0),
                line("kmake within 1.2× of ninja", by["ninja"]["ratio"] <= 1.2)]
    if group == "compile":
        return [line("kmake within 1.05× of GNU make", by["GNU make"]["ratio"] <= 1.05),
                line("kmake within 1.05× of ninja", by["ninja"]["ratio"] <= 1.05)]
    top = [r for r in rows if r["label"].startswith("kmake")][-1]
    if cores() < 8:
        return [f"- speed-up at -j{cores()}: {top['speedup']:.2f} (the aim of 0.8 × cores is for 8 cores or more)"]
    peer = by["ninja"]
    return [line(f"speed-up at -j{cores()} at least 0.8 × {cores()} = {0.8 * cores():.1f}",
                 top["speedup"] >= 0.8 * cores()),
            f"- the same run: bound {top['bound']:.2f}, kmake {top['speedup']:.2f} "
            f"({top['speedup'] / top['bound']:.0%} of the bound), ninja {peer['speedup']:.2f} "
            f"({peer['speedup'] / peer['bound']:.0%})"]
