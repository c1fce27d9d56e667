#!/usr/bin/env python3
"""Runs the host programs on damaged diskette images in drive A: each must
end at once with its result, and WILDROLL must leave no work file.

    damaged_volumes.py --programs BUILD_DIR [--memory-limit MIB]

With --memory-limit, no run may take more memory than that at its peak;
sanitized builds leave it out, since their shadow memory counts too.
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import images  # noqa: E402

# Far above what any of these runs takes; only a hang reaches it.
HANG_LIMIT = 20

# image, program, tail, exit status, the first output line or None.
# A chain that meets itself ends its directory at the first repeat, so the
# self-linked SUB shows the 30 files of its first cluster and F39 is not
# there; BIG.BIN, whose chain meets itself, still has its entry, with
# SMALL.TXT's stamp and another size. A volume whose boot sector is no FAT
# one, or whose FAT and root lie past the end of the image, has nothing to
# find; a root that runs past the end shows the entries before the end.
# DRVPEEK reads sector 1 of each and finds the 360 KB format only where the
# boot sector still gives it.
CASES = [
    ("self-linked-subdirectory", "matchsum", "A:\\SUB\\*.*", 30, " 30"),
    ("self-linked-subdirectory", "wildroll", "A:\\SUB\\*.*", 30, "    F00      F01      F02      F03      F04      F05      F06      F07"),
    ("self-linked-subdirectory", "dateduel", "A:\\SUB\\F00.DAT A:\\SUB\\F39.DAT", 8, None),
    ("self-linked-subdirectory", "dateduel", "A:\\SUB\\SUB\\F00.DAT A:\\README.TXT", 7, None),
    ("self-linked-subdirectory", "drvpeek", "", 1, None),
    ("self-linked-file", "matchsum", "A:\\*.*", 2, "  2"),
    ("self-linked-file", "wildroll", "A:\\*.*", 2, "    BIG      SMALL"),
    ("self-linked-file", "dateduel", "A:\\BIG.BIN A:\\SMALL.TXT", 6, None),
    ("self-linked-file", "drvpeek", "", 1, None),
    ("fat-larger-than-image", "matchsum", "A:\\*.*", 0, "  0"),
    ("fat-larger-than-image", "wildroll", "A:\\*.*", 0, None),
    ("fat-larger-than-image", "dateduel", "A:\\BIG.BIN A:\\SMALL.TXT", 7, None),
    ("fat-larger-than-image", "drvpeek", "", 2, None),
    ("zero-sectors-per-cluster", "matchsum", "A:\\*.*", 0, "  0"),
    ("zero-sectors-per-cluster", "wildroll", "A:\\*.*", 0, None),
    ("zero-sectors-per-cluster", "dateduel", "A:\\BIG.BIN A:\\SMALL.TXT", 7, None),
    ("zero-sectors-per-cluster", "drvpeek", "", 2, None),
    ("root-past-image", "matchsum", "A:\\*.*", 2, "  2"),
    ("root-past-image", "matchsum", "A:\\NONE.*", 0, "  0"),
    ("root-past-image", "wildroll", "A:\\*.*", 2, "    BIG      SMALL"),
    ("root-past-image", "dateduel", "A:\\BIG.BIN A:\\NONE.TXT", 8, None),
    ("root-past-image", "drvpeek", "", 3, None),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True)
    parser.add_argument("--memory-limit", type=int)
    arguments = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        made = images.make_all(scratch, small=True)
        for image, program, tail, status, first_line in CASES:
            here = tempfile.mkdtemp(dir=scratch)
            title = "%s: %s %s" % (image, program.upper(), tail)
            # A key area of a few names makes WILDROLL sort through its work
            # file, so that the file exists while the volume is read.
            environment = dict(os.environ, BATCHLEVEL_DRIVE_A=made[image], BATCHLEVEL_HOST_WORK_AREA="64")
            # One argument for each name, as a shell hands them over: an
            # argument is one name to the host programs.
            command = [os.path.join(arguments.programs, program)] + tail.split()
            try:
                run = subprocess.run(command, cwd=here, env=environment, capture_output=True, timeout=HANG_LIMIT)
            except subprocess.TimeoutExpired:
                print("FAIL %s: still running after %d s" % (title, HANG_LIMIT))
                failures += 1
                continue
            problems = []
            if run.returncode != status:
                problems.append("exit %d, not %d" % (run.returncode, status))
            lines = run.stdout.split(b"\r\n")
            if first_line is not None and lines[0].rstrip(b" ") != first_line.encode():
                problems.append("first line %r" % lines[0])
            if run.stderr:
                problems.append("standard error %r" % run.stderr)
            # The peak of every child reaped so far: mkfs.fat and mtools stay
            # far below it, so a program that passes the limit shows here.
            peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
            if arguments.memory_limit and peak_mib > arguments.memory_limit:
                problems.append("peak memory %.1f MiB" % peak_mib)
            left = os.listdir(here)
            if left:
                problems.append("left behind: %s" % ", ".join(left))
            if problems:
                print("FAIL %s: %s" % (title, "; ".join(problems)))
                failures += 1
            else:
                print("ok   %s" % title)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
