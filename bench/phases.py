#!/usr/bin/env python3
"""Where WILDROLL's time goes: one run under perf record, its samples summed
by the phase that their innermost function belongs to.

  getdents64       the kernel's reading of the directory
  listing, search  the listing, the search and the name walk of the host
                   layer, and the keys' collection
  key sort         the radix sort or heapsort of each run
  merge            taking keys from the runs' heads
  output           the lines and their writes
  work file        the reads and writes of WILDROLL.$$$ and its deletion
  other            the start of the process, page faults of the key area
                   and anything not named above

The tool's own loops (ToolProcedure) hold both the collection and the
output; their samples go to the output phase, where the name parts are made.
Not a test: it prints a table. Needs perf.

Usage: bench/phases.py [--build build/host] FOLDER [PATTERN]
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

PHASES = [
    ("key sort", ("SortThroughScratch", "SortInPlace", "SiftKeys")),
    ("merge", ("SiftDown", "TakeSmallest", "HeadBefore", "BeforeAsNumbers", "Before", "Refill", "KeySort::Return")),
    ("output", ("ToolProcedure", "DisplayLine", "GatherStandardOutput", "FlushStandardOutput", "PutNamePart")),
    ("getdents64", ("sys_getdents64",)),
    ("listing, search", ("NextMatch", "PlainDosName", "ExtensionMatches", "Listing::Next", "FindNext", "strlen",
                         "KeySort::Release", "MatchesTemplate", "EntryNameOf", "ListedNameOf", "readdir", "syscall")),
    ("work file", ("ksys_write", "ksys_read", "do_unlinkat", "do_sys_openat2", "WriteKeys")),
]


def phase_of(chain):
    """The phase of a sample, from its call chain (innermost first): the
    kernel's reading of the directory wherever it stands in the chain, else
    the first frame that names a phase."""
    if any("sys_getdents64" in frame for frame in chain):
        return "getdents64"
    for frame in chain:
        for phase, names in PHASES:
            if any(name in frame for name in names):
                return phase
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/host")
    parser.add_argument("folder")
    parser.add_argument("pattern", nargs="?", default="*.*")
    arguments = parser.parse_args()
    program = os.path.join(os.path.abspath(arguments.build), "wildroll")
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "perf.data")
        with open(os.devnull, "wb") as sink:
            subprocess.run(["perf", "record", "-q", "-g", "-F", "10000", "-o", data, program, arguments.pattern],
                           cwd=arguments.folder, stdout=sink, stderr=subprocess.DEVNULL)
        script = subprocess.run(["perf", "script", "-i", data, "-F", "ip,sym"], capture_output=True, text=True)
    if script.returncode != 0:
        sys.exit("perf script failed: " + script.stderr.strip())
    totals = collections.Counter()
    chain = []
    for line in script.stdout.splitlines() + [""]:
        if line.strip():
            parts = line.split(None, 1)
            chain.append(parts[1] if len(parts) > 1 else parts[0])
            continue
        if chain:
            totals[phase_of(chain)] += 1
        chain = []
    samples = sum(totals.values())
    for phase in [name for name, _ in PHASES] + ["other"]:
        print("%-15s %6.1f%%" % (phase, 100.0 * totals[phase] / samples if samples else 0.0))
    print("%-15s %7d" % ("samples", samples))


if __name__ == "__main__":
    main()
