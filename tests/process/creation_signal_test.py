#!/usr/bin/env python3
"""A signal that comes as WILDROLL creates its work file: strace delivers
SIGINT at the return of the exclusive create, the moment between the file's
creation and its guard. The run must end by SIGINT and leave no file.
Exits 77 (skipped) where strace is missing or cannot trace here.

Usage: creation_signal_test.py PROGRAMS_DIRECTORY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77
WORK_FILE = "WILDROLL.$$$"
NAMES = 300


def main():
    programs = os.path.abspath(sys.argv[1])
    strace = shutil.which("strace")
    if strace is None:
        print("skipped: no strace")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="batchlevel-creation-") as folder:
        folder = os.path.realpath(folder)
        for number in range(NAMES):
            open(os.path.join(folder, f"F{number:03d}.TXT"), "w").close()
        env = dict(os.environ, BATCHLEVEL_HOST_WORK_AREA="64", TZ="UTC")
        # Only an open of the work file is traced, under either spelling of
        # its path; the first one is the creation.
        command = [strace, "-o", os.devnull, "-e", "trace=openat", "-e", "inject=openat:signal=SIGINT:when=1"]
        command += ["-P", os.path.join(folder, WORK_FILE), "-P", WORK_FILE]
        command += [os.path.join(programs, "wildroll"), "*.*"]
        run = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True, check=False)
        if b"PTRACE" in run.stderr or b"Operation not permitted" in run.stderr:
            print("skipped: strace cannot trace here:", run.stderr.decode(errors="replace"))
            return SKIPPED
        # strace ends as the program it traced did.
        failures = []
        if run.returncode not in (-signal.SIGINT, 128 + signal.SIGINT):
            failures.append(f"status {run.returncode}, not SIGINT; stderr {run.stderr!r}")
        if os.path.lexists(os.path.join(folder, WORK_FILE)):
            failures.append("the work file was left")
        if len(os.listdir(folder)) != NAMES:
            failures.append(f"{len(os.listdir(folder))} entries, not {NAMES}")
        for failure in failures:
            print("FAIL:", failure)
        if not failures:
            print("ok: ended by SIGINT, no work file left")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
