#!/usr/bin/env python3
"""Writes the large makefiles of limits.case to standard output.

    gen.py nested N      a reference nested N deep
    gen.py chain N       N macros, each naming the next
    gen.py long N        one definition N characters long
    gen.py continued N   a definition continued over N lines
    gen.py orphan N      the same, then a shell line without a target
    gen.py closures N    a pattern of N closures against long words
    gen.py headers N     files h0.h to hN.h, each including the next
"""
import sys

kind, n = sys.argv[1], int(sys.argv[2])
out = sys.stdout
if kind == "nested":
    out.write("X = " + "$(" * n + "A" + ")" * n + "\nall:\n\t@echo $(X)\n")
elif kind == "chain":
    for i in range(n):
        out.write(f"A{i} = $(A{i + 1})\n")
    out.write(f"A{n} = end\nall:\n\t@echo $(A0)\n")
elif kind == "long":
    # The length is checked by a condition, the expansion by a modifier.
    out.write("X = " + "a" * n + f"\n!if length(X) != {n}\n!error the line was cut\n!endif\n")
    out.write("all:\n\t@echo $(X:S/^a*$$/done/)\n")
elif kind in ("continued", "orphan"):
    out.write("X = " + "a \\\n" * n + "b\nall:\n\t@echo $(X) | wc -w\n")
    if kind == "orphan":
        out.write("Y = 1\n\techo orphan\n")
elif kind == "closures":
    words = ["a" * 5000, "aab", "b" * 3000, "xaaab", "a" * 20000 + "c"]
    out.write("W = " + " ".join(words) + "\n")
    # Comparing a back reference costs its length at each try: shorter words.
    out.write("V = " + " ".join(w[:2000] for w in words) + "\n")
    out.write("all:\n\t@echo [$(W:M^" + "a*" * n + "b$$)]\n")
    # With a back reference the groups it reads are part of what is known.
    out.write("\t@echo [${V:M^" + "a*" * (n // 2) + "\\(a*\\)\\1b$$}]\n")
elif kind == "headers":
    for i in range(n):
        with open(f"h{i}.h", "w") as f:
            f.write(f'#include "h{i + 1}.h"\n')
    open(f"h{n}.h", "w").close()
else:
    sys.exit(f"gen.py: unknown kind {kind}")
