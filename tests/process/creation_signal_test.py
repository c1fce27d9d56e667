#!/usr/bin/env python3
"""Endings that come as WILDROLL makes its work file, with strace acting on
the system call that gives the file its name: an exclusive open on a file
system without unnamed files, or the link of the unnamed file that the
layer made first. Only a call whose path is the work file's is traced.

- A signal at the call's return, the moment between the file's creation
  and its guard: strace delivers SIGINT there. The run must end by SIGINT
  and leave no file.
- A create that the system holds (strace delays the call's return by
  several seconds, as a slow or stuck file system may) and a SIGTERM that
  comes meanwhile: the run must end within the bound of an ending and
  leave no file, not wait for the file system.

Exits 77 (skipped) where strace is missing or cannot trace here.

Usage: creation_signal_test.py PROGRAMS_DIRECTORY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WORK_FILE = "WILDROLL.$$$"
NAMES = 300
# The bound of an ending is a second; the margin is for a loaded machine.
ENDING_LIMIT_SECONDS = 2.0
# The hold is far longer than the bound and its margin, so an end that waits
# for the file system cannot pass for one within the bound.
HOLD_SECONDS = 4
HANG_LIMIT_SECONDS = 30


def traced(strace, folder, programs, action):
    """The command that runs WILDROLL with action done to the call that
    names the work file, under either spelling of its path."""
    command = [strace, "-o", os.devnull, "-e", "trace=openat,linkat", "-e", f"inject=openat,linkat:{action}:when=1"]
    command += ["-P", os.path.join(folder, WORK_FILE), "-P", WORK_FILE]
    return command + [os.path.join(programs, "wildroll"), "*.*"]


def cannot_trace(stderr):
    return b"PTRACE" in stderr or b"Operation not permitted" in stderr


def signal_at_the_return(strace, folder, env, programs):
    command = traced(strace, folder, programs, "signal=SIGINT")
    run = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True, check=False,
                         timeout=HANG_LIMIT_SECONDS)
    if cannot_trace(run.stderr):
        return None
    failures = []
    # strace ends as the program it traced did.
    if run.returncode not in (-signal.SIGINT, 128 + signal.SIGINT):
        failures.append(f"status {run.returncode}, not SIGINT; stderr {run.stderr!r}")
    return failures


def threads_of(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def ending_during_a_held_create(strace, folder, env, programs):
    command = traced(strace, folder, programs, f"delay_exit={HOLD_SECONDS * 1000000}")
    run = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    work_file = os.path.join(folder, WORK_FILE)
    try:
        # The name stands from the moment the held call has made it.
        deadline = time.monotonic() + HANG_LIMIT_SECONDS
        while not os.path.lexists(work_file):
            if run.poll() is not None or time.monotonic() > deadline:
                stderr = run.stderr.read()
                return None if cannot_trace(stderr) else [f"no work file was made: {stderr!r}"]
            time.sleep(0.001)
        with open(f"/proc/{run.pid}/task/{run.pid}/children") as children:
            program = int(children.read().split()[0])
        sent = time.monotonic()
        os.kill(program, signal.SIGTERM)
        # strace holds the traced thread for the whole delay, its exit too:
        # the end that shows within the bound is the file's removal and the
        # end of every other thread of the process, the traced one waiting
        # for strace to let it go.
        while (os.path.lexists(work_file) or len(threads_of(program)) > 1) and time.monotonic() - sent < HOLD_SECONDS:
            time.sleep(0.001)
        took = time.monotonic() - sent
        left = os.path.lexists(work_file)
        status = run.wait(HANG_LIMIT_SECONDS)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
        run.stderr.close()
    failures = []
    if left or took >= ENDING_LIMIT_SECONDS:
        failures.append(f"{took:.2f} s after SIGTERM the run had not ended; work file left: {left}")
    if status not in (-signal.SIGTERM, 128 + signal.SIGTERM):
        failures.append(f"status {status}, not SIGTERM")
    return failures


def main():
    programs = os.path.abspath(sys.argv[1])
    strace = shutil.which("strace")
    if strace is None:
        print("skipped: no strace")
        return SKIPPED
    env = dict(os.environ, BATCHLEVEL_HOST_WORK_AREA="64", TZ="UTC")
    cases = [("a signal at the return of the create", signal_at_the_return),
             ("an ending while the create is held", ending_during_a_held_create)]
    failed = False
    for title, case in cases:
        with tempfile.TemporaryDirectory(prefix="batchlevel-creation-") as folder:
            folder = os.path.realpath(folder)
            for number in range(NAMES):
                open(os.path.join(folder, f"F{number:03d}.TXT"), "w").close()
            failures = case(strace, folder, env, programs)
            if failures is None:
                print("skipped: strace cannot trace here")
                return SKIPPED
            if os.path.lexists(os.path.join(folder, WORK_FILE)):
                failures.append("the work file was left")
            if len(os.listdir(folder)) != NAMES:
                failures.append(f"{len(os.listdir(folder))} entries, not {NAMES}")
            for failure in failures:
                print(f"FAIL: {title}: {failure}")
            if not failures:
                print(f"ok: {title}: ended by the signal, no work file left")
            failed = failed or bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
