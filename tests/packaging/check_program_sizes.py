#!/usr/bin/env python3
"""Fails when a program is larger than its limit: 64 KiB for each Windows
.EXE, the size of a DOS program's whole segment, so that a change which
pulls a library's bulk back into the programs is seen at once; the DOS
build gives the limit that the README states for its .COM programs."""

import argparse
import os
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--limit", type=int, default=64 * 1024, help="bytes")
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    failed = 0
    for path in arguments.programs:
        size = os.path.getsize(path)
        verdict = "ok" if size <= arguments.limit else f"FAIL, over {arguments.limit}"
        print(f"{os.path.basename(path)}: {size} bytes, {verdict}")
        failed += size > arguments.limit
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
