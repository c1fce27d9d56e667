#!/usr/bin/env python3
"""What the Windows programs do under wine where a scenario's batch file
cannot show it: a command tail with a character that the console's code
page lacks, a reader of standard output that goes away after the first
line while the work file exists (made readable by its owner only), a
Ctrl-C that comes while the output is gathered in a block, two that come
back to back, one that comes between the Create New of a work file and a
guard that comes late, and a file of the work file's name that another
program holds open with no sharing.

wine runs the handlers of a process's console events one at a time, under
the lock of its handler list: a second event waits for the first one's
handler, which here never returns, so the test of two events shows the run
ending as it should but cannot bring the second handler in early.

wine starts a program with the Unix arguments turned into a Windows command
line, so a tail can hold any character here, which a batch file in the OEM
code page cannot.

Usage: wine_test.py --prefix WINE_PREFIX --event-writer PROGRAM --locker PROGRAM --nowait-reader PROGRAM
                   PROGRAMS_DIRECTORY
"""

import argparse
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import run_wine  # noqa: E402

HANG_LIMIT_SECONDS = 60
# 2,500 lines of 81 bytes: more than the 64 KiB block and the pipe together.
NAMES = 20000
WORK_FILE = "WILDROLL.$$$"

# What Windows ends an interrupted console program with, STATUS_CONTROL_C_EXIT,
# as wine hands its low byte on.
CONTROL_C_EXIT = 0xC000013A & 0xFF
# console_event_writer's lines, and how many of them fill its first block.
LINE_BYTES = 15
BLOCK_LINES = 64 * 1024 // LINE_BYTES
# A Ctrl-C ends the run within a second, whatever the reader of its output
# does. The margin is for a loaded machine, on which wine may be slow to end
# the process and to tell the test of its end; a run that waits for a
# reader for ever is still far outside it.
ENDING_LIMIT_SECONDS = 1.0 + 1.5
PIPE_HOLDS = 4096
# wine's server removes a file marked for deletion only once the process
# that marked it has gone, and tells the process's parent of its end before
# that: a test that looks for the file right after the run's end may still
# see it. It is waited for, this long at most.
GONE_WAIT_SECONDS = 2.0

PROGRAMS = None
PREFIX = None
EVENT_WRITER = None
LOCKER = None
NOWAIT_READER = None


def gone(path):
    """Whether the file is gone, within the time that wine's server takes
    to remove a file whose process has ended (GONE_WAIT_SECONDS)."""
    deadline = time.monotonic() + GONE_WAIT_SECONDS
    while os.path.lexists(path):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def wine(program, *arguments, **options):
    env = dict(run_wine.wine_environment(PREFIX), **options.pop("env", {}))
    return subprocess.Popen(["wine", os.path.join(PROGRAMS, program)] + list(arguments), env=env,
                            **dict({"stdin": subprocess.DEVNULL}, **options))


class Tails(unittest.TestCase):
    def test_a_character_outside_the_code_page_is_one_byte_that_names_nothing(self):
        # SPANIT counts the parameter's characters: the euro sign, which
        # code page 437 lacks, is one, and no file is found under it.
        cases = [("SPANIT.EXE", ["\u20acx"], 2), ("SPANIT.EXE", ["A\U0001f600B"], 3)]
        for program, arguments, status in cases:
            with self.subTest(arguments=arguments):
                run = wine(program, *arguments, stdout=subprocess.DEVNULL)
                self.assertEqual(run.wait(HANG_LIMIT_SECONDS), status)

    def test_a_name_outside_the_code_page_is_found_under_its_alias_only(self):
        folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)
        try:
            open(os.path.join(folder, "\u20acuro.txt"), "w").close()
            for pattern, count in (("*.TXT", b"  1\r\n"), ("\u20acuro.txt", b"  0\r\n")):
                with self.subTest(pattern=pattern):
                    with tempfile.TemporaryFile() as output:
                        run = wine("MATCHSUM.EXE", pattern, stdout=output, cwd=folder)
                        run.wait(HANG_LIMIT_SECONDS)
                        output.seek(0)
                        self.assertEqual(output.read(), count)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class ProgramPath(unittest.TestCase):
    def test_a_program_path_quoted_in_part_leaves_the_tail_as_typed(self):
        # cmd.exe hands the line over as typed; the program's name ends at
        # the first blank outside quotes, every quote toggling, so SPANIT
        # counts "hello" however its folder's blanks are quoted.
        folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)
        try:
            spaced = os.path.join(folder, "dir with space")
            os.mkdir(spaced)
            shutil.copy(os.path.join(PROGRAMS, "SPANIT.EXE"), spaced)
            root = run_wine.windows_path(folder)
            spellings = [
                f'"{root}\\dir with space"\\SPANIT.EXE hello',
                f'{root}\\dir" with "space\\SPANIT.EXE hello',
                f'"{root}\\dir with space\\SPANIT.EXE" hello',
                f'"{root}\\dir with space\\SPANIT".EXE  hello',
            ]
            lines = []
            for spelling in spellings:
                lines += ["@" + spelling, "@ECHO %ERRORLEVEL%"]
            batch = os.path.join(folder, "PATHS.BAT")
            with open(batch, "w", newline="\r\n") as file:
                file.write("\n".join(lines) + "\n")
            env = run_wine.wine_environment(PREFIX)
            shown = subprocess.run(["wine", "cmd", "/c", run_wine.windows_path(batch)], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=HANG_LIMIT_SECONDS)
            self.assertEqual(shown.stdout.split(), [b"5", b"5", b"5", b"6"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class ClosedPipe(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)
        for number in range(NAMES):
            open(os.path.join(self.folder, f"N{number:05d}.DAT"), "w").close()

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_reader_that_goes_after_the_first_line_ends_the_writing_quietly(self):
        # With a small key area the sort works from its file while it lists.
        env = {"BATCHLEVEL_HOST_WORK_AREA": "4096"}
        with tempfile.TemporaryFile() as errors:
            run = wine("WILDROLL.EXE", "*.DAT", stdout=subprocess.PIPE, stderr=errors, cwd=self.folder, env=env)
            first = run.stdout.readline()
            # The run waits in a write of the pipe, its work file made: only
            # its owner may read or write it, which wine shows as the file's
            # mode, the owner's entry giving the owner's and the group's bits.
            mode = os.stat(os.path.join(self.folder, WORK_FILE)).st_mode
            run.stdout.close()
            status = run.wait(HANG_LIMIT_SECONDS)
            errors.seek(0)
            stderr = errors.read()
        self.assertTrue(first.startswith(b"    N00000   N00001"), first)
        self.assertEqual(mode & 0o007, 0, oct(mode))
        self.assertEqual(mode & 0o600, 0o600, oct(mode))
        # The run goes on to its own end and status: the count of names, as
        # the low byte of 20,000.
        self.assertEqual(status, NAMES % 256)
        self.assertEqual(stderr, b"")
        self.assertTrue(gone(os.path.join(self.folder, WORK_FILE)), "the work file was left")


class CtrlC(unittest.TestCase):
    """The run's own thread writes on while the event's thread handles the
    Ctrl-C, as on Windows. Every line whose Write had returned before the
    event must come out, whole and once, in order, and the work file must
    be gone. A reader that never reads keeps the run no longer than a
    second."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def count_before_event(self, run):
        # wine may say something of its own on standard error first.
        for line in run.stderr:
            if line.strip().isdigit():
                return int(line)
        self.fail("no count of lines before the event")

    def wait_for_end(self, run):
        """The run's status, or None (and the run killed) when it is still
        running ENDING_LIMIT_SECONDS after the event; and the time it took."""
        sent = time.monotonic()
        try:
            status = run.wait(ENDING_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            status = None
            run.kill()
            run.wait()
        return status, time.monotonic() - sent

    def check(self, taken, output, status):
        self.assertEqual(status, CONTROL_C_EXIT)
        self.assertEqual(len(output) % LINE_BYTES, 0, output[-LINE_BYTES:])
        lines = len(output) // LINE_BYTES
        expected = b"".join(b"LINE %08u\r\n" % line for line in range(1, lines + 1))
        self.assertEqual(output, expected)
        self.assertGreaterEqual(lines, taken, f"{taken - lines} lines lost")
        self.assertTrue(gone(os.path.join(self.folder, WORK_FILE)), "the work file was left")

    def test_into_a_file_every_line_taken_comes_out(self):
        # A block and a half: one block written, the next one half full.
        with tempfile.TemporaryFile() as output:
            run = wine(EVENT_WRITER, str(BLOCK_LINES * 3 // 2), stdout=output, stderr=subprocess.PIPE, cwd=self.folder)
            taken = self.count_before_event(run)
            status = run.wait(HANG_LIMIT_SECONDS)
            run.stderr.close()
            output.seek(0)
            self.check(taken, output.read(), status)

    def test_into_a_pipe_read_late_every_line_taken_comes_out(self):
        # The pipe is read only once the event has come: the run most likely
        # waits then in a write of a block that the pipe has no room for.
        run = wine(EVENT_WRITER, str(BLOCK_LINES), stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.folder)
        taken = self.count_before_event(run)
        output = run.stdout.read()
        status = run.wait(HANG_LIMIT_SECONDS)
        run.stdout.close()
        run.stderr.close()
        self.check(taken, output, status)

    def test_into_a_pipe_never_read_the_run_ends_within_its_bound(self):
        # A pipe that holds a page, so the write of the first block cannot
        # end: the event comes just before that write or while it waits,
        # and either way the ending has output that nobody takes.
        reader, writer = os.pipe()
        fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, PIPE_HOLDS)
        try:
            run = wine(EVENT_WRITER, str(BLOCK_LINES), stdout=writer, stderr=subprocess.PIPE, cwd=self.folder)
            os.close(writer)
            self.count_before_event(run)
            # The count comes the instant before the event.
            status, took = self.wait_for_end(run)
            run.stderr.close()
        finally:
            # Open, unread, until the run has ended.
            os.close(reader)
        if status is None:
            self.fail(f"still running {ENDING_LIMIT_SECONDS} s after the Ctrl-C")
        self.assertEqual(status, CONTROL_C_EXIT)
        self.assertLess(took, ENDING_LIMIT_SECONDS)
        self.assertTrue(gone(os.path.join(self.folder, WORK_FILE)), "the work file was left")


    def test_two_events_back_to_back_remove_the_work_file_before_either_ends_the_run(self):
        # The second event ends the run at once once the first one's file
        # has gone, so lines may be lost; those that come out are whole and
        # in order.
        with tempfile.TemporaryFile() as output:
            run = wine(EVENT_WRITER, str(BLOCK_LINES // 2), "twice", stdout=output, stderr=subprocess.PIPE,
                       cwd=self.folder)
            self.count_before_event(run)
            status = run.wait(HANG_LIMIT_SECONDS)
            run.stderr.close()
            output.seek(0)
            shown = output.read()
        self.assertEqual(status, CONTROL_C_EXIT)
        lines = len(shown) // LINE_BYTES
        self.assertEqual(shown[: lines * LINE_BYTES], b"".join(b"LINE %08u\r\n" % line for line in range(1, lines + 1)))
        self.assertTrue(gone(os.path.join(self.folder, WORK_FILE)), "the work file was left")

    def test_an_event_before_the_guard_ends_the_run_within_its_bound_and_removes_the_file(self):
        # The guard comes seconds after the Create New, as after a create
        # that the system holds; the event comes in between.
        run = wine(EVENT_WRITER, "0", "unguarded", stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=self.folder)
        self.count_before_event(run)
        status, took = self.wait_for_end(run)
        run.stderr.close()
        if status is None:
            self.fail(f"still running {ENDING_LIMIT_SECONDS} s after the Ctrl-C")
        self.assertEqual(status, CONTROL_C_EXIT)
        self.assertLess(took, ENDING_LIMIT_SECONDS)
        self.assertTrue(gone(os.path.join(self.folder, WORK_FILE)), "the work file was left")


class NowaitPipe(unittest.TestCase):
    """Standard output on a pipe in PIPE_NOWAIT mode, which takes no bytes
    when it is full and says so by a success: the run waits for room as
    for any pipe, and the reader gets every byte in order, whether it
    comes late and then reads as fast as it can, or pauses between pieces
    from the start."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)
        for number in range(NAMES):
            open(os.path.join(cls.folder, f"N{number:05d}.DAT"), "w").close()
        # The whole listing, as it goes into a file.
        with tempfile.TemporaryFile() as output:
            run = wine("WILDROLL.EXE", "*.DAT", stdout=output, cwd=cls.folder)
            assert run.wait(HANG_LIMIT_SECONDS) == NAMES % 256
            output.seek(0)
            cls.listing = output.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_a_full_nowait_pipe_is_waited_for_and_every_byte_arrives_in_order(self):
        program = run_wine.windows_path(os.path.join(PROGRAMS, "WILDROLL.EXE"))
        # A reader that reads at once and without a pause may have a read
        # waiting for every write, which then finds room each time. One
        # that starts a second late, or pauses between reads, leaves the
        # run writes that the pipe cannot take, on any machine. The late
        # reader starts at once should the run end without it.
        cases = [(1000, 0), (0, 1)]
        for start, pause in cases:
            with self.subTest(start_milliseconds=start, pause_milliseconds=pause):
                with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
                    run = wine(NOWAIT_READER, str(start), str(pause), program, "*.DAT", stdout=output,
                               stderr=errors, cwd=self.folder)
                    try:
                        status = run.wait(HANG_LIMIT_SECONDS)
                    except subprocess.TimeoutExpired:
                        run.kill()
                        run.wait()
                        raise
                    output.seek(0)
                    errors.seek(0)
                    shown = output.read()
                    stderr = errors.read()
                self.assertEqual(status, NAMES % 256, stderr)
                self.assertEqual(len(shown), len(self.listing))
                self.assertTrue(shown == self.listing)


class LockedWorkFile(unittest.TestCase):
    """Another program holds a file of the work file's name open with no
    sharing while WILDROLL runs beside it, so the run can neither delete
    nor replace it. DOS with file sharing refuses that Delete (access
    denied or sharing violation) and then the Create New, as the name is
    still taken: a sort that needs its work file stops with status 99 and
    no listing, as for a read-only file of that name, and one that needs
    none lists as ever. The other program's file keeps its bytes either
    way."""

    BYTES = b"another program's data\r\n"
    NAMES = [f"F{number:02d}.TXT" for number in range(1, 13)]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="batchlevel-wine-", dir=PROGRAMS)
        for name in self.NAMES:
            open(os.path.join(self.folder, name), "w").close()

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_while_locked(self, env):
        """WILDROLL's status, output and errors while the locker holds the
        file; the locker says when it holds it and lets go once its input
        closes. Each run gets the file afresh, whatever the last one did."""
        with open(os.path.join(self.folder, WORK_FILE), "wb") as held:
            held.write(self.BYTES)
        locker = wine(LOCKER, WORK_FILE, stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=self.folder)
        try:
            self.assertEqual(locker.stdout.readline(), b"held\n")
            with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
                run = wine("WILDROLL.EXE", "*.*", stdout=output, stderr=errors, cwd=self.folder, env=env)
                try:
                    status = run.wait(HANG_LIMIT_SECONDS)
                except subprocess.TimeoutExpired:
                    run.kill()
                    run.wait()
                    raise
                output.seek(0)
                errors.seek(0)
                return status, output.read(), errors.read()
        finally:
            locker.stdin.close()
            locker.stdout.close()
            self.assertEqual(locker.wait(HANG_LIMIT_SECONDS), 0)

    def test_the_locked_file_stays_and_the_run_ends_as_on_dos(self):
        lines = ["    F01      F02      F03      F04      F05      F06      F07      F08",
                 "    F09      F10      F11      F12      WILDROLL"]
        listing = b"".join(line.ljust(79).encode() + b"\r\n" for line in lines)
        cases = [
            # The keys fit in memory: the locked file is listed, and the
            # final Delete, refused, leaves it.
            ("no work file needed", {}, len(self.NAMES) + 1, listing, b""),
            # The Delete before the Create New is refused, and the Create
            # New then finds the name taken.
            ("the work file needed", {"BATCHLEVEL_HOST_WORK_AREA": "64"}, 99, b"",
             b"WILDROLL: cannot create the sort work file WILDROLL.$$$\r\n"),
        ]
        for name, env, status, output, errors in cases:
            with self.subTest(name):
                self.assertEqual(self.run_while_locked(env), (status, output, errors))
                with open(os.path.join(self.folder, WORK_FILE), "rb") as held:
                    self.assertEqual(held.read(), self.BYTES)


def main():
    global PROGRAMS, PREFIX, EVENT_WRITER, LOCKER, NOWAIT_READER
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--event-writer", required=True)
    parser.add_argument("--locker", required=True)
    parser.add_argument("--nowait-reader", required=True)
    parser.add_argument("programs")
    arguments, rest = parser.parse_known_args()
    PROGRAMS = os.path.abspath(arguments.programs)
    PREFIX = os.path.abspath(arguments.prefix)
    EVENT_WRITER = os.path.abspath(arguments.event_writer)
    LOCKER = os.path.abspath(arguments.locker)
    NOWAIT_READER = os.path.abspath(arguments.nowait_reader)
    if run_wine.make_prefix(PREFIX) != 0:
        return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
