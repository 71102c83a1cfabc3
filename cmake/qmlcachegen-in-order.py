#!/usr/bin/env python3
"""Runs the QML compiler (the first argument) with the rest of the arguments, then sorts each run of
register declarations in the C++ it wrote (-o). The compiler declares a function's registers in
the order of their addresses, which differ from one build folder to the next; sorted, the same QML
gives the same C++ in every build, and a second build finds the first one's objects in the
compiler cache. Declarations without initializers of distinct locals mean the same in any order."""

import re
import subprocess
import sys

DECLARATION = re.compile(r"(?!return )[A-Za-z_][\w:<>]* \*?r\d+_\d+;\n")


def in_order(text):
    out, run = [], []
    for line in text.splitlines(keepends=True):
        if DECLARATION.fullmatch(line):
            run.append(line)
            continue
        out.extend(sorted(run))
        run = []
        out.append(line)
    out.extend(sorted(run))
    return "".join(out)


def main():
    status = subprocess.call(sys.argv[1:])
    arguments = sys.argv[2:]
    if status != 0 or "-o" not in arguments[:-1]:
        return status
    output = arguments[arguments.index("-o") + 1]
    if output.endswith(".cpp"):
        # Whatever bytes the C++ holds come back unchanged.
        with open(output, encoding="utf-8", errors="surrogateescape", newline="") as file:
            text = file.read()
        ordered = in_order(text)
        if ordered != text:
            with open(output, "w", encoding="utf-8", errors="surrogateescape", newline="") as file:
                file.write(ordered)
    return 0


if __name__ == "__main__":
    sys.exit(main())
