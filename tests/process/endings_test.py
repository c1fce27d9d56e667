#!/usr/bin/env python3
"""How a host run ends when the world around it does: a reader of its
standard output that goes away, is slow, or shares a non-blocking pipe;
the signals that end a process; and a limit on the size of files.

WILDROLL lists enough names, with a key area small enough, that its work
file exists for the whole listing, and the listing is longer than its
64 KiB output block. The test holds the run in the middle of its listing by
not reading a pipe made as small as the kernel allows: once the pipe holds
a page, the run is inside its first write of a block, which cannot end
before the reader reads, so the signal or the reader's going comes while
the work file is open, however fast the machine is.

An ending signal ends the run within a second even when the reader never
reads again: the run offers the reader what it has gathered for a while
and then gives up on it.

Usage: endings_test.py PROGRAMS_DIRECTORY
"""

import contextlib
import fcntl
import itertools
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# A run that has not ended by then has hung; the real work takes well under
# a second.
HANG_LIMIT_SECONDS = 20
NAMES = 12000  # 1,500 lines of 81 bytes: more than a block of 64 KiB
BLOCK = 64 * 1024
LONGEST_LINE = 81
PIPE_HOLDS = 4096  # a page: the kernel makes the pipe hold one or two
WORK_FILE = "WILDROLL.$$$"
ENV = {"BATCHLEVEL_HOST_WORK_AREA": "4096", "TZ": "UTC"}
# The whole run ends within a second of an ending signal, whatever its
# reader does. The margin is for a loaded machine, which may be late to
# run the process when its wait is over and to tell the test of its end;
# a run that waits for a reader for ever is still far outside it.
ENDING_BOUND_SECONDS = 1.0
ENDING_MARGIN_SECONDS = 1.0
ENDING_LIMIT_SECONDS = ENDING_BOUND_SECONDS + ENDING_MARGIN_SECONDS

# The endings that come in pairs in ordinary use: a terminal that closes
# (SIGHUP), a supervisor that sends SIGTERM after a Ctrl-C, systemd's SIGHUP
# after its SIGTERM, a quit key.
PAIRED_ENDINGS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
# The randomized run: so many runs at most, for so long at most.
RANDOM_RUNS = 300
RANDOM_SECONDS = 30

PROGRAMS = None


def pipe_holding_one_page():
    reader, writer = os.pipe()
    fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, PIPE_HOLDS)
    return reader, writer


def bytes_in_pipe(reader):
    count = bytearray(4)
    fcntl.ioctl(reader, termios.FIONREAD, count)
    return int.from_bytes(count, sys.byteorder)


def read_to_end(reader, piece=65536, pause=0.0):
    got = bytearray()
    while True:
        data = os.read(reader, piece)
        if not data:
            return bytes(got)
        got += data
        if pause:
            time.sleep(pause)


def quiet_child(size_limit=None):
    """As a shell starts a program: no core files, and a file-size limit
    when asked."""

    def prepare():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))

    return prepare


class Endings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory(prefix="batchlevel-endings-")
        cls.cwd = cls.directory.name
        for number in range(NAMES):
            open(os.path.join(cls.cwd, f"N{number:05d}.TXT"), "w").close()
        # The whole listing, as a run that nothing disturbs writes it.
        whole = subprocess.run(
            [os.path.join(PROGRAMS, "wildroll"), "*.*"],
            cwd=cls.cwd,
            env=dict(os.environ, **ENV),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            check=False,
        )
        assert whole.returncode == NAMES % 256, whole.returncode
        cls.listing = whole.stdout
        assert len(cls.listing) > BLOCK + LONGEST_LINE

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def tearDown(self):
        self.assertEqual(len(os.listdir(self.cwd)), NAMES)

    def start(self, stdout, env=None, cwd=None, size_limit=None):
        # SIGPIPE and SIGINT at their defaults, as a shell leaves them.
        process = subprocess.Popen(
            [os.path.join(PROGRAMS, "wildroll"), "*.*"],
            cwd=cwd or self.cwd,
            env=dict(os.environ, **(env or ENV)),
            stdin=subprocess.DEVNULL,
            stdout=stdout,
            stderr=subprocess.PIPE,
            preexec_fn=quiet_child(size_limit),
        )
        return process

    def start_held(self, env=None, work_file=True):
        """Starts the listing into a pipe that nobody reads, and returns once
        the run is held in its first write of a block."""
        reader, writer = pipe_holding_one_page()
        process = self.start(writer, env=env)
        os.close(writer)
        deadline = time.monotonic() + HANG_LIMIT_SECONDS
        while bytes_in_pipe(reader) < PIPE_HOLDS:
            if process.poll() is not None or time.monotonic() > deadline:
                os.close(reader)
                self.fail(f"the run was not held: status {process.poll()}")
            time.sleep(0.001)
        # The run is in the middle of its listing, so the work file is there
        # when the keys did not fit in the work area.
        self.assertEqual(os.path.exists(os.path.join(self.cwd, WORK_FILE)), work_file)
        return process, reader

    def finish(self, process):
        try:
            status = process.wait(timeout=HANG_LIMIT_SECONDS)
            stderr = process.stderr.read()
            process.stderr.close()
            return status, stderr
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail(f"no end within {HANG_LIMIT_SECONDS} s")

    def test_a_reader_that_goes_leaves_the_run_to_end_with_its_count(self):
        process, reader = self.start_held()
        os.close(reader)
        status, stderr = self.finish(process)
        self.assertEqual(status, NAMES % 256)
        self.assertEqual(stderr, b"")
        self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))

    def test_an_ending_signal_removes_the_work_file_writes_what_was_gathered_and_ends_by_that_signal(self):
        endings = (
            signal.SIGINT,
            signal.SIGTERM,
            signal.SIGHUP,
            signal.SIGQUIT,
            signal.SIGXCPU,
            signal.SIGALRM,
            signal.SIGUSR1,
            signal.SIGUSR2,
            signal.SIGVTALRM,
            signal.SIGRTMIN,
        )
        for ending in endings:
            with self.subTest(signal=ending.name):
                process, reader = self.start_held()
                process.send_signal(ending)
                # The run writes out the block it was writing to a reader
                # that takes it a page at a time, slowly but well within the
                # time that the run gives a reader.
                shown = read_to_end(reader, piece=PIPE_HOLDS, pause=0.005)
                os.close(reader)
                status, _ = self.finish(process)
                self.assertEqual(status, -ending)
                self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))
                # Every line gathered before the signal, whole, in order.
                self.assertEqual(shown, self.listing[: len(shown)])
                self.assertGreater(len(shown), BLOCK - LONGEST_LINE)
                self.assertTrue(shown.endswith(b"\r\n"))

    def test_an_ending_signal_ends_the_run_within_its_bound_when_the_reader_never_reads(self):
        # With the work file and without it: a run whose keys fit in memory
        # is held in the same write, as its listing is longer than a block.
        cases = [
            (signal.SIGINT, dict(ENV, BATCHLEVEL_HOST_WORK_AREA="64"), True),
            (signal.SIGTERM, dict(ENV, BATCHLEVEL_HOST_WORK_AREA="64"), True),
            (signal.SIGINT, {"TZ": "UTC"}, False),
            (signal.SIGTERM, {"TZ": "UTC"}, False),
        ]
        for ending, env, work_file in cases:
            with self.subTest(signal=ending.name, work_file=work_file):
                process, reader = self.start_held(env, work_file)
                sent = time.monotonic()
                process.send_signal(ending)
                try:
                    status = process.wait(timeout=ENDING_LIMIT_SECONDS)
                except subprocess.TimeoutExpired:
                    status = None
                    process.kill()
                    process.wait()
                took = time.monotonic() - sent
                process.stderr.close()
                # The reader stays open, unread, until the run has ended.
                os.close(reader)
                if status is None:
                    # Killed here, the run may leave its work file; the next
                    # case must not find it.
                    with contextlib.suppress(FileNotFoundError):
                        os.remove(os.path.join(self.cwd, WORK_FILE))
                    self.fail(f"still running {ENDING_LIMIT_SECONDS} s after {ending.name}")
                self.assertEqual(status, -ending)
                self.assertLess(took, ENDING_LIMIT_SECONDS)
                self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))

    def test_a_second_signal_ends_the_run_at_once_by_that_signal(self):
        process, reader = self.start_held()
        first = time.monotonic()
        process.send_signal(signal.SIGTERM)
        # The work file goes first thing in the first signal's ending, which
        # then waits on the reader. The second signal comes right then, long
        # before the first's ending would give up on the reader, so only the
        # second can have ended the run, and the status tells which did.
        deadline = first + HANG_LIMIT_SECONDS
        while os.path.lexists(os.path.join(self.cwd, WORK_FILE)) and time.monotonic() < deadline:
            time.sleep(0.001)
        second = time.monotonic()
        gone = not os.path.lexists(os.path.join(self.cwd, WORK_FILE))
        process.send_signal(signal.SIGINT)
        status, _ = self.finish(process)
        os.close(reader)
        self.assertTrue(gone, "the first signal left the work file")
        self.assertLess(second - first, ENDING_BOUND_SECONDS / 2, "the second signal came too late to tell")
        self.assertEqual(status, -signal.SIGINT)
        self.assertLess(time.monotonic() - second, ENDING_LIMIT_SECONDS)
        self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))

    def send_pair(self, process, first, second, together):
        """Two endings, back to back or pending together: sent while the
        run is stopped, both come in as it goes on."""
        if together:
            process.send_signal(signal.SIGSTOP)
        process.send_signal(first)
        process.send_signal(second)
        if together:
            process.send_signal(signal.SIGCONT)

    def test_two_endings_together_remove_the_work_file_before_either_ends_the_run(self):
        # Every ordered pair, back to back and pending together; the run is
        # held in a write that nobody reads, its work file open.
        for (first, second), together in itertools.product(itertools.permutations(PAIRED_ENDINGS, 2), (False, True)):
            with self.subTest(first=first.name, second=second.name, together=together):
                process, reader = self.start_held()
                sent = time.monotonic()
                self.send_pair(process, first, second, together)
                status, _ = self.finish(process)
                took = time.monotonic() - sent
                shown = read_to_end(reader)
                os.close(reader)
                self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))
                # Whichever the system hands over first, the other ends the run.
                self.assertIn(status, (-first, -second))
                self.assertLess(took, ENDING_LIMIT_SECONDS)
                self.assertEqual(shown, self.listing[: len(shown)])

    def test_endings_at_random_moments_leave_no_work_file_and_no_torn_line(self):
        # One ending, two back to back or two pending together, at a random
        # moment of a run that writes into a file; the seed is shown so that
        # a failure can be run again.
        seed = int(os.environ.get("BATCHLEVEL_ENDINGS_SEED", time.time_ns() % 1000000))
        chance = random.Random(seed)
        whole_run = self.timed_run_seconds()
        runs = endings = left = torn = late = 0
        deadline = time.monotonic() + RANDOM_SECONDS
        failures = []
        while runs < RANDOM_RUNS and time.monotonic() < deadline:
            kind = chance.choice(("one", "back to back", "together"))
            first, second = chance.choice(PAIRED_ENDINGS), chance.choice(PAIRED_ENDINGS)
            with tempfile.TemporaryFile() as output:
                process = self.start(output)
                time.sleep(chance.uniform(0, whole_run))
                sent = time.monotonic()
                with contextlib.suppress(ProcessLookupError):
                    if kind == "one":
                        process.send_signal(first)
                    else:
                        self.send_pair(process, first, second, kind == "together")
                status, _ = self.finish(process)
                took = time.monotonic() - sent
                output.seek(0)
                shown = output.read()
            runs += 1
            endings += 1 if kind == "one" else 2
            case = f"seed {seed}, run {runs}: {kind} {first.name} {second.name}, status {status}"
            if os.path.lexists(os.path.join(self.cwd, WORK_FILE)):
                left += 1
                failures.append(f"{case}: the work file was left")
                os.remove(os.path.join(self.cwd, WORK_FILE))
            # Every line that came out is whole, once and in order: the
            # output is the start of the listing and ends with a line's end.
            if shown != self.listing[: len(shown)] or (shown and not shown.endswith(b"\r\n")):
                torn += 1
                failures.append(f"{case}: {len(shown)} bytes, not whole lines of the listing")
            if status != NAMES % 256:
                if status not in (-first, -second):
                    failures.append(f"{case}: ended by none of the endings sent")
                if took >= ENDING_LIMIT_SECONDS:
                    late += 1
                    failures.append(f"{case}: ended {took:.2f} s after the ending")
        print(f"\nrandom endings (seed {seed}): {runs} runs, {endings} endings, {left} work files left, "
              f"{torn} torn outputs, {late} late ends", file=sys.stderr)
        self.assertEqual(failures, [])

    def timed_run_seconds(self):
        """How long a whole run into a file takes here."""
        started = time.monotonic()
        with tempfile.TemporaryFile() as output:
            self.assertEqual(self.finish(self.start(output))[0], NAMES % 256)
        return time.monotonic() - started

    def test_a_slow_reader_of_a_non_blocking_pipe_gets_every_byte_in_order(self):
        reader, writer = pipe_holding_one_page()
        flags = fcntl.fcntl(writer, fcntl.F_GETFL)
        fcntl.fcntl(writer, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        process = self.start(writer)
        os.close(writer)
        # Small pieces with pauses: the run finds the pipe full again and
        # again, whatever the speed of the machine.
        shown = read_to_end(reader, piece=1024, pause=0.0005)
        os.close(reader)
        status, stderr = self.finish(process)
        self.assertEqual(status, NAMES % 256)
        self.assertEqual(stderr, b"")
        self.assertEqual(len(shown), len(self.listing))
        self.assertTrue(shown == self.listing)

    def test_a_file_size_limit_fails_the_work_file_and_removes_it(self):
        with tempfile.TemporaryDirectory(prefix="batchlevel-size-limit-") as folder:
            for number in range(300):
                open(os.path.join(folder, f"F{number:03d}.TXT"), "w").close()
            env = dict(ENV, BATCHLEVEL_HOST_WORK_AREA="64")
            process = self.start(subprocess.PIPE, env=env, cwd=folder, size_limit=0)
            shown = process.stdout.read()
            process.stdout.close()
            status, stderr = self.finish(process)
            self.assertEqual(status, 99)
            self.assertEqual(shown, b"")
            self.assertIn(WORK_FILE.encode(), stderr)
            self.assertEqual(len(os.listdir(folder)), 300)


if __name__ == "__main__":
    PROGRAMS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
