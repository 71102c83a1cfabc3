"""Writes <header>.pch.sum beside a precompiled header clang just built: a digest of what it was
built from (command line, and the path and bytes of every file it read), with the source and
build directories left out. ccache hashes this file instead of the header itself, whose bytes
name the directories it was built in, so a clone elsewhere reuses what an earlier one compiled.

Usage: pch-checksum.py <source dir> <build dir> <compiler arguments...>
"""

import hashlib
import os
import sys


def main():
    source, build, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    output = arguments[arguments.index("-o") + 1]
    dependencies = arguments[arguments.index("-MF") + 1]

    def relocated(text):
        return text.replace(build, "<build>").replace(source, "<source>")

    digest = hashlib.sha256()
    for argument in arguments:
        digest.update(relocated(argument).encode() + b"\0")
    with open(dependencies, encoding="utf-8") as file:
        text = file.read().replace("\\\n", " ")
    # The first word names the output; each one after the colon is a file the compiler read.
    for path in text.split(":", 1)[1].split():
        digest.update(relocated(os.path.abspath(path)).encode() + b"\0")
        with open(path, "rb") as file:
            digest.update(hashlib.sha256(file.read()).digest())
    with open(output + ".sum", "w", encoding="utf-8") as file:
        file.write(digest.hexdigest() + "\n")


main()
