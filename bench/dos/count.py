#!/usr/bin/env python3
"""Counts the guest instructions that WILDROLL and MATCHSUM take on FreeDOS
in QEMU, against FreeCOM's DIR /B /ON and DIR /B on the same folder, and
the INT 21h calls that they make. The counts do not depend on the speed of
the machine, so they compare across machines and from run to run.

With --system msdos the same runs go on MS-DOS 4.00, whose DIR has only
the switches /P and /W: no bare listing and no order. A batch user of
MS-DOS 4.00 had DIR | SORT for a sorted listing, so WILDROLL is counted
against that where SORT.EXE is at hand (in the MS-DOS folder or its all/
folder, as the MS-DOS build leaves it), and MATCHSUM against plain DIR.
Without SORT.EXE, WILDROLL is counted against plain DIR too, and the table
says so.

Each folder size is booted on its own: C: holds the programs and one folder
of empty files, named F0000000.DAT on, made in a shuffled order so that the
sorts have work to do. The start-up batch file goes into the folder and runs
each command with its listing sent to NUL, with a marker program (M.COM)
before and after it; a TCG plugin (markers.c, built here) writes the
running totals at every marker. Two markers in a row give what the shell
takes to run a program that does nothing; that is taken off each command's
figures, so that a command's figure is what it costs beyond the shell's
reading of the batch line and its starting of a program.

The instructions are counted apart by where they run: in the program's own
segment, elsewhere in RAM (DOS kernel and FreeCOM) and in the ROM BIOS. The
BIOS part includes waiting for the disk and the timer's ticks, so it varies
from boot to boot; the others repeat exactly, which the second run of every
boot shows (a difference is reported as such).

WILDROLL sorts in memory up to the number of keys that its area holds and
through its work file WILDROLL.$$$ past that; that number comes from the
program's ELF file beside the .COM when there is one, and the folder sizes
then include the largest that is sorted in memory and the next one.

It is a benchmark, not a test: it prints a table. Usage:

  bench/dos/count.py [--programs build/dos] [--sizes 500,2000,8000] [--runs 2]

The FreeDOS files are found as for the tests (../shared/freedos beside the
project, or BATCHLEVEL_FREEDOS_DIR), MS-DOS's likewise (../shared/msdos or
BATCHLEVEL_MSDOS_DIR); without them it ends with status 77, which the tests'
boot of ten names reports as skipped.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(PROJECT, "tests", "runner"))
import freedos_machine  # noqa: E402
import run_freedos  # noqa: E402

# MOV AL,4Dh; OUT 0E5h,AL; INT 20h: what the plugin watches for.
MARKER_PROGRAM = bytes([0xB0, 0x4D, 0xE6, 0xE5, 0xCD, 0x20])
MARKER = "C:\\M.COM"

# The key area is the program's segment between the end of its .bss and
# its stack: DOS starts a .COM with SP at FFFEh when a whole segment is free.
INITIAL_STACK_POINTER = 0xFFFE
KEY_BYTES = 8

# Each program, then the command of the shell that a user would take
# instead.
COMMANDS = (
    ("WILDROLL *.*", "C:\\BIN\\WILDROLL *.* >NUL"),
    ("DIR /B /ON", "DIR /B /ON >NUL"),
    ("MATCHSUM *.*", "C:\\BIN\\MATCHSUM *.* >NUL"),
    ("DIR /B", "DIR /B >NUL"),
)
# MS-DOS 4.00's: its DIR lists in the directory's order, with a heading and
# a summary, and SORT puts the lines in order.
MSDOS_COMMANDS = (
    ("WILDROLL *.*", "C:\\BIN\\WILDROLL *.* >NUL"),
    ("DIR | SORT", "DIR | C:\\SORT.EXE >NUL"),
    ("MATCHSUM *.*", "C:\\BIN\\MATCHSUM *.* >NUL"),
    ("DIR", "DIR >NUL"),
)
MSDOS_COMMANDS_WITHOUT_SORT = (MSDOS_COMMANDS[0], MSDOS_COMMANDS[3], MSDOS_COMMANDS[2], MSDOS_COMMANDS[3])
SYSTEMS = {"freedos": freedos_machine.FREEDOS, "msdos": freedos_machine.MSDOS}


def sort_program(system):
    """MS-DOS's SORT.EXE, where the MS-DOS folder or its all/ folder holds
    it, or None."""
    if system is not freedos_machine.MSDOS:
        return None
    for path in ("SORT.EXE", os.path.join("all", "SORT.EXE")):
        if os.path.isfile(os.path.join(system.directory(), path)):
            return os.path.join(system.directory(), path)
    return None

# QEMU under the plugin runs a few million guest instructions a second; a
# boot that takes longer than this waits for something that never comes.
def time_limit(names):
    return 120 + names // 10


def key_capacity(programs):
    """How many keys WILDROLL sorts in memory, from the symbols of its ELF
    file; None without one."""
    elf = os.path.join(programs, "WILDROLL.elf")
    if not os.path.isfile(elf):
        return None
    symbols = {}
    for line in subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            symbols[fields[2]] = int(fields[0], 16)
    start = (symbols["__bss_end"] + 15) & ~15
    return (INITIAL_STACK_POINTER - symbols["__stack_reserve"] - start) // KEY_BYTES


def build_plugin(work):
    plugin = os.path.join(work, "markers.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-Wall", "-Wextra", "-fvisibility=hidden", "-o", plugin,
                    os.path.join(HERE, "markers.c")], check=True)
    return plugin


def folder_name(names):
    return f"N{names}"


def make_disk(disk, base_disk, programs, names, work, system, commands):
    """The system's disk with the two programs, the marker, the batch file
    and one folder of NAMES empty files."""
    root = os.path.join(work, "c")
    os.makedirs(os.path.join(root, "BIN"))
    for program in ("WILDROLL.COM", "MATCHSUM.COM"):
        shutil.copy(os.path.join(programs, program), os.path.join(root, "BIN", program))
    if sort_program(system):
        shutil.copy(sort_program(system), os.path.join(root, "SORT.EXE"))
    with open(os.path.join(root, "M.COM"), "wb") as handle:
        handle.write(MARKER_PROGRAM)
    lines = ["@ECHO OFF", f"CD \\{folder_name(names)}"]
    if system is freedos_machine.MSDOS:
        # MS-DOS's first DIR counts the free clusters of the whole FAT for
        # its last line, once for the boot; one DIR before the first marker
        # takes that off the figures.
        lines.append("DIR >NUL")
    lines += [MARKER, MARKER]
    for _, command in commands:
        lines += [command, MARKER]
    lines.append("C:\\QUIT.COM")
    with open(os.path.join(root, "AUTOEXEC.BAT"), "wb") as handle:
        handle.write("".join(line + "\r\n" for line in lines).encode("ascii"))
    freedos_machine.write_start_files(root, run_freedos.QUIT_PROGRAM, system)
    # Without STACKS=0,0 the kernel hooks the hardware interrupts to switch
    # stacks, and the timer's ticks, whose number depends on the wall time
    # a command takes, would add instructions in RAM as well.
    with open(os.path.join(root, "CONFIG.SYS"), "ab") as handle:
        handle.write(b"STACKS=0,0\r\n")
    freedos_machine.make_disk(disk, base_disk, root)

    folder = os.path.join(work, folder_name(names))
    os.makedirs(folder)
    files = [f"F{number:07d}.DAT" for number in range(names)]
    random.Random(names).shuffle(files)
    for name in files:
        open(os.path.join(folder, name), "wb").close()
    subprocess.run(["mmd", "-i", freedos_machine.on_disk(disk), "::/" + folder_name(names)],
                   env=freedos_machine.MTOOLS_ENV, check=True)
    freedos_machine.mcopy(disk, [os.path.join(folder, name) for name in files], "::/" + folder_name(names))
    shutil.rmtree(folder)


def boot(disk, plugin, names, work, system, commands):
    """Boots the disk with the plugin; the running totals at each marker."""
    totals = os.path.join(work, "totals.txt")
    monitor = os.path.join(work, "monitor.sock")
    arguments = run_freedos.qemu_arguments(disk, (None, None), None, monitor)
    arguments += ["-plugin", f"{plugin},out={totals}"]
    process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        output, _ = process.communicate(timeout=time_limit(names))
    except subprocess.TimeoutExpired:
        screen = run_freedos.screen_text(monitor, work)
        process.kill()
        process.communicate()
        raise RuntimeError(f"{names} names: {system.name} did not end within {time_limit(names)} s;"
                           f" the screen showed:\n{screen}")
    if process.returncode != run_freedos.QUIT_STATUS:
        raise RuntimeError(f"{names} names: QEMU ended with status {process.returncode}: {output[-400:]!r}")
    with open(totals) as handle:
        rows = [tuple(int(field) for field in line.split()) for line in handle]
    if len(rows) != 2 + len(commands):
        raise RuntimeError(f"{names} names: {len(rows)} markers ran, not {2 + len(commands)}")
    return rows


def differences(rows):
    """Each command's figures, less those of the shell's running the marker
    alone: (BIOS, DOS, program, DOS calls, program calls)."""
    steps = [tuple(after - before for before, after in zip(first, second)) for first, second in zip(rows, rows[1:])]
    shell, commands = steps[0], steps[1:]
    return shell, [tuple(value - base for value, base in zip(step, shell)) for step in commands]


def prepare(size, base_disk, programs, work_root, system, commands):
    work = tempfile.mkdtemp(dir=work_root)
    disk = os.path.join(work, "c.img")
    make_disk(disk, base_disk, programs, size, work, system, commands)
    return disk


def measure(size, disk, plugin, work_root, system, commands):
    """One boot of a copy of the size's disk: its figures and its seconds."""
    work = tempfile.mkdtemp(dir=work_root)
    run_disk = os.path.join(work, "c.img")
    shutil.copyfile(disk, run_disk)
    started = time.monotonic()
    rows = boot(run_disk, plugin, size, work, system, commands)
    seconds = time.monotonic() - started
    shutil.rmtree(work, ignore_errors=True)
    return differences(rows), seconds


def per_name(value, names):
    return f"{value / names:.2f}" if names else "-"


def print_table(measured, capacity, runs, system, command_list):
    print(f"{'names':>6}  {'command':<13} {'RAM insns':>13} {'program':>12} {'per name':>9} "
          + " ".join(f"{'BIOS run ' + str(run + 1):>12}" for run in range(runs))
          + f" {'INT 21h':>8} {'by prog.':>8} {'per name':>8} {'of DIR':>7}")
    repeats = True
    for size, results in measured:
        (shell, commands), _ = results[0]
        print(f"{size:>6}  {'(marker)':<13} {shell[1] + shell[2]:>13,} {shell[2]:>12,} {'':>9} "
              + " ".join(f"{run_results[0][0][0]:>12,}" for run_results in results)
              + f" {shell[3] + shell[4]:>8,} {shell[4]:>8,}")
        for index, (label, _) in enumerate(command_list):
            bios = [run_results[0][1][index][0] for run_results in results]
            rest = {run_results[0][1][index][1:] for run_results in results}
            dos, program, dos_calls, program_calls = commands[index][1:]
            ram = dos + program
            calls = dos_calls + program_calls
            # A program's RAM instructions as a share of the DIR command
            # on the next row.
            share = ""
            if index % 2 == 0:
                share = f"{ram / (commands[index + 1][1] + commands[index + 1][2]):.2f}"
            note = ""
            if len(rest) > 1:
                repeats = False
                totals = [sum(counts[:2]) for counts in rest]
                note = f"  (RAM counts differ between runs, by up to {max(totals) - min(totals):,})"
            # DIR is a command of the shell: it has no program segment.
            own = (f"{program:>12,}", f"{program_calls:>8,}", f"{per_name(program_calls, size):>8}")
            if index % 2 == 1:
                own = (f"{'-':>12}", f"{'-':>8}", f"{'-':>8}")
            print(f"{size:>6}  {label:<13} {ram:>13,} {own[0]} {per_name(ram, size):>9} "
                  + " ".join(f"{value:>12,}" for value in bios)
                  + f" {calls:>8,} {own[1]} {own[2]} {share:>7}{note}")
    print()
    print("(marker): the shell running the marker program alone, taken off the figures of each command below it.")
    shell_name = "FreeCOM" if system is freedos_machine.FREEDOS else "COMMAND.COM"
    print(f"RAM insns: DOS kernel, {shell_name} and the program; program: within the program's segment; per name:"
          " RAM insns per name.")
    print("INT 21h: all calls made while the command ran; by prog.: those made by the program itself, and per name.")
    print("of DIR: the program's RAM insns as a share of those of the DIR command on the next row.")
    if system is freedos_machine.MSDOS and command_list is MSDOS_COMMANDS_WITHOUT_SORT:
        print(f"No SORT.EXE at {system.directory()} or its all/ folder: WILDROLL is counted against plain DIR.")
    if capacity is not None:
        print(f"WILDROLL sorts up to {capacity:,} names in memory; from {capacity + 1:,} on through WILDROLL.$$$.")
    if runs > 1:
        print("RAM counts repeat exactly from boot to boot." if repeats else "RAM COUNTS DIFFER FROM BOOT TO BOOT.")
    seconds = [seconds for _, results in measured for _, seconds in results]
    print(f"{len(seconds)} boots, {sum(seconds):.0f} s of QEMU in all.")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", default=os.path.join(PROJECT, "build", "dos"),
                        help="the folder of WILDROLL.COM and MATCHSUM.COM (and WILDROLL.elf)")
    parser.add_argument("--sizes", default="500,2000,8000", help="folder sizes, comma-separated")
    parser.add_argument("--runs", type=int, default=2, help="boots of each folder size")
    parser.add_argument("--no-step", action="store_true", help="leave out the sizes around the work file's start")
    parser.add_argument("--system", choices=sorted(SYSTEMS), default="freedos", help="the DOS that runs them")
    arguments = parser.parse_args()

    system = SYSTEMS[arguments.system]
    reason, status = system.unavailable()
    if reason:
        print(reason, file=sys.stderr)
        return status
    commands = COMMANDS
    if system is freedos_machine.MSDOS:
        commands = MSDOS_COMMANDS if sort_program(system) else MSDOS_COMMANDS_WITHOUT_SORT
    programs = os.path.abspath(arguments.programs)
    sizes = {int(size) for size in arguments.sizes.split(",")}
    capacity = key_capacity(programs)
    if capacity is not None and not arguments.no_step:
        sizes |= {capacity, capacity + 1}

    work_root = tempfile.mkdtemp(prefix="batchlevel-dos-bench-")
    try:
        plugin = build_plugin(work_root)
        base_disk = os.path.join(work_root, "base.img")
        freedos_machine.make_empty_disk(base_disk, system.directory(), system)
        # The biggest folders first, so that the small ones fill in beside
        # them.
        order = sorted(sizes, reverse=True)
        with concurrent.futures.ThreadPoolExecutor(freedos_machine.PARALLEL_BOOTS) as pool:
            disks = dict(zip(order, pool.map(lambda size: prepare(size, base_disk, programs, work_root, system,
                                                                  commands), order)))
            boots = [(size, run) for size in order for run in range(arguments.runs)]
            figures = list(pool.map(lambda boot: measure(boot[0], disks[boot[0]], plugin, work_root, system, commands),
                                    boots))
    finally:
        shutil.rmtree(work_root, ignore_errors=True)
    measured = [(size, [figures[boots.index((size, run))] for run in range(arguments.runs)]) for size in sorted(sizes)]
    print(f"Programs: {programs} on {system.name}")
    print_table(measured, capacity, arguments.runs, system, commands)
    return 0


if __name__ == "__main__":
    sys.exit(main())
