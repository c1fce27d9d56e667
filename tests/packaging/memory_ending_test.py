#!/usr/bin/env python3
"""A run whose memory runs out, or whose container is asked for more than it
can hold or for a position past its end, ends as a fatal run ends: a short
message on standard error, exit status 99, nothing on standard output.
Runs the helper built as the programs are: under wine, in the build's
prefix, when --prefix is given; else as a host program."""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runner"))
import run_wine  # noqa: E402

CASES = (
    ("new", b"Not enough memory\r\n"),
    ("string", b"Not enough memory\r\n"),
    ("vector", b"Not enough memory\r\n"),
    ("position", b"Internal error\r\n"),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", help="the wine prefix of a Windows build")
    parser.add_argument("helper")
    arguments = parser.parse_args()
    if arguments.prefix:
        env = run_wine.wine_environment(os.path.abspath(arguments.prefix))
        start = ["wine", arguments.helper]
    else:
        env = dict(os.environ)
        start = [os.path.abspath(arguments.helper)]
    failed = 0
    for way, message in CASES:
        # Through files: the wine processes that stay running would hold a
        # pipe open after the helper ends.
        with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as error:
            status = subprocess.run(start + [way], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=error, timeout=120).returncode
            output.seek(0)
            error.seek(0)
            written, diagnostic = output.read(), error.read()
        good = status == 99 and diagnostic == message and written == b""
        print(f"{'ok' if good else 'FAIL'} {way}: status {status}, stderr {diagnostic!r}, stdout {written!r}")
        failed += not good
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
