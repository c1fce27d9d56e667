#!/usr/bin/env python3
"""Installs a host build into an empty folder, as a user would, and checks
what lands there: the seven programs, a manual page for each and the page
on the host's DOS view, each page readable with man, a program that runs
from the installed place, and an uninstall by the install's manifest."""

import argparse
import os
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


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="batchlevel-install-") as prefix:
        subprocess.run(["cmake", "--install", arguments.build, "--prefix", prefix], check=True, capture_output=True)
        expected = {
            "bin": list(PROGRAMS),
            "share/man/man1": [name + ".1" for name in PROGRAMS],
            "share/man/man7": ["batchlevel.7"],
        }
        for folder, names in expected.items():
            found = listing(os.path.join(prefix, folder))
            if found != names:
                fail(f"{folder} holds {found}, expected {names}")
        for folder in ("share/man/man1", "share/man/man7"):
            for page in listing(os.path.join(prefix, folder)):
                path = os.path.join(prefix, folder, page)
                shown = subprocess.run(
                    ["man", "-l", path],
                    capture_output=True,
                    env=dict(os.environ, MANPAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8"),
                )
                text = shown.stdout.decode(errors="replace")
                name = page.rsplit(".", 1)[0]
                if shown.returncode != 0 or "NAME" not in text or name not in text:
                    fail(f"man -l {page}: status {shown.returncode}, {shown.stderr.decode(errors='replace')}")
                if f"batchlevel {arguments.version}" not in text:
                    fail(f"{page} does not carry the version {arguments.version}")
        spanit = subprocess.run([os.path.join(prefix, "bin", "spanit"), "hello", "world"])
        if spanit.returncode != 11:
            fail(f"the installed spanit ended with {spanit.returncode}, expected 11")
        # The uninstall that the README gives leaves no file behind.
        subprocess.run("xargs rm -f < install_manifest.txt", shell=True, cwd=arguments.build, check=True)
        left = sorted(os.path.relpath(os.path.join(root, name), prefix) for root, _, names in os.walk(prefix)
                      for name in names)
        if left:
            fail(f"removing what install_manifest.txt lists leaves {left}")
    print("ok   the install holds the programs and their pages, they work from there, and the manifest removes them")


if __name__ == "__main__":
    main()
