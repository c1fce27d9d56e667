#!/usr/bin/env python3
"""Checks the Windows package: every built program with README.TXT,
LICENSE.TXT and the example batch files at the top of the zip, every text in
CR LF lines, README.TXT with each program's exit table, and programs that
import no DLL beyond KERNEL32.dll and msvcrt.dll, which every Windows has."""

import argparse
import glob
import os
import re
import subprocess
import sys
import zipfile

ALLOWED_DLLS = {"kernel32.dll", "msvcrt.dll"}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    problems = []
    with zipfile.ZipFile(arguments.zip) as package:
        names = set(package.namelist())
        batches = {os.path.basename(p) for p in glob.glob(os.path.join(arguments.source, "dist", "*.BAT"))}
        wanted = {p.upper() + ".EXE" for p in arguments.programs} | {"README.TXT", "LICENSE.TXT"} | batches
        if names != wanted:
            problems.append(f"members {sorted(names)}, wanted {sorted(wanted)}")
        for name in sorted(names):
            if not name.endswith((".TXT", ".BAT")):
                continue
            text = package.read(name)
            if re.search(rb"(?<!\r)\n", text) or not text.endswith(b"\r\n"):
                problems.append(f"{name}: not in CR LF lines")
        readme = package.read("README.TXT").decode("ascii") if "README.TXT" in names else ""
        for program in arguments.programs:
            if not re.search(rf"^{program.upper()}\b.*\n(?:.*\n)*? +0 ", readme, re.MULTILINE):
                problems.append(f"README.TXT has no exit table for {program.upper()}")
        if "PATH" not in readme:
            problems.append("README.TXT does not tell how to put the folder on PATH")
        for name in sorted(n for n in names if n.endswith(".EXE")):
            path = os.path.join(os.path.dirname(arguments.zip), "package", name)
            dump = subprocess.run([arguments.objdump, "-p", path], capture_output=True, text=True).stdout
            dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
            print(f"{name}: {os.path.getsize(path)} bytes, imports {', '.join(sorted(dlls))}")
            if not dlls or not dlls <= ALLOWED_DLLS:
                problems.append(f"{name} imports {sorted(dlls)}")
    for problem in problems:
        print("FAIL", problem)
    print("ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
