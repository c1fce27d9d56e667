#!/usr/bin/env python3
"""A Windows program that crashes ends as the system ends a crashed
program, with the exception's code as its status, and shows no dialog.

The helper is built as the programs are (their own entry in place of the C
runtime's start-up code, no unwind tables) and writes through a null
pointer once it has written the error mode that its start set. No filter
of its own takes the access violation, so the system's handling ends the
process with STATUS_ACCESS_VIOLATION, which cmd.exe reads as the exit
status. On Windows, SEM_NOGPFAULTERRORBOX in that error mode keeps the
error reporting dialog away; wine starts its debugger whatever the error
mode says, which here, with no display, writes its report to standard error
and shows no window. The run must end within a bound: a dialog would wait
for a click."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import run_wine  # noqa: E402

STATUS_ACCESS_VIOLATION = 0xC0000005
SEM_FAILCRITICALERRORS = 0x0001
SEM_NOGPFAULTERRORBOX = 0x0002
SEM_NOOPENFILEERRORBOX = 0x8000
# Wine's debugger takes a few seconds to write its report on a loaded
# machine; a dialog waits for ever.
TIME_LIMIT_SECONDS = 60


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("helper")
    arguments = parser.parse_args()
    env = run_wine.wine_environment(os.path.abspath(arguments.prefix))
    helper = "Z:" + os.path.abspath(arguments.helper).replace("/", "\\")
    # cmd.exe gives the whole status, where wine's own exit status keeps its
    # low byte only. Through files: the wine processes that stay running
    # would hold a pipe open after the helper ends.
    with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as error:
        started = time.monotonic()
        subprocess.run(["wine", "cmd", "/c", f"{helper} & echo status %ERRORLEVEL%"], env=env,
                       stdin=subprocess.DEVNULL, stdout=output, stderr=error, timeout=TIME_LIMIT_SECONDS)
        seconds = time.monotonic() - started
        output.seek(0)
        lines = output.read().decode("ascii", "replace").replace("\r", "").split("\n")
    modes = [int(line.split()[2]) for line in lines if line.startswith("error mode ")]
    statuses = [int(line.split()[1]) & 0xFFFFFFFF for line in lines if line.startswith("status ")]
    wanted_mode = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX
    failed = 0
    if modes != [wanted_mode]:
        print(f"FAIL the helper's error mode: {modes}, expected [{wanted_mode}]")
        failed += 1
    if statuses != [STATUS_ACCESS_VIOLATION]:
        print(f"FAIL the crash ended with {[hex(status) for status in statuses]}, expected 0xc0000005")
        failed += 1
    if not failed:
        print(f"ok   the crash ended with status 0xc0000005 in {seconds:.1f} s, error mode {modes[0]:#06x}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
