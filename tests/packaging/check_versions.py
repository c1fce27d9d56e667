#!/usr/bin/env python3
"""Checks that every place which states the version agrees with
CHANGELOG.md: the CMake project's version, release and release date, the
built manual pages' dates and footers, the built Debian changelog, and the
FreeDOS package's LSM block as the DOS build writes it. The dates are the
newest release's. While CHANGELOG.md has an Unreleased section above that
release, the version is a later one marked as no release (1.1.0-dev, and
1.1.0~dev for Debian); without one, it is the release's own."""

import argparse
import datetime
import email.utils
import glob
import os
import re
import subprocess
import sys
import tempfile


def changelog_release(source):
    """The version and date of the newest release of CHANGELOG.md, and
    whether an Unreleased section stands above it."""
    unreleased = False
    with open(os.path.join(source, "CHANGELOG.md")) as handle:
        for line in handle:
            unreleased = unreleased or re.match(r"## Unreleased\s*$", line) is not None
            found = re.match(r"## (\S+) - (\d{4}-\d{2}-\d{2})\s*$", line)
            if found:
                return found.group(1), datetime.date.fromisoformat(found.group(2)), unreleased
    return None, None, unreleased


def numbers(version):
    return tuple(int(part) for part in version.split("."))


def version_problems(version, release, unreleased):
    """Whether the build's version says what CHANGELOG.md says: a release's
    own number, or a later one marked as no release."""
    found = re.fullmatch(r"(\d+\.\d+\.\d+)(?:-([a-z]+))?", version)
    if not found:
        return [f"version {version} is not of the form X.Y.Z or X.Y.Z-dev"]
    if not unreleased:
        return [] if version == release else [f"version {version}, wanted the release's {release}"]
    if not found.group(2) or numbers(found.group(1)) <= numbers(release):
        return [f"version {version} for unreleased changes, wanted a later one than {release} with -dev"]
    return []


def page_problems(build, version, date):
    problems = []
    long_date = f"{date:%B} {date.day}, {date.year}"
    pages = sorted(glob.glob(os.path.join(build, "man", "*.[17]")))
    if not pages:
        problems.append("no built manual page")
    for page in pages:
        with open(page) as handle:
            text = handle.read()
        name = os.path.basename(page)
        dated = re.search(r"^\.Dd (.*)$", text, re.MULTILINE)
        if not dated or dated.group(1) != long_date:
            problems.append(f"{name}: .Dd {dated.group(1) if dated else 'missing'}, wanted {long_date}")
        footer = re.search(r"^\.Os (.*)$", text, re.MULTILINE)
        if not footer or footer.group(1) != f"batchlevel {version}":
            problems.append(f"{name}: .Os {footer.group(1) if footer else 'missing'}, wanted batchlevel {version}")
    return problems


def debian_problems(build, version, date):
    path = os.path.join(build, "debian", "changelog.Debian")
    with open(path) as handle:
        text = handle.read()
    problems = []
    heading = re.match(r"batchlevel \(([^)-]+)-[^)]+\)", text)
    # Debian sorts X.Y.Z~dev before X.Y.Z.
    upstream = version.replace("-", "~", 1)
    if not heading or heading.group(1) != upstream:
        problems.append(f"changelog.Debian: first entry {heading.group(1) if heading else 'missing'}, wanted {upstream}")
    trailer = re.search(r"^ -- .*>  (.+)$", text, re.MULTILINE)
    stamp = email.utils.parsedate_to_datetime(trailer.group(1)).date() if trailer else None
    if stamp != date:
        problems.append(f"changelog.Debian: first entry of {stamp}, wanted {date}")
    return problems


def lsm_problems(source, cmake, version, date, release_date):
    """The LSM block written as the DOS build writes it, from the build's
    own version and release date."""
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "BATCHLVL.LSM")
        subprocess.run([cmake, f"-DSOURCE={os.path.join(source, 'dist', 'BATCHLVL.LSM')}", f"-DTARGET={target}",
                        f"-DPROJECT_VERSION={version}", f"-DBATCHLEVEL_RELEASE_DATE={release_date}", "-P",
                        os.path.join(source, "cmake", "dos-text.cmake")], check=True)
        with open(target, newline="") as handle:
            fields = dict(re.findall(r"^([\w-]+):\s*(.*?)\r$", handle.read(), re.MULTILINE))
    problems = []
    if fields.get("Version") != version:
        problems.append(f"BATCHLVL.LSM: Version {fields.get('Version')}, wanted {version}")
    if fields.get("Entered-date") != date.isoformat():
        problems.append(f"BATCHLVL.LSM: Entered-date {fields.get('Entered-date')}, wanted {date}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--version", required=True, help="the version that the build calls itself")
    parser.add_argument("--release", required=True, help="the newest release that the build names")
    parser.add_argument("--release-date", required=True, help="the CMake project's release date, YYYY-MM-DD")
    arguments = parser.parse_args()
    release, date, unreleased = changelog_release(arguments.source)
    if release is None:
        print("FAIL CHANGELOG.md has no entry of the form '## VERSION - YYYY-MM-DD'")
        return 1
    print(f"CHANGELOG.md: {release} of {date}{', then unreleased changes' if unreleased else ''}")
    version = arguments.version
    problems = version_problems(version, release, unreleased)
    if arguments.release != release:
        problems.append(f"CMake release {arguments.release}, wanted {release}")
    if arguments.release_date != date.isoformat():
        problems.append(f"CMake release date {arguments.release_date}, wanted {date}")
    problems += page_problems(arguments.build, version, date)
    problems += debian_problems(arguments.build, version, date)
    problems += lsm_problems(arguments.source, arguments.cmake, arguments.version, date, arguments.release_date)
    for problem in problems:
        print("FAIL", problem)
    print("ok" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
