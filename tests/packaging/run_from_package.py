#!/usr/bin/env python3
"""Unpacks the FreeDOS package into a scratch folder and runs scenarios with
the programs of its BIN folder, as a user who installed the package would
run them. The runner is any scenario runner that takes --programs."""

import argparse
import os
import subprocess
import sys
import tempfile
import zipfile


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--package", required=True, help="the FreeDOS package zip")
    parser.add_argument("--runner", required=True, help="the scenario runner to call")
    parser.add_argument("scenario_files", nargs="+")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="batchlevel-package-") as scratch:
        with zipfile.ZipFile(arguments.package) as package:
            package.extractall(scratch)
        programs = os.path.join(scratch, "BIN")
        print(f"programs from {arguments.package}: {sorted(os.listdir(programs))}")
        sys.stdout.flush()
        run = subprocess.run([sys.executable, arguments.runner, "--programs", programs, *arguments.scenario_files])
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
