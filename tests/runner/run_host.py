#!/usr/bin/env python3
"""Runs scenarios against the host programs of a build."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

# A run that takes longer than this has hung; no tool ever needs it.
HANG_LIMIT_SECONDS = 20


# The printer once a case takes it off line: a device that refuses every
# byte. A drive whose diskette is taken out is a drive map that names
# nothing, as the host shows an empty drive.
OFFLINE_PRINTER = "/dev/full"


def run_case(case, fixtures, programs, work, emulator=None):
    if case.skip_reason("host"):
        return True, f"skip {case.source}: {case.title} (not on the host: {case.skip_reason('host')})"
    directory = os.path.join(work, "cwd")
    os.makedirs(directory)
    if case.fixture:
        scenarios.build_directory(fixtures[case.fixture], directory)
    images = {}
    for name in [case.drive_a, case.drive_b] + [n for n in fixtures if any("{image:" + n + "}" in v for v in case.host_env.values())]:
        if name in fixtures and name not in images:
            images[name] = os.path.join(work, name + ".img")
            scenarios.build_image(fixtures[name], images[name], os.path.join(work, "staging-" + name))
    env = dict(os.environ)
    env["TZ"] = "UTC"
    # Nothing of the machine's own drives or printer is touched: drives and
    # printer point at paths that do not exist unless the case says more.
    # The host tells no drive from an empty one: both are a drive map that
    # names nothing.
    env["BATCHLEVEL_DRIVE_A"] = images.get(case.drive_a, os.path.join(work, "no-drive-a"))
    env["BATCHLEVEL_DRIVE_B"] = images.get(case.drive_b, os.path.join(work, "no-drive-b"))
    env["BATCHLEVEL_PRN"] = os.path.join(work, "no-printer")
    printer = os.path.join(work, "printer")
    if isinstance(case.printer, bytes):
        open(printer, "wb").close()
        env["BATCHLEVEL_PRN"] = printer
    for name, value in case.host_env.items():
        for image, path in images.items():
            value = value.replace("{image:" + image + "}", path)
        env[name] = value.replace("{dir}", directory)
    outcomes = []
    stderr = b""
    for run in case.runs:
        for change in run.changes:
            if change == "printer offline":
                env["BATCHLEVEL_PRN"] = OFFLINE_PRINTER
            else:
                drive = change.split()[1].upper()
                env["BATCHLEVEL_DRIVE_" + drive] = os.path.join(work, "no-drive-" + drive.lower())
        program = [os.path.join(programs, run.program.lower())]
        if emulator:
            program = [emulator] + program
        try:
            result = subprocess.run(
                program + scenarios.host_arguments(run),
                cwd=directory,
                env=env,
                stdin=subprocess.DEVNULL,
                capture_output=True,
                timeout=HANG_LIMIT_SECONDS,
            )
        except subprocess.TimeoutExpired:
            return False, f"FAIL {case.source}: {case.title}\n  no end within {HANG_LIMIT_SECONDS} s"
        outcomes.append((result.stdout, result.returncode))
        if run.expected("host")[0] != 99:
            stderr += result.stderr
    ok, text = scenarios.check_result(case, "host", outcomes)
    problems = []
    if isinstance(case.printer, bytes):
        with open(printer, "rb") as handle:
            received = handle.read()
        if received != case.printer:
            problems.append(f"the printer received {received!r}, expected {case.printer!r}")

    def size_of(path):
        return scenarios.host_file_size(os.path.join(directory, path))

    problems += scenarios.check_files(case, size_of, images.get(case.drive_a),
                                      lambda path: os.path.lexists(os.path.join(directory, path)))
    ok, text = scenarios.with_problems(ok, text, problems)
    if stderr:
        text += f"\n  stderr: {stderr[:300]!r}"
    return ok, text


def more_arguments(parser):
    # A cross build's programs run through qemu-user; its results are that
    # processor's, while the cases are those of the host.
    parser.add_argument("--emulator", help="the program that runs the programs, for a build for another processor")
    parser.add_argument("--platform", default="host", help="the platform the results are recorded under")


def main():
    arguments = scenarios.main_arguments(__doc__, more_arguments)
    results = []
    for path in arguments.scenario_files:
        fixtures, cases = scenarios.parse_file(path)
        for case in cases:
            with scenarios.work_folder(arguments, prefix="batchlevel-host-") as work:
                try:
                    results.append(run_case(case, fixtures, arguments.programs, work, arguments.emulator))
                except scenarios.ScenarioError as error:
                    results.append((False, f"FAIL {case.source}: {case.title}\n  {error}"))
    scenarios.record_results(arguments, arguments.platform, results)
    return scenarios.report(results)


if __name__ == "__main__":
    sys.exit(main())
