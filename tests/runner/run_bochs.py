#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, on FreeDOS in Bochs.

The machine, its boots and its results are those of freedos_machine.py, as
for QEMU. Bochs emulates the diskette controller and the printer port
closely enough that an empty drive times out as a real one does, and that a
case can change the machine while DOS runs: take a diskette out of a drive
or the printer off line, between two of its runs.

Debian's Bochs has no display that runs without a terminal, and comes with
its debugger. So Bochs runs in a pseudo-terminal of its own, with the
terminal display, and takes its debugger's commands from a file: "c" to go
on. Its debugger then opens a second pseudo-terminal for the guest's screen,
which is read and kept, or Bochs would block. A change is a program that
stops the machine at a magic breakpoint (XCHG BX,BX): the debugger then
reads the next lines of its command file, which restore the diskette
controller's or the printer port's state from a file, and go on. QUIT.COM
asks Bochs to end through its shutdown port.

Emulated time runs by instruction count (clock sync=none), so the BIOS's
time-outs on an empty drive cost instructions, not seconds, and every run
sees the same times.

Bochs runs the cases whose answer could depend on the machine: those that
name a diskette drive, the printer or a change, those of DRVPEEK and
INKREADY, and batch files. The others run on the same FreeDOS disk under
QEMU, and are reported here as skipped with that reason; a file with no
case of that kind runs in full.
"""

import os
import pty
import re
import select
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freedos_machine  # noqa: E402
import scenarios  # noqa: E402

BXSHARE = os.environ.get("BXSHARE", "/usr/share/bochs")

# Writes "Shutdown" to port 8900h: Bochs ends, with status 1.
QUIT_PROGRAM = bytes([0xBA, 0x00, 0x89, 0xBE, 0x0F, 0x01, 0xB9, 0x08, 0x00, 0xAC, 0xEE, 0xE2, 0xFC, 0xCD, 0x20])
QUIT_PROGRAM += b"Shutdown"
QUIT_MESSAGE = b"Shutdown port: shutdown requested"
# XCHG BX,BX, Bochs' magic breakpoint, then INT 20h.
CHANGE_PROGRAM = bytes([0x87, 0xDB, 0xCD, 0x20])

DISKETTE_TYPES = {360: "360k", 720: "720k", 1440: "1_44"}

# The state that each change restores, as Bochs' restore command reads it:
# the file, named after the device, and its lines.
CHANGE_STATES = {
    # No diskette in the drive, and the disk-change line of the digital
    # input register set, as a drive whose door was opened shows it.
    "eject a": ("floppy", "floppy = {\n  drive0 = {\n    media_present = false\n    DIR = 0x80\n  }\n}\n"),
    "eject b": ("floppy", "floppy = {\n  drive1 = {\n    media_present = false\n    DIR = 0x80\n  }\n}\n"),
    # The printer neither selected nor selecting: off line.
    "printer offline": ("parallel", "parallel = {\n  0 = {\n    slct = false\n    slct_in = false\n  }\n}\n"),
}

DRIVE_TAIL = re.compile(r"[AaBb]:")


def hardware_reason(case, system_name="FreeDOS"):
    """Why the case's answer cannot depend on the machine, or None."""
    if case.drive_a or case.drive_b or case.printer is not None or case.changes():
        return None
    for run in case.runs:
        if run.batch or run.program in ("DRVPEEK", "INKREADY") or DRIVE_TAIL.search(run.tail):
            return None
    return f"the machine's drives and printer play no part in it; {system_name} under QEMU runs it"


def diskette_line(letter, drive, size):
    if drive == scenarios.NO_DRIVE or (drive is None and letter == "b"):
        return f"floppy{letter}: type=none"
    if drive in (None, scenarios.EMPTY_DRIVE):
        return f"floppy{letter}: type=1_44, status=ejected"
    kind = DISKETTE_TYPES[size]
    return f'floppy{letter}: type={kind}, {kind}="{drive}", status=inserted'


def write_configuration(group, changes):
    """Writes the Bochs configuration and the debugger's command file of a
    group, with a folder for each change that holds the state it restores."""
    work = group.work
    lines = [
        "megs: 16",
        f"romimage: file={BXSHARE}/BIOS-bochs-latest, options=fastboot",
        f"vgaromimage: file={BXSHARE}/VGABIOS-lgpl-latest",
        "display_library: term",
        "clock: sync=none, time0=local",
        "cpu: ips=4000000",
        # A restore re-registers the PCI interrupt routing and stops Bochs
        # unless PCI is off; the machine answers alike without it.
        "pci: enabled=0",
        "magic_break: enabled=1",
        f"ata0-master: type=disk, mode=flat, path={group.disk}, cylinders={freedos_machine.CYLINDERS},"
        f" heads={freedos_machine.HEADS}, spt={freedos_machine.SECTORS}, translation=none",
        "ata1: enabled=0",
        "boot: disk",
        diskette_line("a", group.drives[0], group.drive_sizes[0]),
        diskette_line("b", group.drives[1], group.drive_sizes[1]),
        "parport1: enabled=0" if group.printer is None else f'parport1: enabled=1, file="{group.printer}"',
        f'com1: enabled=1, mode=file, dev="{group.serial}"',
        "speaker: enabled=0",
        "mouse: enabled=0",
        f"log: {os.path.join(work, 'bochs.log')}",
    ]
    configuration = os.path.join(work, "bochsrc")
    with open(configuration, "w") as handle:
        handle.write("\n".join(lines) + "\n")
    # One restore and one "c" for each stop; a stop with no lines left
    # would end Bochs at once.
    commands = ["c"]
    for index, change in enumerate(changes):
        device, state = CHANGE_STATES[change]
        folder = os.path.join(work, f"change{index}")
        os.makedirs(folder)
        with open(os.path.join(folder, device), "w") as handle:
            handle.write(state)
        commands += [f'restore "{device}" "{folder}"', "c"]
    debugger_commands = os.path.join(work, "debugger.rc")
    with open(debugger_commands, "w") as handle:
        handle.write("\n".join(commands) + "\n")
    return configuration, debugger_commands


def screen_text(stream):
    """The guest's screen as the terminal display drew it: the text of its
    last rows, with the terminal's control sequences taken out."""
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x1b[=>]", b"\n", stream[-8000:])
    rows = [row.rstrip() for row in text.decode("cp437").replace("\r", "\n").split("\n")]
    return "\n".join("    | " + row for row in [row for row in rows if row.strip()][-24:])


def boot(group, changes):
    """Boots the group's disk on Bochs until QUIT.COM ends it; the problems
    seen, as failed results, and the seconds the boot took."""
    configuration, debugger_commands = write_configuration(group, changes)
    return run_machine(configuration, debugger_commands, group.work, group.time_limit, group.system.name)


def run_machine(configuration, debugger_commands, work, time_limit, system_name="FreeDOS"):
    """Runs Bochs in work with this configuration and these debugger
    commands until QUIT.COM ends it; the problems seen, as failed results,
    and the seconds it ran."""
    started = time.monotonic()
    pid, console = pty.fork()
    if pid == 0:
        try:
            os.chdir(work)
            env = dict(os.environ, TERM="vt100", LINES="25", COLUMNS="80")
            os.execvpe("bochs-bin", ["bochs-bin", "-q", "-f", configuration, "-rc", debugger_commands], env)
        finally:
            os._exit(127)
    output, screen = b"", b""
    screen_fd = None
    deadline = started + time_limit
    timed_out = False
    try:
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                timed_out = True
                break
            ready, _, _ = select.select([console] + ([screen_fd] if screen_fd not in (None, -1) else []), [], [],
                                        min(remaining, 5))
            ended = False
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if fd == console:
                    output += data
                    ended = not data
                    found = re.search(rb'connected to screen "([^"]+)"', output)
                    if found and screen_fd is None:
                        try:
                            screen_fd = os.open(found.group(1).decode(), os.O_RDWR | os.O_NOCTTY)
                        except OSError:
                            # Bochs has ended already, and its screen with it.
                            screen_fd = -1
                elif data:
                    screen += data
                else:
                    os.close(screen_fd)
                    screen_fd = -1
            if ended:
                break
    finally:
        if timed_out:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
        os.close(console)
        if screen_fd not in (None, -1):
            os.close(screen_fd)
    seconds = time.monotonic() - started
    if timed_out:
        return [(False, f"FAIL {system_name} did not end within {time_limit} s; the screen showed:\n"
                        f"{screen_text(screen)}")], seconds
    if QUIT_MESSAGE not in output:
        tail = output[-600:].decode(errors="replace")
        return [(False, f"FAIL Bochs ended with status {os.waitstatus_to_exitcode(status)} before QUIT.COM:\n{tail}\n"
                        f"  the screen showed:\n{screen_text(screen)}")], seconds
    return [], seconds


def group_runner(system, platform):
    """The run_group of freedos_machine.run_scenarios that boots the system
    on Bochs and reports its cases as the platform's."""

    def run_group(key, numbered_cases, fixtures, programs, base_disk, work):
        group = freedos_machine.Group(key, numbered_cases, fixtures, programs, base_disk, work, QUIT_PROGRAM,
                                      change_lines=lambda change: ["C:\\CHANGE.COM"],
                                      more_files={"CHANGE.COM": CHANGE_PROGRAM}, system=system)
        changes = [change for _, case in numbered_cases for change in case.changes()]
        results, seconds = boot(group, changes)
        return results + group.results(platform), seconds

    return run_group


def every_case_option(parser):
    parser.add_argument("--every-case", action="store_true",
                        help="run the cases in which the machine plays no part as well")


def main():
    arguments = scenarios.main_arguments(__doc__, every_case_option)
    return freedos_machine.run_scenarios(arguments, "bochs", "Bochs", "batchlevel-bochs-",
                                         group_runner(freedos_machine.FREEDOS, "bochs"),
                                         chosen=None if arguments.every_case else hardware_reason)


if __name__ == "__main__":
    sys.exit(main())
