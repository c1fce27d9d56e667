#!/usr/bin/env python3
"""Fails when a program is larger than its limit: 64 KiB for each Windows
.EXE, the size of a DOS program's whole segment, unless --limit-of gives a
program a limit of its own, so that a change which pulls a library's bulk
or the C runtime's start-up back into the programs is seen at once; the DOS
build gives the limit that the README states for its .COM programs."""

import argparse
import os
import sys


def named_limit(text):
    name, _, size = text.partition("=")
    if not name or not size.isdigit():
        raise argparse.ArgumentTypeError(f"{text!r} is not NAME=BYTES")
    return name, int(size)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--limit", type=int, default=64 * 1024, help="bytes")
    parser.add_argument("--limit-of", type=named_limit, action="append", default=[], metavar="NAME=BYTES",
                        help="the limit of the program of that file name")
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    limits = dict(arguments.limit_of)
    names = {os.path.basename(path) for path in arguments.programs}
    for name in limits:
        if name not in names:
            print(f"FAIL {name} has a limit but is not among the programs")
            return 1
    failed = 0
    for path in arguments.programs:
        name = os.path.basename(path)
        limit = limits.get(name, arguments.limit)
        size = os.path.getsize(path)
        verdict = "ok" if size <= limit else "FAIL"
        print(f"{verdict} {name}: {size} bytes, limit {limit}")
        failed += size > limit
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
