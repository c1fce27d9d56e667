#!/usr/bin/env python3
"""INKREADY on a machine without a printer port, before and after a
resident program takes over the BIOS's printer service, on MS-DOS or on
FreeDOS in QEMU.

With no port listed in the BIOS data area, PRN leads nowhere and INKREADY
answers 1. A program that hooks INT 17h, as MODE does to send the
printer's output to a serial port, may print without any port, so INKREADY
must keep the answer that the write gives, 0, once the hook is in place.
HOOK17.COM is such a program, made here: it passes every call on to the
BIOS and stays resident.

    tests/dos/printer_redirect.py msdos|freedos BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import freedos_machine  # noqa: E402
import run_freedos  # noqa: E402

HOOK_SOURCE = r"""
    .code16
    .text
    .globl _start
_start:
    jmp install
previous:
    .word 0, 0
hook:
    ljmp *%cs:previous
install:
    movw $0x3517, %ax
    int $0x21
    movw %bx, previous
    movw %es, previous+2
    movw $0x2517, %ax
    movw $hook, %dx
    int $0x21
    # Keeps the program segment up to the installation code.
    movw $install+15, %dx
    movb $4, %cl
    shrw %cl, %dx
    movw $0x3100, %ax
    int $0x21
"""

# The answer of each INKREADY run goes into a file of its own.
BATCH_LINES = [
    "@ECHO OFF",
    "C:\\BIN\\INKREADY",
    "IF ERRORLEVEL 1 GOTO BEFORE1",
    "ECHO 0>C:\\BEFORE.TXT",
    "GOTO HOOK",
    ":BEFORE1",
    "ECHO 1>C:\\BEFORE.TXT",
    ":HOOK",
    "C:\\HOOK17.COM",
    "C:\\BIN\\INKREADY",
    "IF ERRORLEVEL 1 GOTO AFTER1",
    "ECHO 0>C:\\AFTER.TXT",
    "GOTO END",
    ":AFTER1",
    "ECHO 1>C:\\AFTER.TXT",
    ":END",
    "C:\\QUIT.COM",
]
WANTED = {"BEFORE.TXT": "1", "AFTER.TXT": "0"}


def assemble(work):
    source = os.path.join(work, "hook.S")
    with open(source, "w") as handle:
        handle.write(HOOK_SOURCE)
    subprocess.run(["as", "--32", "-o", os.path.join(work, "hook.o"), source], check=True)
    program = os.path.join(work, "HOOK17.COM")
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext=0x100", "--oformat", "binary", "-o", program,
                    os.path.join(work, "hook.o")], check=True)
    return program


def run(system, programs, hook, work):
    """The report lines of one system's boot, and whether it passed."""
    base = os.path.join(work, "base.img")
    freedos_machine.make_empty_disk(base, system.directory(), system)
    root = os.path.join(work, "c")
    os.makedirs(os.path.join(root, "BIN"))
    shutil.copy(os.path.join(programs, "INKREADY.COM"), os.path.join(root, "BIN"))
    shutil.copy(hook, root)
    with open(os.path.join(root, "AUTOEXEC.BAT"), "wb") as handle:
        handle.write(("\r\n".join(BATCH_LINES) + "\r\n").encode())
    freedos_machine.write_start_files(root, run_freedos.QUIT_PROGRAM, system)
    disk = os.path.join(work, "c.img")
    freedos_machine.make_disk(disk, base, root)
    arguments = run_freedos.qemu_arguments(disk, (None, None), None, os.path.join(work, "monitor.sock"))
    try:
        ended = subprocess.run(arguments, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return [f"FAIL {system.name} did not end within 120 s"], False
    if ended.returncode != run_freedos.QUIT_STATUS:
        return [f"FAIL QEMU ended with status {ended.returncode} on {system.name}"], False
    lines, ok = [], True
    for name, wanted in WANTED.items():
        found = os.path.join(work, name)
        subprocess.run(["mcopy", "-n", "-i", freedos_machine.on_disk(disk), "::/" + name, found],
                       env=freedos_machine.MTOOLS_ENV, capture_output=True)
        answer = open(found).read().strip() if os.path.exists(found) else "nothing"
        when = "before the hook" if name == "BEFORE.TXT" else "with INT 17h hooked"
        if answer == wanted:
            lines.append(f"ok   {system.name}: INKREADY answers {answer} {when}")
        else:
            lines.append(f"FAIL {system.name}: INKREADY answers {answer} {when}, expected {wanted}")
            ok = False
    return lines, ok


def main():
    system = {"msdos": freedos_machine.MSDOS, "freedos": freedos_machine.FREEDOS}[sys.argv[1]]
    programs = os.path.abspath(sys.argv[2])
    reason, status = system.unavailable()
    if reason:
        print(reason if status == 1 else f"skipped: {reason}")
        return status
    work = tempfile.mkdtemp(prefix="batchlevel-printer-")
    try:
        lines, ok = run(system, programs, assemble(work), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
