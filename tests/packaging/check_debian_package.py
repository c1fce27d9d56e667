#!/usr/bin/env python3
"""Makes the Debian package of a host build with CPack, checks its control
fields and unpacks it into a scratch folder, from where one of its programs
must run."""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

PROGRAMS = ("dateduel", "drvpeek", "gaptally", "inkready", "matchsum", "spanit", "wildroll")


def fail(text):
    print(f"FAIL {text}")
    sys.exit(1)


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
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
        wanted = {"Package": "batchlevel", "Version": arguments.version, "Architecture": architecture}
        for name, value in wanted.items():
            if field(package, name) != value:
                fail(f"{name} is {field(package, name)!r}, expected {value!r}")
        if os.path.basename(package) != f"batchlevel_{arguments.version}_{architecture}.deb":
            fail(f"the package is named {os.path.basename(package)}")
        description = field(package, "Description").split("\n")
        if len(description) < 2 or not description[0] or len(description[0]) > 80:
            fail(f"the description needs a short line and a long text: {description!r}")
        depends = field(package, "Depends")
        for library in ("libc6", "libstdc++6"):
            if library not in depends:
                fail(f"Depends {depends!r} does not name {library}")

        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        for program in PROGRAMS:
            if not os.access(os.path.join(root, "usr/bin", program), os.X_OK):
                fail(f"usr/bin/{program} is missing")
        pages = sorted(os.listdir(os.path.join(root, "usr/share/man/man1")))
        if pages != [program + ".1" for program in PROGRAMS]:
            fail(f"usr/share/man/man1 holds {pages}")
        if not os.path.exists(os.path.join(root, "usr/share/man/man7/batchlevel.7")):
            fail("usr/share/man/man7/batchlevel.7 is missing")
        if not os.path.exists(os.path.join(root, "usr/share/doc/batchlevel/LICENSE")):
            fail("the licence is missing")
        with tempfile.TemporaryDirectory() as folder:
            for name in ("A.BAK", "B.BAK", "C.TXT"):
                open(os.path.join(folder, name), "w").close()
            run = subprocess.run([os.path.join(root, "usr/bin/matchsum"), "*.BAK"], cwd=folder, capture_output=True)
        if run.returncode != 2 or run.stdout != b"  2\r\n":
            fail(f"the unpacked matchsum gave {run.returncode} and {run.stdout!r}, expected 2 and '  2'")
    print("ok   the Debian package has its fields and its programs run once unpacked")


if __name__ == "__main__":
    main()
