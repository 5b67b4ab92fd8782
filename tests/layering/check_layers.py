#!/usr/bin/env python3
"""Checks the include graph between the source folders.

Each folder below src/ is a unit (each folder below src/make/ is one of
its own). A unit may include only from its own layer or a lower one, and
the graph of units must have no cycle. The layers, from the bottom:

    platform
    shared
    make/core
    make/archives, make/exec, make/linux, make/reader, make/update
    make/driver

The other programs (gendep, kcmd, datemark, errmerge) sit above shared and
reach nothing of make's. Units of one layer may include each other as long
as no cycle forms.

Usage: check_layers.py [--source DIR] [--print]
  --print  writes the graph of units (one `from -> to` line per edge).
Exits 1 and names the edges at fault on an upward edge or a cycle.
"""

import argparse
import pathlib
import re
import sys

LAYERS = [
    ["platform"],
    ["shared"],
    ["make/core"],
    ["make/archives", "make/exec", "make/linux", "make/reader", "make/update"],
    ["make/driver"],
]
PROGRAMS = ["gendep", "kcmd", "datemark", "errmerge"]
PROGRAM_LAYER = 2  # above shared, beside make (which they must not reach)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def unit_of(path):
    """The unit of a path relative to src/ ("make/reader/x.h" -> "make/reader")."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    if parts[0] == "make":
        return "make/" + parts[1] if len(parts) > 2 else "make"
    return parts[0] if len(parts) > 1 else None


def layer_of(unit):
    for rank, units in enumerate(LAYERS):
        if unit in units:
            return rank
    if unit in PROGRAMS:
        return PROGRAM_LAYER
    return None


def include_graph(src):
    """Edges between units: {(from, to): [file including, ...]}."""
    edges = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        source_unit = unit_of(file.relative_to(src).as_posix())
        text = file.read_text(encoding="utf-8", errors="replace")
        for included in INCLUDE.findall(text):
            target_unit = unit_of(included)
            if target_unit is None or target_unit == source_unit:
                continue
            if not (src / included).is_file():
                continue  # not one of ours
            edges.setdefault((source_unit, target_unit), []).append(file.relative_to(src).as_posix())
    return edges


def faults_of(edges):
    faults = []
    for (source, target), files in sorted(edges.items()):
        source_layer, target_layer = layer_of(source), layer_of(target)
        where = ", ".join(sorted(set(files)))
        if source_layer is None or target_layer is None:
            faults.append(f"{source} -> {target}: folder not in a layer ({where})")
        elif target in PROGRAMS or (source in PROGRAMS and target.startswith("make")):
            faults.append(f"{source} -> {target}: reaches another program ({where})")
        elif target_layer > source_layer:
            faults.append(f"{source} -> {target}: upward edge ({where})")
    faults.extend(f"cycle: {' -> '.join(cycle)}" for cycle in cycles_of(edges))
    return faults


def cycles_of(edges):
    """One cycle through each strongly connected group of units."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    cycles, state = [], {}

    def visit(unit, path):
        state[unit] = "open"
        path.append(unit)
        for following in sorted(graph[unit]):
            if state.get(following) == "open":
                cycles.append(path[path.index(following):] + [following])
            elif following not in state:
                visit(following, path)
        path.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            visit(unit, [])
    return cycles


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=pathlib.Path(__file__).resolve().parents[2], type=pathlib.Path)
    parser.add_argument("--print", action="store_true")
    args = parser.parse_args()
    edges = include_graph(args.source / "src")
    if args.print:
        for source, target in sorted(edges):
            print(f"{source} -> {target}")
    faults = faults_of(edges)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
