#!/usr/bin/env python3
"""Fails when two headers in different source folders define a class or
struct of the same name in the same namespace.

The unit tests link every library into one program, so two such types break
the one-definition rule: the linker keeps one copy of their inline members
and the other folder's code runs with the wrong layout, which shows only as
memory errors under the sanitizer.
"""
import argparse
import collections
import pathlib
import re
import sys

NAMESPACE = re.compile(r"^namespace\s+([\w:]+)\s*\{")
NAMESPACE_END = re.compile(r"^\}\s*//\s*namespace")
TYPE = re.compile(r"^(?:struct|class)\s+(\w+)\b[^;]*$")


def types_of(header):
    """(namespace, name) of each type defined at namespace scope."""
    namespace = ""
    for line in header.read_text(errors="replace").splitlines():
        if m := NAMESPACE.match(line):
            namespace = m.group(1)
        elif NAMESPACE_END.match(line):
            namespace = ""
        elif namespace and (m := TYPE.match(line)):
            yield namespace, m.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=pathlib.Path)
    args = parser.parse_args()
    places = collections.defaultdict(set)
    roots = [args.source / "src", args.source / "tests" / "support"]
    for root in roots:
        for header in sorted(root.rglob("*.h")):
            for key in types_of(header):
                places[key].add(header.relative_to(args.source))
    clashes = {key: files for key, files in places.items() if len({f.parent for f in files}) > 1}
    for (namespace, name), files in sorted(clashes.items()):
        print(f"{namespace}::{name} is defined in " + ", ".join(str(f) for f in sorted(files)))
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
