#!/usr/bin/env python3
"""Checks what the DOS build gives a DOS user: the 360 KB distribution
diskette and the FreeDOS package. Both must hold the seven programs as
built, README.TXT and the example batch files as DOS text (CR LF lines of
plain ASCII, at most 79 characters) and the licence; the package must
unpack into the FreeDOS layout with its LSM block."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

# The programs are the folders of tools/.
PROGRAMS = tuple(
    sorted(
        entry.name.upper()
        for entry in os.scandir(os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
        if entry.is_dir()
    )
)
DOCUMENTS = ("README.TXT", "BLSAVE.BAT", "BLPRINT.BAT", "BLUPDATE.BAT", "LICENSE.TXT")
DISKETTE_BYTES = 360 * 1024
failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL {text}")


def check_dos_text(name, data):
    if b"\n" in data.replace(b"\r\n", b"") or b"\r" in data.replace(b"\r\n", b""):
        fail(f"{name}: a line does not end with CR LF")
    if not data.endswith(b"\r\n"):
        fail(f"{name}: the last line does not end with CR LF")
    if any(byte > 0x7E or (byte < 0x20 and byte not in (0x0D, 0x0A)) for byte in data):
        fail(f"{name}: not plain ASCII")
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if len(line) > 79:
            fail(f"{name}:{number}: {len(line)} characters")


def check_readme(data, version):
    text = data.decode("ascii", errors="replace")
    if f"batchlevel {version}" not in text:
        fail(f"README.TXT does not name version {version}")
    if "386" not in text:
        fail("README.TXT does not name the 386 it needs")
    for program in PROGRAMS:
        # Each program has its own entry: its name at the start of a line,
        # then its exit table.
        if not re.search(rf"^{program}\b", text, re.M):
            fail(f"README.TXT has no entry for {program}")


def mtools(command, *arguments):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    return subprocess.run([command, *arguments], check=True, capture_output=True, env=env).stdout


def check_diskette(build, built, version):
    image = os.path.join(build, "batchlvl.img")
    if os.path.getsize(image) != DISKETTE_BYTES:
        fail(f"the diskette image has {os.path.getsize(image)} bytes, not {DISKETTE_BYTES}")
    names = mtools("mdir", "-b", "-i", image, "::/").decode().split()
    wanted = sorted([f"::/{program}.COM" for program in PROGRAMS] + [f"::/{name}" for name in DOCUMENTS])
    if sorted(names) != wanted:
        fail(f"the diskette holds {sorted(names)}, expected {wanted}")
    if b"BATCHLVL" not in mtools("mlabel", "-s", "-i", image, "::"):
        fail("the diskette's volume label is not BATCHLVL")
    with tempfile.TemporaryDirectory() as folder:
        for name in names:
            target = os.path.join(folder, name[3:])
            mtools("mcopy", "-n", "-i", image, name, target)
            with open(target, "rb") as handle:
                data = handle.read()
            if name[3:] in built and data != built[name[3:]]:
                fail(f"{name} on the diskette differs from the one the build made")
            if not name.endswith(".COM"):
                check_dos_text(f"diskette {name}", data)
            if name == "::/README.TXT":
                check_readme(data, version)


def parse_lsm(data):
    lines = data.decode("ascii").split("\r\n")
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        fail(f"the LSM block does not run from Begin3 to End: {lines!r}")
        return {}
    fields = {}
    for line in lines[1:-2]:
        key, colon, value = line.partition(":")
        if not colon or key in fields:
            fail(f"the LSM line {line!r} is no field or a repeated one")
        fields[key] = value.strip()
    return fields


def check_package(build, built, version):
    with zipfile.ZipFile(os.path.join(build, "batchlvl.zip")) as package:
        files = sorted(name for name in package.namelist() if not name.endswith("/"))
        wanted = sorted(
            ["APPINFO/BATCHLVL.LSM"]
            + [f"BIN/{program}.COM" for program in PROGRAMS]
            + [f"DOC/BATCHLVL/{name}" for name in DOCUMENTS]
        )
        if files != wanted:
            fail(f"the FreeDOS package holds {files}, expected {wanted}")
        folders = {name for name in package.namelist() if name.endswith("/")}
        if not folders <= {"APPINFO/", "BIN/", "DOC/", "DOC/BATCHLVL/"}:
            fail(f"the FreeDOS package has other folders: {sorted(folders)}")
        contents = {name: package.read(name) for name in files}
    for name, data in contents.items():
        base = os.path.basename(name)
        if name.startswith("BIN/") and data != built.get(base):
            fail(f"{name} differs from the program the build made")
        if not name.startswith("BIN/"):
            check_dos_text(f"package {name}", data)
    if "DOC/BATCHLVL/README.TXT" in contents:
        check_readme(contents["DOC/BATCHLVL/README.TXT"], version)
    fields = parse_lsm(contents.get("APPINFO/BATCHLVL.LSM", b"Begin3\r\nEnd\r\n"))
    wanted_fields = {
        "Title": "batchlevel",
        "Version": version,
        "Author": "the batchlevel authors",
        "Maintained-by": "the batchlevel authors",
        "Platforms": "DOS",
        "Copying-policy": "MIT",
    }
    for key, value in wanted_fields.items():
        if fields.get(key) != value:
            fail(f"LSM {key} is {fields.get(key)!r}, expected {value!r}")
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fields.get("Entered-date", "")):
        fail(f"LSM Entered-date {fields.get('Entered-date')!r} is not a date YYYY-MM-DD")
    for key in ("Description", "Keywords"):
        if not fields.get(key):
            fail(f"LSM {key} is missing")
    empty = [key for key, value in fields.items() if not value]
    if empty:
        fail(f"LSM fields with nothing to say: {empty}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    arguments = parser.parse_args()
    built = {}
    for program in PROGRAMS:
        with open(os.path.join(arguments.build, program + ".COM"), "rb") as handle:
            built[program + ".COM"] = handle.read()
    check_diskette(arguments.build, built, arguments.version)
    check_package(arguments.build, built, arguments.version)
    if failures:
        return 1
    print("ok   the diskette and the FreeDOS package hold the programs and their DOS texts")
    return 0


if __name__ == "__main__":
    sys.exit(main())
