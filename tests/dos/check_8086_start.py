#!/usr/bin/env python3
"""Checks that every .COM program of a DOS build starts with 8086 code.

The start-up code tests for a 386 before the first instruction that needs
one; up to that test (the label processorChecked) every instruction,
including the paths that end the run on an older processor or DOS, must be
one that an 8086 executes. objdump decodes the bytes as 16-bit code; an
instruction is refused when it has an operand-size, address-size or FS/GS
prefix, or an opcode that came with the 80186, 286 or 386.
"""

import glob
import os
import re
import subprocess
import sys

SKIPPED_PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
# 0Fh opens the two-byte opcodes of the 286 and later (the 8086's POP CS
# was never usable); 60h-6Fh are PUSHA, POPA, BOUND, ARPL, the FS, GS and
# size prefixes, PUSH and IMUL with an immediate, INS and OUTS; C0h and C1h
# shift by an immediate count, C8h and C9h are ENTER and LEAVE.
LATER_OPCODES = {0x0F, 0xC0, 0xC1, 0xC8, 0xC9} | set(range(0x60, 0x70))
LINE = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$")


def label_address(elf, label):
    symbols = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == label:
            return int(fields[0], 16)
    raise SystemExit(f"{elf}: no symbol {label}")


def check(program, start, end):
    listing = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100",
         f"--start-address={start:#x}", f"--stop-address={end:#x}", program],
        capture_output=True, text=True, check=True,
    ).stdout
    faults = []
    address = start
    for line in listing.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        at = int(match.group(1), 16)
        code = [int(byte, 16) for byte in match.group(2).split()]
        text = match.group(3).strip()
        if at != address:
            # A continuation line of a long instruction.
            address += len(code)
            continue
        address += len(code)
        opcode = next((byte for byte in code if byte not in SKIPPED_PREFIXES), None)
        if "(bad)" in text or opcode is None or opcode in LATER_OPCODES:
            faults.append(f"  {at:04x}: {match.group(2).strip()}  {text}")
    if address != end:
        faults.append(f"  the instructions end at {address:04x}, not at the label {end:04x}")
    return faults


def main():
    build = sys.argv[1]
    programs = sorted(glob.glob(os.path.join(build, "*.COM")))
    if not programs:
        print(f"no .COM programs in {build}")
        return 1
    failed = False
    for program in programs:
        elf = program[: -len(".COM")] + ".elf"
        start, end = label_address(elf, "_start"), label_address(elf, "processorChecked")
        faults = check(program, start, end)
        print(f"{'FAIL' if faults else 'ok  '} {os.path.basename(program)}: {end - start} bytes before the processor test")
        for fault in faults:
            print(fault)
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
