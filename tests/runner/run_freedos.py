#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, on FreeDOS in QEMU.

The machine, its boots and its results are those of freedos_machine.py; this
runner boots them in QEMU, whose serial port AUX and printer port write to
host files, and reads the screen through QEMU's monitor when a boot does
not end.
"""

import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freedos_machine  # noqa: E402
import scenarios  # noqa: E402

# Writes 0 to QEMU's debug-exit port: the emulator ends, with status 1.
QUIT_PROGRAM = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xCD, 0x20])
QUIT_STATUS = 1


def qemu_arguments(disk, drives, printer, monitor, serial=None):
    """drives holds, for A and B, an image file, scenarios.EMPTY_DRIVE,
    scenarios.NO_DRIVE or None (an empty drive A, no drive B)."""
    arguments = ["qemu-system-i386", "-m", "16", "-display", "none", "-no-reboot", "-nic", "none",
                 "-serial", "none" if serial is None else f"file:{serial}",
                 "-monitor", f"unix:{monitor},server,nowait",
                 "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                 "-drive", f"if=ide,index=0,format=raw,file={disk}", "-boot", "c"]
    for index, drive in enumerate(drives):
        if drive not in (None, scenarios.EMPTY_DRIVE, scenarios.NO_DRIVE):
            arguments += ["-drive", f"if=floppy,index={index},format=raw,file={drive}"]
        elif drive == scenarios.EMPTY_DRIVE or (drive is None and index == 0):
            arguments += ["-drive", f"if=floppy,index={index}"]
        else:
            # One diskette drive, as DOSBox and most test machines report,
            # unless the case says otherwise.
            arguments += ["-global", f"isa-fdc.fdtype{'AB'[index]}=none"]
    arguments += ["-parallel", "none" if printer is None else f"file:{printer}"]
    return arguments


def screen_text(monitor, work):
    """What the text screen shows, read through QEMU's monitor."""
    dump = os.path.join(work, "screen.bin")
    try:
        with socket.socket(socket.AF_UNIX) as connection:
            connection.settimeout(10)
            connection.connect(monitor)
            # A file name that starts with a slash needs quotes: the size before
            # it would be read as a division.
            connection.sendall(f"pmemsave 0xb8000 4000 \"{dump}\"\n".encode())
            # The monitor has done the command when it shows its prompt again.
            answer = b""
            while answer.count(b"(qemu)") < 2:
                answer += connection.recv(4096)
        with open(dump, "rb") as handle:
            cells = handle.read()[0::2]
    except OSError as error:
        return f"(no screen: {error})"
    return freedos_machine.screen_rows(cells.decode("cp437"))


# QEMU's status when the guest resets the machine, which -no-reboot turns
# into the emulator's end.
RESET_STATUS = 0


def boot(group):
    """Boots the group's disk until QUIT.COM ends QEMU; the problems seen, as
    failed results, the seconds the boot took, and whether the guest reset
    the machine instead."""
    monitor = os.path.join(group.work, "monitor.sock")
    started = time.monotonic()
    problems = []
    reset = False
    arguments = qemu_arguments(group.disk, group.drives, group.printer, monitor, group.serial)
    process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        output, _ = process.communicate(timeout=group.time_limit)
        if process.returncode != QUIT_STATUS:
            reset = process.returncode == RESET_STATUS
            problems.append((False, f"FAIL QEMU ended with status {process.returncode}: {output[-400:]!r}"))
    except subprocess.TimeoutExpired:
        screen = screen_text(monitor, group.work)
        process.kill()
        process.communicate()
        problems.append((False, f"FAIL {group.system.name} did not end within {group.time_limit} s;"
                                f" the screen showed:\n{screen}"))
    return problems, time.monotonic() - started, reset


def group_runner(system, platform):
    """The run_group of freedos_machine.run_scenarios that boots the system
    in QEMU and reports its cases as the platform's."""

    def run_group(key, numbered_cases, fixtures, programs, base_disk, work):
        # On a machine with few cores and much else to do, QEMU's guest has
        # once been seen to reset itself in a boot whose cases pass on every
        # other boot. The group then boots once more, from a fresh copy of
        # its disk and diskettes, and says so; a reset that a program causes
        # comes again and fails the group.
        for attempt in (1, 2):
            folder = os.path.join(work, f"boot{attempt}")
            os.makedirs(folder)
            group = freedos_machine.Group(key, numbered_cases, fixtures, programs, base_disk, folder, QUIT_PROGRAM,
                                          system=system)
            results, seconds, reset = boot(group)
            if not reset or attempt == 2:
                break
            print(f"{system.name} reset the machine in the boot of {numbered_cases[0][1].source} and its group;"
                  f" booting it again", flush=True)
        return results + group.results(platform), seconds

    return run_group


def main():
    arguments = scenarios.main_arguments(__doc__)
    return freedos_machine.run_scenarios(arguments, "freedos", "FreeDOS", "batchlevel-freedos-",
                                         group_runner(freedos_machine.FREEDOS, "freedos"))


if __name__ == "__main__":
    sys.exit(main())
