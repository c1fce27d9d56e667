#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, inside DOSBox.

All cases that share a diskette image (or have none) run in one DOSBox
start: a folder mounted as C: holds the programs, one directory per case and
the results. A batch file runs each case with its standard output redirected
to a file, then recovers the exit status with a descending ladder of
IF ERRORLEVEL tests that it shares among all cases.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

DOSBOX_TIME_LIMIT_SECONDS = 600


def run_group(image_name, numbered_cases, fixtures, programs, work):
    root = os.path.join(work, "c")
    scenarios.stage_drive_c(root, numbered_cases, fixtures, programs)
    # A batch file started from the start-up commands does not return to
    # them, so the batch itself ends DOSBox.
    scenarios.write_case_batch(os.path.join(root, "RUN.BAT"), numbered_cases, ["SET PATH=C:\\BIN;Z:\\"], ["EXIT"])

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

    left_behind, size_of = scenarios.case_folder_checks(root)
    results = scenarios.collect_results(os.path.join(root, "OUT"), numbered_cases, "dosbox", left_behind, size_of,
                                        image if image_name else None)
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
            if isinstance(case.printer, bytes):
                results.append((False, f"FAIL {case.source}: DOSBox keeps the printer's bytes to itself; mark the case"))
                continue
            if case.drive_a == scenarios.NO_DRIVE:
                results.append((False, f"FAIL {case.source}: DOSBox always has a drive A; mark the case"))
                continue
            image_name = None if case.drive_a == scenarios.EMPTY_DRIVE else case.drive_a
            groups.setdefault(image_name, []).append(case)
        for image_name, group in groups.items():
            with scenarios.work_folder(arguments, prefix="batchlevel-dosbox-") as work:
                try:
                    numbered = list(enumerate(group, 1))
                    group_results, seconds = run_group(image_name, numbered, fixtures, arguments.programs, work)
                    results += group_results
                    total_seconds += seconds
                except (scenarios.ScenarioError, subprocess.TimeoutExpired) as error:
                    results += [(False, f"FAIL {case.source}: {case.title}\n  {error}") for case in group]
    scenarios.record_results(arguments, "dosbox", results)
    print(f"DOSBox time: {total_seconds:.1f} s")
    return scenarios.report(results)


if __name__ == "__main__":
    sys.exit(main())
