#!/usr/bin/env python3
"""Makes the Debian package of a host build with CPack, checks its control
fields, has lintian find neither an error nor a warning in it, and unpacks
it into a scratch folder, from where one of its programs must run."""

import argparse
import glob
import gzip
import os
import re
import subprocess
import sys
import tempfile

# The programs are the folders of tools/.
PROGRAMS = tuple(
    sorted(
        entry.name
        for entry in os.scandir(os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
        if entry.is_dir()
    )
)


def fail(text):
    print(f"FAIL {text}")
    sys.exit(1)


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--debian-revision", required=True)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="batchlevel-deb-") as scratch:
        made = subprocess.run(
            ["cpack", "-G", "DEB", "-B", scratch, "--config", os.path.join(arguments.build, "CPackConfig.cmake")],
            capture_output=True,
            text=True,
        )
        packages = glob.glob(os.path.join(scratch, "*.deb"))
        if made.returncode != 0 or len(packages) != 1:
            fail(f"cpack made {packages}: {made.stdout}{made.stderr}")
        package = packages[0]
        architecture = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()
        version = f"{arguments.version}-{arguments.debian_revision}"
        wanted = {"Package": "batchlevel", "Version": version, "Architecture": architecture}
        for name, value in wanted.items():
            if field(package, name) != value:
                fail(f"{name} is {field(package, name)!r}, expected {value!r}")
        if os.path.basename(package) != f"batchlevel_{version}_{architecture}.deb":
            fail(f"the package is named {os.path.basename(package)}")
        description = field(package, "Description").split("\n")
        if len(description) < 2 or not description[0] or len(description[0]) > 80:
            fail(f"the description needs a short line and a long text: {description!r}")
        if not re.fullmatch(r"[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>", field(package, "Maintainer")):
            fail(f"the maintainer {field(package, 'Maintainer')!r} is no name with an address")
        # The programs carry the parts of the C++ library that they use, so
        # that a call maps no more than a C program's does: of the system's
        # libraries they need the C library (and, in a sanitizer's build,
        # the sanitizer's own).
        depends = [name.split()[0] for name in field(package, "Depends").split(",")]
        if "libc6" not in depends or {"libstdc++6", "libgcc-s1"} & set(depends):
            fail(f"Depends names {depends}, expected libc6 and no C++ runtime")

        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        for program in PROGRAMS:
            if not os.access(os.path.join(root, "usr/bin", program), os.X_OK):
                fail(f"usr/bin/{program} is missing")
        # Debian wants the pages gzipped, the licence in the copyright file
        # and no second copy of it, and the package's changelog.
        pages = sorted(os.listdir(os.path.join(root, "usr/share/man/man1")))
        if pages != [program + ".1.gz" for program in PROGRAMS]:
            fail(f"usr/share/man/man1 holds {pages}")
        if not os.path.exists(os.path.join(root, "usr/share/man/man7/batchlevel.7.gz")):
            fail("usr/share/man/man7/batchlevel.7.gz is missing")
        documents = sorted(os.listdir(os.path.join(root, "usr/share/doc/batchlevel")))
        if documents != ["changelog.Debian.gz", "copyright"]:
            fail(f"usr/share/doc/batchlevel holds {documents}")
        with gzip.open(os.path.join(root, "usr/share/doc/batchlevel/changelog.Debian.gz"), "rt") as handle:
            if not handle.readline().startswith(f"batchlevel ({version}) "):
                fail(f"the changelog does not start with version {version}")
        with open(os.path.join(root, "usr/share/doc/batchlevel/copyright")) as handle:
            copyright_text = handle.read()
        if "License: Expat" not in copyright_text or " Permission is hereby granted" not in copyright_text:
            fail("the copyright file does not hold the licence")
        # Every tag of lintian's that is an error or a warning fails the
        # package; the info tags are shown for a reader of the log.
        checked = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", package],
                                 capture_output=True, text=True)
        print(checked.stdout, end="")
        found = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
        if checked.returncode != 0 or found:
            fail(f"lintian ended with {checked.returncode}: {found} {checked.stderr}")
        with tempfile.TemporaryDirectory() as folder:
            for name in ("A.BAK", "B.BAK", "C.TXT"):
                open(os.path.join(folder, name), "w").close()
            run = subprocess.run([os.path.join(root, "usr/bin/matchsum"), "*.BAK"], cwd=folder, capture_output=True)
        if run.returncode != 2 or run.stdout != b"  2\r\n":
            fail(f"the unpacked matchsum gave {run.returncode} and {run.stdout!r}, expected 2 and '  2'")
    print("ok   the Debian package has its fields, lintian finds no fault in it, and its programs run once unpacked")


if __name__ == "__main__":
    main()
