#!/usr/bin/env python3
"""Endings from outside while WILDROLL lists through its work file, on
FreeDOS in QEMU.

WILDROLL lists more names than its key area holds, so its sort has made the
work file WILDROLL.$$$ by the time the first line goes out. Then the run is
ended from outside, in one of two ways:

- ctrl-c: the listing goes to the screen; as soon as it shows there, Ctrl-C
  is typed. DOS ends the program, FreeCOM asks whether to end the batch file
  as well and is told No.
- abort: the listing goes to a file on the diskette in A:; as soon as its
  first lines reach the diskette, the diskette is taken out. DOS meets a
  critical error at the next write and asks Abort, Ignore, Retry, Fail; the
  answer is Abort, and Fail to the prompts that the closing of the output
  file brings afterwards. Should FreeCOM give up the batch file, a second
  one, typed at its prompt, goes on.

Either way the batch file then records whether the work file is still there.
It must be gone.
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import freedos_machine  # noqa: E402
import run_freedos  # noqa: E402
import scenarios  # noqa: E402

NAMES = 7000
TIME_LIMIT_SECONDS = 240


class Monitor:
    """QEMU's monitor: one command at a time, each answered by a prompt."""

    def __init__(self, path):
        deadline = time.monotonic() + 10
        while True:
            try:
                self.connection = socket.socket(socket.AF_UNIX)
                self.connection.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.connection.settimeout(10)
        self.wait_for_prompt()

    def wait_for_prompt(self):
        answer = b""
        while not answer.endswith(b"(qemu) "):
            data = self.connection.recv(4096)
            if not data:
                raise ConnectionResetError("QEMU closed its monitor")
            answer += data

    def command(self, text):
        self.connection.sendall(text.encode() + b"\n")
        self.wait_for_prompt()

    def screen(self, dump):
        self.command(f'pmemsave 0xb8000 4000 "{dump}"')
        with open(dump, "rb") as handle:
            cells = handle.read()[0::2]
        return cells.decode("cp437")


def main():
    ending, programs = sys.argv[1], os.path.abspath(sys.argv[2])
    freedos = freedos_machine.freedos_directory()
    reason, status = freedos_machine.FREEDOS.unavailable(freedos)
    if reason:
        print(reason if status == 1 else f"skipped: {reason}")
        return status
    work = tempfile.mkdtemp(prefix="batchlevel-ending-")
    try:
        return run(ending, programs, freedos, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# What the batch files run after WILDROLL: a redirection on an IF line makes
# its file even when the test fails, so each ECHO stands on a line of its own.
CHECK_LINES = [
    "CD \\",
    # After a program that ended at an Abort, FreeCOM leaves the output of
    # the first redirected ECHO empty; this one takes that.
    "ECHO first>\\FIRST.TXT",
    "IF EXIST \\LIST\\WILDROLL.$$$ GOTO LEFT",
    "ECHO gone>\\RESULT.TXT",
    "GOTO END",
    ":LEFT",
    "ECHO left>\\RESULT.TXT",
    ":END",
    "C:\\QUIT.COM",
]
# The keys that type C:\CHECK and Enter at FreeCOM's prompt.
CHECK_KEYS = ["c", "shift-semicolon", "backslash", "c", "h", "e", "c", "k", "ret"]


def write_batch(path, lines):
    with open(path, "wb") as handle:
        handle.write(("\r\n".join(lines) + "\r\n").encode())


def run(ending, programs, freedos, work):
    base_disk = os.path.join(work, "base.img")
    freedos_machine.make_empty_disk(base_disk, freedos)
    root = os.path.join(work, "c")
    os.makedirs(os.path.join(root, "BIN"))
    shutil.copy(os.path.join(programs, "WILDROLL.COM"), os.path.join(root, "BIN"))
    names = scenarios.Fixture("names", None, [scenarios.Entry("file", f"N{n:04d}.DAT") for n in range(NAMES)])
    scenarios.build_directory(names, os.path.join(root, "LIST"))
    freedos_machine.write_start_files(root, run_freedos.QUIT_PROGRAM)
    listing = "C:\\BIN\\WILDROLL *.DAT" + (">A:\\OUT.TXT" if ending == "abort" else "")
    write_batch(os.path.join(root, "AUTOEXEC.BAT"), ["@ECHO OFF", "CD \\LIST", listing] + CHECK_LINES)
    write_batch(os.path.join(root, "CHECK.BAT"), ["@ECHO OFF"] + CHECK_LINES)
    disk = os.path.join(work, "c.img")
    freedos_machine.make_disk(disk, base_disk, root)
    diskette = None
    if ending == "abort":
        diskette = os.path.join(work, "a.img")
        scenarios.build_image(scenarios.Fixture("empty", 1440, []), diskette, os.path.join(work, "staging"))

    monitor_path = os.path.join(work, "monitor.sock")
    process = subprocess.Popen(run_freedos.qemu_arguments(disk, (diskette, None), None, monitor_path),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    dump = os.path.join(work, "screen.bin")
    steps = []
    try:
        monitor = Monitor(monitor_path)
        deadline = time.monotonic() + TIME_LIMIT_SECONDS
        stage = "listing"
        typed = False
        screen = ""
        while process.poll() is None and time.monotonic() < deadline:
            try:
                screen = monitor.screen(dump)
                rows = freedos_machine.screen_rows(screen).split("\n")
                if stage == "listing" and ending == "ctrl-c" and re.search(r"N\d{4} ", screen):
                    monitor.command("sendkey ctrl-c")
                    steps.append("Ctrl-C typed while the listing showed")
                    stage = "ended"
                elif stage == "listing" and ending == "abort":
                    with open(diskette, "rb") as handle:
                        if b"N0000    N0001" in handle.read():
                            monitor.command("eject -f floppy0")
                            steps.append("the diskette taken out once the listing reached it")
                            stage = "ended"
                elif stage == "ended" and "Terminate batch" in screen:
                    monitor.command("sendkey n")
                    monitor.command("sendkey ret")
                    steps.append("FreeCOM asked to end the batch file and was told No")
                    stage = "answered"
                elif stage != "listing" and rows[-1].rstrip().endswith("(F)ail?"):
                    # The first prompt is WILDROLL's; later ones come from
                    # the closing of its output file and from FreeCOM, and
                    # Fail lets FreeCOM go on with the batch file.
                    first = "answered Abort" not in steps
                    monitor.command("sendkey " + ("a" if first else "f"))
                    if first:
                        steps.append("answered Abort")
                    stage = "answered"
                elif (stage == "answered" and ending == "abort" and not typed
                      and re.fullmatch(r"\s*\| C:\\.*>", rows[-1])):
                    # FreeCOM gave up the batch file: a second one does the
                    # check.
                    for key in CHECK_KEYS:
                        monitor.command("sendkey " + key)
                    steps.append("C:\\CHECK typed at FreeCOM's prompt")
                    typed = True
            except ConnectionError:
                # QUIT.COM can end QEMU between the look at the process and
                # a command to its monitor. The loop is over; QEMU's status
                # below says whether it ended that way.
                break
            # While the listing runs, the screen is looked at often, so that
            # a slow turn of this process cannot miss it.
            time.sleep(0.1 if stage == "listing" else 0.3)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        if process.poll() is None:
            process.kill()
            print(f"FAIL FreeDOS did not end within {TIME_LIMIT_SECONDS} s after: {'; '.join(steps) or 'nothing'}")
            print(freedos_machine.screen_rows(screen))
            return 1
    finally:
        if process.poll() is None:
            process.kill()
        process.communicate()
    for step in steps:
        print(step)
    if process.returncode != run_freedos.QUIT_STATUS:
        print(f"FAIL QEMU ended with status {process.returncode}, not by QUIT.COM, after:"
              f" {'; '.join(steps) or 'nothing'}")
        return 1
    wanted = "FreeCOM asked" if ending == "ctrl-c" else "answered Abort"
    if wanted not in " ".join(steps):
        print(f"FAIL the run was not ended by {ending}; the screen showed:")
        print(freedos_machine.screen_rows(screen))
        return 1
    result = os.path.join(work, "RESULT.TXT")
    scenarios.run_tool(["mcopy", "-n", "-i", freedos_machine.on_disk(disk), "::/RESULT.TXT", result],
                       env=freedos_machine.MTOOLS_ENV)
    with open(result) as handle:
        outcome = handle.read().strip()
    if outcome != "gone":
        print(f"FAIL WILDROLL.$$$ is still there after {ending} ({outcome})")
        return 1
    print(f"ok   WILDROLL.$$$ is gone after {ending}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
