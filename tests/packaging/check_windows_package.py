#!/usr/bin/env python3
"""Checks the Windows package: every built program with README.TXT,
LICENSE.TXT and the example batch files for cmd.exe (dist/*.CMD) in the one
folder batchlevel-VERSION that the zip unpacks into, every text in CR LF
lines of at most 79 characters, README.TXT with each program's exit table,
programs that import no DLL beyond KERNEL32.dll, msvcrt.dll and
ADVAPI32.dll (for the user whom a work file's permissions name), which
every Windows has, and a version resource in each program
that gives the project's version and the program's own name."""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

ALLOWED_DLLS = {"advapi32.dll", "kernel32.dll", "msvcrt.dll"}


def version_problems(name, resource, version):
    """What the version resource that windres read back lacks."""
    problems = []
    numbers = ", ".join(version.split("-")[0].split(".") + ["0"])
    for line in (f"FILEVERSION {numbers}", f"PRODUCTVERSION {numbers}", f'"FileVersion", "{version}"',
                 f'"ProductVersion", "{version}"', '"ProductName", "batchlevel"', f'"OriginalFilename", "{name}"'):
        if line not in resource:
            problems.append(f"{name}: the version resource lacks {line}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--windres", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    folder = f"batchlevel-{arguments.version}/"
    problems = []
    with zipfile.ZipFile(arguments.zip) as package, tempfile.TemporaryDirectory() as unpacked:
        names = set(package.namelist())
        batches = {os.path.basename(p) for p in glob.glob(os.path.join(arguments.source, "dist", "*.CMD"))}
        wanted = {p.upper() + ".EXE" for p in arguments.programs} | {"README.TXT", "LICENSE.TXT"} | batches
        if names != {folder + name for name in wanted}:
            problems.append(f"members {sorted(names)}, wanted {sorted(wanted)} in {folder}")
        members = {name[len(folder):]: name for name in names if name.startswith(folder)}
        for name in sorted(members):
            if not name.endswith((".TXT", ".CMD")):
                continue
            text = package.read(members[name])
            if re.search(rb"(?<!\r)\n", text) or not text.endswith(b"\r\n"):
                problems.append(f"{name}: not in CR LF lines")
            for number, line in enumerate(text.split(b"\r\n"), 1):
                if len(line) > 79:
                    problems.append(f"{name}: line {number} has {len(line)} characters, over 79")
        readme = package.read(members["README.TXT"]).decode("ascii") if "README.TXT" in members else ""
        for program in arguments.programs:
            if not re.search(rf"^{program.upper()}\b.*\n(?:.*\n)*? +0 ", readme, re.MULTILINE):
                problems.append(f"README.TXT has no exit table for {program.upper()}")
        if "PATH" not in readme:
            problems.append("README.TXT does not tell how to put the folder on PATH")
        for name in sorted(n for n in members if n.endswith(".EXE")):
            path = package.extract(members[name], unpacked)
            dump = subprocess.run([arguments.objdump, "-p", path], capture_output=True, text=True).stdout
            dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
            print(f"{name}: {os.path.getsize(path)} bytes, imports {', '.join(sorted(dlls))}")
            if not dlls or not dlls <= ALLOWED_DLLS:
                problems.append(f"{name} imports {sorted(dlls)}")
            resource = subprocess.run([arguments.windres, "-J", "coff", "-O", "rc", "-i", path], capture_output=True,
                                      text=True).stdout
            problems += version_problems(name, resource, arguments.version)
    for problem in problems:
        print("FAIL", problem)
    print("ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
