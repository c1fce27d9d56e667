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
import os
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
