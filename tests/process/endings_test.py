#!/usr/bin/env python3
"""How a host run ends when the world around it does: a reader of its
standard output that goes away, and the signals that end a process.

WILDROLL lists enough names, with a key area small enough, that its work
file exists for the whole listing and the listing is longer than a pipe
and the program's output buffer hold. The test reads the first line only,
so the program is still writing when the reader goes or the signal comes.

Usage: endings_test.py PROGRAMS_DIRECTORY
"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

# A run that has not ended by then has hung; the real work takes well under
# a second.
HANG_LIMIT_SECONDS = 20
# 2,000 lines of 81 bytes: more than a pipe and the program's output buffer
# hold together. With less, the program can hand the pipe all it has left
# of the listing but the last buffer, finish its merge and remove its work
# file before the reader has got the first line.
NAMES = 16000
WORK_FILE = "WILDROLL.$$$"

PROGRAMS = None


class Endings(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="batchlevel-endings-")
        self.cwd = self.directory.name
        for number in range(NAMES):
            open(os.path.join(self.cwd, f"N{number:05d}.TXT"), "w").close()

    def tearDown(self):
        self.directory.cleanup()

    def start_listing(self):
        env = dict(os.environ, BATCHLEVEL_HOST_WORK_AREA="4096", TZ="UTC")
        # As a shell starts it: SIGPIPE and SIGINT at their defaults.
        process = subprocess.Popen(
            [os.path.join(PROGRAMS, "wildroll"), "*.*"],
            cwd=self.cwd,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        first = process.stdout.readline()
        self.assertEqual(first[:12], b"    N00000  ")
        return process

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
        process = self.start_listing()
        process.stdout.close()
        status, stderr = self.finish(process)
        self.assertEqual(status, NAMES % 256)
        self.assertEqual(stderr, b"")
        self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))

    def test_an_ending_signal_removes_the_work_file_and_ends_the_run_by_that_signal(self):
        for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=ending.name):
                process = self.start_listing()
                # The listing is not through, so the work file is there.
                self.assertTrue(os.path.exists(os.path.join(self.cwd, WORK_FILE)))
                process.send_signal(ending)
                status, _ = self.finish(process)
                process.stdout.close()
                self.assertEqual(status, -ending)
                self.assertFalse(os.path.lexists(os.path.join(self.cwd, WORK_FILE)))
                self.assertEqual(len(os.listdir(self.cwd)), NAMES)


if __name__ == "__main__":
    PROGRAMS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
