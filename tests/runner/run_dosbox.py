#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, inside DOSBox.

All cases that share a diskette image (or have none) run in one DOSBox
start: a folder mounted as C: holds the programs, one directory per case and
the results. A batch file runs each case with its standard output redirected
to a file, then recovers the exit status with a descending ladder of
IF ERRORLEVEL tests that it shares among all cases.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

DOSBOX_TIME_LIMIT_SECONDS = 600


def write_batch(root, numbered_cases):
    lines = ["@ECHO OFF", "SET PATH=C:\\BIN;Z:\\"]
    for number, case in numbered_cases:
        label = f"K{number:03d}"
        lines += [
            f"CD \\{label}",
            f"SET CASE={label}",
            f"SET NEXT=N{number:03d}",
            f"{scenarios.dos_command_line(case)}>\\OUT\\{label}.TXT",
            "GOTO LADDER",
            f":N{number:03d}",
        ]
    lines += ["CD \\", "ECHO done>\\OUT\\DONE.TXT", "GOTO END", ":LADDER"]
    # Each test sends the highest matching status to its own label; a
    # redirection on an IF line would create the file even when the test
    # fails, so the ECHO stands on a line of its own.
    lines += [f"IF ERRORLEVEL {status} GOTO L{status}" for status in range(255, 0, -1)]
    lines += ["ECHO 0>\\OUT\\%CASE%.RC", "GOTO %NEXT%"]
    for status in range(255, 0, -1):
        lines += [f":L{status}", f"ECHO {status}>\\OUT\\%CASE%.RC", "GOTO %NEXT%"]
    # A batch file started from the start-up commands does not return to
    # them, so the batch itself ends DOSBox.
    lines += [":END", "EXIT"]
    with open(os.path.join(root, "RUN.BAT"), "wb") as batch:
        batch.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


def run_group(image_name, numbered_cases, fixtures, programs, work):
    root = os.path.join(work, "c")
    os.makedirs(os.path.join(root, "BIN"))
    os.makedirs(os.path.join(root, "OUT"))
    for program in glob.glob(os.path.join(programs, "*.COM")):
        shutil.copy(program, os.path.join(root, "BIN"))
    for number, case in numbered_cases:
        directory = os.path.join(root, f"K{number:03d}")
        os.makedirs(directory)
        if case.fixture:
            scenarios.build_directory(fixtures[case.fixture], directory)
        if case.batch:
            scenarios.install_batch_file(case, directory)
    write_batch(root, numbered_cases)

    autoexec = [f"mount c {root}"]
    if image_name:
        image = os.path.join(work, "a.img")
        scenarios.build_image(fixtures[image_name], image, os.path.join(work, "staging"))
        autoexec.append(f"imgmount a {image} -t floppy")
    autoexec += ["c:", "RUN.BAT"]
    config = os.path.join(work, "dosbox.conf")
    with open(config, "w") as handle:
        handle.write("[sdl]\nusescancodes=false\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n")
        handle.write("[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[dos]\nkeyboardlayout=none\n")
        handle.write("[autoexec]\n" + "\n".join(autoexec) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TZ="UTC")
    started = time.monotonic()
    subprocess.run(
        ["dosbox", "-conf", config, "-noconsole", "-exit"],
        env=env,
        cwd=work,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=DOSBOX_TIME_LIMIT_SECONDS,
    )
    seconds = time.monotonic() - started

    results = []
    if not os.path.exists(os.path.join(root, "OUT", "DONE.TXT")):
        results.append((False, f"FAIL DOSBox did not finish the batch for image {image_name}"))
    for number, case in numbered_cases:
        label = f"K{number:03d}"
        try:
            with open(os.path.join(root, "OUT", label + ".RC")) as handle:
                status = int(handle.read().strip())
            with open(os.path.join(root, "OUT", label + ".TXT"), "rb") as handle:
                stdout = handle.read()
        except (OSError, ValueError) as error:
            results.append((False, f"FAIL {case.source}: {case.title}\n  no result: {error}"))
            continue
        ok, text = scenarios.check_result(case, "dosbox", stdout, status)
        for path in case.absent:
            if os.path.lexists(os.path.join(root, label, path)):
                ok = False
                text += f"\nFAIL {case.source}: {path} is still there"
        results.append((ok, text))
    return results, seconds


def main():
    arguments = scenarios.main_arguments(__doc__)
    results = []
    total_seconds = 0.0
    for path in arguments.scenario_files:
        fixtures, cases = scenarios.parse_file(path)
        groups = {}
        for case in cases:
            if case.skip_reason("dosbox"):
                results.append((True, f"skip {case.source}: {case.title} (not on DOSBox: {case.skip_reason('dosbox')})"))
                continue
            groups.setdefault(case.drive_a, []).append(case)
        for image_name, group in groups.items():
            work = tempfile.mkdtemp(prefix="batchlevel-dosbox-")
            try:
                numbered = list(enumerate(group, 1))
                group_results, seconds = run_group(image_name, numbered, fixtures, arguments.programs, work)
                results += group_results
                total_seconds += seconds
            except (scenarios.ScenarioError, subprocess.TimeoutExpired) as error:
                results += [(False, f"FAIL {case.source}: {case.title}\n  {error}") for case in group]
            finally:
                if not arguments.keep:
                    shutil.rmtree(work, ignore_errors=True)
                else:
                    print(f"kept {work}")
    print(f"DOSBox time: {total_seconds:.1f} s")
    return scenarios.report(results)


if __name__ == "__main__":
    sys.exit(main())
