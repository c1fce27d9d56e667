#!/usr/bin/env python3
"""A probe, not a test: which answers FreeDOS allows a critical-error
handler, seen on Bochs.

DOS from 3.1 on tells the handler in bits 3 to 5 of AH which answers it
takes besides Abort and Retry: 08h Fail, 10h Retry, 20h Ignore (DOS 3.0
sets none of them, and takes Fail). A small program installs a handler that
notes AH and the error code in DI of the first critical error each call
meets and answers Fail, then makes four calls that meet one:

1. Get Disk Free Space of A:, a drive with no diskette;
2. Find First on A:;
3. Create of a file on B:, whose diskette is write-protected;
4. a write of one byte to PRN, once the printer is taken off line.

It prints, for each call, the number of critical errors met, AH and DI of the
first, and AX and the carry flag that the call returned.

    tests/dos/critical_error_bits.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import freedos_machine  # noqa: E402
import run_bochs  # noqa: E402
import scenarios  # noqa: E402

PROBE_SOURCE = r"""
    .code16
    .text
    .globl _start
_start:
    movw $0x2524, %ax
    movw $handler, %dx
    int $0x21
    movb $'1', tag
    movw $0x3600, %ax
    movb $1, %dl
    int $0x21
    call report
    movb $'2', tag
    movw $0x4E00, %ax
    movw $0x37, %cx
    movw $path, %dx
    int $0x21
    call report
    movb $'3', tag
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $file, %dx
    int $0x21
    call report
    movb $'4', tag
    movw $0x3D01, %ax
    movw $prn, %dx
    int $0x21
    movw %ax, %bx
    movw $0x4000, %ax
    movw $1, %cx
    movw $byte, %dx
    int $0x21
    call report
    movw $0x4C00, %ax
    int $0x21

handler:
    cmpb $0, %cs:count
    jne 1f
    movb %ah, %cs:seenAH
    movw %di, %cs:seenDI
1:  incb %cs:count
    movb $3, %al
    iret

report:
    pushf
    movw %ax, result
    popw %ax
    andw $1, %ax
    movw %ax, carry
    movb tag, %dl
    call putc
    movb $' ', %dl
    call putc
    movb count, %al
    call hexbyte
    movb $' ', %dl
    call putc
    movb seenAH, %al
    call hexbyte
    movb $' ', %dl
    call putc
    movb seenDI, %al
    call hexbyte
    movb $' ', %dl
    call putc
    movb result+1, %al
    call hexbyte
    movb result, %al
    call hexbyte
    movb $' ', %dl
    call putc
    movb carry, %al
    call hexbyte
    movb $13, %dl
    call putc
    movb $10, %dl
    call putc
    movb $0, count
    movb $0, seenAH
    movb $0, seenDI
    ret
hexbyte:
    pushw %ax
    shrb $4, %al
    call hexdigit
    popw %ax
    andb $15, %al
hexdigit:
    addb $'0', %al
    cmpb $'9', %al
    jbe 2f
    addb $7, %al
2:  movb %al, %dl
putc:
    movb $2, %ah
    int $0x21
    ret
tag: .byte 0
count: .byte 0
seenAH: .byte 0
seenDI: .word 0
result: .word 0
carry: .word 0
path: .asciz "A:\\*.*"
file: .asciz "B:\\X.TMP"
prn: .asciz "PRN"
byte: .byte 'x'
"""

CALLS = {
    "1": "Get Disk Free Space, A: with no diskette",
    "2": "Find First A:\\*.*, no diskette",
    "3": "Create B:\\X.TMP, write-protected diskette",
    "4": "Write to PRN, printer off line",
}


def assemble(work):
    source = os.path.join(work, "probe.S")
    with open(source, "w") as handle:
        handle.write(PROBE_SOURCE)
    subprocess.run(["as", "--32", "-o", os.path.join(work, "probe.o"), source], check=True)
    program = os.path.join(work, "PROBE.COM")
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext=0x100", "--oformat", "binary", "-o", program,
                    os.path.join(work, "probe.o")], check=True)
    return program


def main():
    freedos = freedos_machine.freedos_directory()
    if freedos_machine.missing_files(freedos):
        print(f"no FreeDOS files at {freedos}; set BATCHLEVEL_FREEDOS_DIR")
        return freedos_machine.SKIP_STATUS
    work = tempfile.mkdtemp(prefix="batchlevel-probe-")
    try:
        root = os.path.join(work, "c")
        os.makedirs(root)
        shutil.copy(assemble(work), root)
        with open(os.path.join(root, "CHANGE.COM"), "wb") as handle:
            handle.write(run_bochs.CHANGE_PROGRAM)
        with open(os.path.join(root, "AUTOEXEC.BAT"), "wb") as handle:
            handle.write(b"@ECHO OFF\r\nC:\\CHANGE.COM\r\nC:\\PROBE.COM>C:\\PROBE.TXT\r\nC:\\QUIT.COM\r\n")
        freedos_machine.write_start_files(root, run_bochs.QUIT_PROGRAM)
        base = os.path.join(work, "base.img")
        freedos_machine.make_empty_disk(base, freedos)
        disk = os.path.join(work, "c.img")
        freedos_machine.make_disk(disk, base, root)
        image = os.path.join(work, "b.img")
        scenarios.build_image(scenarios.Fixture("b", 1440, []), image, os.path.join(work, "staging"))
        printer = os.path.join(work, "printer.bin")
        machine = types.SimpleNamespace(work=work, disk=disk, drives=[scenarios.EMPTY_DRIVE, image],
                                        drive_sizes=[None, 1440], printer=printer,
                                        serial=os.path.join(work, "aux.bin"))
        configuration, commands = run_bochs.write_configuration(machine, ["printer offline"])
        with open(configuration) as handle:
            text = handle.read()
        with open(configuration, "w") as handle:
            handle.write(text.replace("status=inserted", "status=inserted, write_protected=1"))
        problems, _ = run_bochs.run_machine(configuration, commands, work, 120)
        for _, problem in problems:
            print(problem)
        result = os.path.join(work, "PROBE.TXT")
        scenarios.run_tool(["mcopy", "-n", "-i", freedos_machine.on_disk(disk), "::/PROBE.TXT", result],
                           env=freedos_machine.MTOOLS_ENV)
        print(f"{'call':44} errors  AH  DI  AX    carry")
        with open(result) as handle:
            for line in handle:
                tag, count, ah, di, ax, carry = line.split()
                print(f"{CALLS[tag]:44} {int(count, 16):6}  {ah}  {di}  {ax}  {int(carry, 16)}")
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
