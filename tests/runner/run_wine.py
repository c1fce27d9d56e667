#!/usr/bin/env python3
"""Runs scenarios against the Windows programs of a build, under wine.

Every case of a scenario file runs from one batch file in one `wine cmd /c`
start, since a start costs seconds: each case in a directory of its own,
its standard output redirected to a file, its exit status written beside it
from %ERRORLEVEL%. The wine prefix lives in the build folder; --make-prefix
makes it once for a test run (under a time limit, tried twice) and keeps its
wineserver running, --stop-prefix stops that server, and only that one.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

PREFIX_TIME_LIMIT_SECONDS = 120
BATCH_TIME_LIMIT_SECONDS = 600
# How long a file that a run removed may still stand after the run's end.
GONE_WAIT_SECONDS = 2.0
# How many times a batch that wine's cmd.exe ended before its first command
# is made again (run_file).
BATCH_RESTARTS = 2
# The environment names that a case may set; each case starts with none.
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
CASE_VARIABLES = ("BATCHLEVEL_DRIVE_A", "BATCHLEVEL_DRIVE_B", "BATCHLEVEL_PRN", "BATCHLEVEL_HOST_WORK_AREA")


def wine_environment(prefix):
    """Keeps wine from offering to install anything and from writing its own
    messages, and points it at the prefix of this build."""
    return dict(os.environ, WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=", WINEDEBUG="-all", TZ="UTC")


def make_prefix(prefix):
    env = wine_environment(prefix)
    # Written once the prefix is complete, so that a prefix that a stopped
    # run left half made is made again.
    marker = os.path.join(prefix, "batchlevel-prefix-made")

    for attempt in (1, 2):
        if os.path.exists(marker):
            break
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(prefix)
        try:
            # Nothing of wine is captured: a wineserver that a start leaves
            # behind would hold the pipes open. The server is started to
            # stay, so that wineboot need not wait for it to go idle, and is
            # stopped again, which saves the registry.
            subprocess.run(["wineserver", "-p"], env=env, timeout=PREFIX_TIME_LIMIT_SECONDS, **QUIET)
            booted = subprocess.run(["wine", "wineboot", "-i"], env=env, timeout=PREFIX_TIME_LIMIT_SECONDS, **QUIET)
            subprocess.run(["wineserver", "-k"], env=env, timeout=PREFIX_TIME_LIMIT_SECONDS, **QUIET)
            subprocess.run(["wineserver", "-w"], env=env, timeout=PREFIX_TIME_LIMIT_SECONDS, **QUIET)
            if booted.returncode == 0 and os.path.exists(os.path.join(prefix, "system.reg")):
                open(marker, "w").close()
        except subprocess.TimeoutExpired:
            subprocess.run(["wineserver", "-k"], env=env, **QUIET)
            print(f"making the wine prefix took over {PREFIX_TIME_LIMIT_SECONDS} s (attempt {attempt})")
    if not os.path.exists(marker):
        print("no wine prefix")
        return 1
    # A diskette drive or printer of the machine would show through the
    # prefix's device links; the cases name their own.
    # A case's own drive letter, which a runner in parallel may be using,
    # stays: it leads into that runner's case folders.
    # Runners in parallel remove the same links: one may be gone already.
    for name in os.listdir(os.path.join(prefix, "dosdevices")):
        link = os.path.join(prefix, "dosdevices", name)
        if name in ("c:", "z:"):
            continue
        try:
            if os.sep + "wine-cases" + os.sep not in os.readlink(link):
                os.remove(link)
        except (FileNotFoundError, OSError):
            pass
    # The server stays until --stop-prefix, so that each scenario file does
    # not pay for its start. The services that wine starts with its first
    # program stay as long, holding what that program had open: they start
    # here, with nothing of a caller's open.
    subprocess.run(["wineserver", "-p"], env=env, **QUIET)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, timeout=PREFIX_TIME_LIMIT_SECONDS, **QUIET)
    return 0


def stop_prefix(prefix):
    subprocess.run(["wineserver", "-k"], env=wine_environment(prefix), **QUIET)
    return 0


def run_program(program, prefix):
    """Runs one program under wine, its output shown, its status passed on.

    The output goes through a file: the wine processes that the start leaves
    running would hold a pipe open after the program ends."""
    sys.stdout.flush()
    with tempfile.TemporaryFile() as output:
        result = subprocess.run(["wine", program], env=wine_environment(prefix), stdin=subprocess.DEVNULL,
                                stdout=output, stderr=subprocess.STDOUT, timeout=BATCH_TIME_LIMIT_SECONDS)
        output.seek(0)
        sys.stdout.buffer.write(output.read())
    return result.returncode


def windows_path(path):
    """A host path as wine shows it: drive Z: is the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def cmd_command_line(run):
    """The run's line as cmd.exe must read it to hand the program the tail
    as written: cmd.exe takes ^ for its escape and & | < > for its own
    outside quotes, so there each is escaped with ^."""
    line = scenarios.dos_command_line(run)
    escaped, quoted = [], False
    for character in line:
        if character == '"':
            quoted = not quoted
        elif not quoted and character in "^&|<>":
            escaped.append("^")
        escaped.append(character)
    return "".join(escaped)


def case_commands(number, case, directory, images, out, work):
    label = scenarios.case_label(number)
    values = {name: windows_path(os.path.join(work, "nothing-here")) for name in CASE_VARIABLES[:3]}
    values["BATCHLEVEL_HOST_WORK_AREA"] = ""
    if case.drive_a in images:
        values["BATCHLEVEL_DRIVE_A"] = windows_path(images[case.drive_a])
    if case.drive_b in images:
        values["BATCHLEVEL_DRIVE_B"] = windows_path(images[case.drive_b])
    if isinstance(case.printer, bytes):
        printer = os.path.join(work, label + ".PRN")
        open(printer, "wb").close()
        values["BATCHLEVEL_PRN"] = windows_path(printer)
    for name, value in case.host_env.items():
        for image, path in images.items():
            value = value.replace("{image:" + image + "}", windows_path(path))
        values[name] = value.replace("{dir}", windows_path(directory))
    lines = [f"CD /D {windows_path(directory)}"]
    lines += [f"SET {name}={value}" for name, value in values.items()]
    for index, run in enumerate(case.runs):
        result = windows_path(os.path.join(out, scenarios.run_label(number, index)))
        # The redirection comes first, so that a tail that ends in a digit is
        # not taken for the handle of a redirection.
        lines.append(f">{result}.TXT {cmd_command_line(run)}")
        if not run.batch:
            # Now and then wine's cmd.exe fails to start a program that is
            # there, and says so by status 9009 (about one run of the Windows
            # stage in ten). No program of this build can end with it, as an
            # exit status is a byte and a crash's is an NTSTATUS, and a run
            # that never started changed nothing: so such a run is made again,
            # twice at most, and a third 9009 still fails the case.
            for _ in range(2):
                lines.append(f'IF "%ERRORLEVEL%"=="9009" >{result}.TXT {cmd_command_line(run)}')
        lines.append(f">{result}.RC ECHO %ERRORLEVEL%")
    return lines


def missing_program(case, programs):
    """Why the case cannot run with this build's programs, or None."""
    for run in case.runs:
        if not run.batch and not os.path.exists(os.path.join(programs, run.program + ".EXE")):
            return f"this build has no {run.program}.EXE"
    return None


def run_file(path, programs, prefix, work):
    fixtures, cases = scenarios.parse_file(path)
    results, runnable = [], []
    for case in cases:
        reason = case.skip_reason("windows") or missing_program(case, programs)
        if reason:
            results.append((True, f"skip {case.source}: {case.title} (not on Windows: {reason})"))
        else:
            runnable.append(case)
    if not runnable:
        return results, 0.0
    out = os.path.join(work, "OUT")
    os.makedirs(out)
    images = {}
    for case in runnable:
        named = [case.drive_a, case.drive_b] + [n for n in fixtures if any("{image:" + n + "}" in v for v in case.host_env.values())]
        for name in named:
            if name in fixtures and name not in images:
                images[name] = os.path.join(work, name + ".img")
                scenarios.build_image(fixtures[name], images[name], os.path.join(work, "staging-" + name))
    # The cases run in one batch; a case whose folder is a drive letter of
    # its own runs in a batch of its own, the letter a link of the prefix's
    # while it runs.
    batches = [(None, [])]
    numbered = list(enumerate(runnable, 1))
    for number, case in numbered:
        directory = os.path.join(work, scenarios.case_label(number))
        os.makedirs(directory)
        if case.fixture:
            scenarios.build_directory(fixtures[case.fixture], directory)
        for run in case.runs:
            if run.batch:
                scenarios.install_batch_file(case, run, directory)
        commands = case_commands(number, case, directory, images, out, work)
        if case.windows_drive == "A":
            # cmd.exe's own drive A: (what COPY writes to) is an empty folder
            # of the case's, while the programs read the case's image there.
            folder = directory + "-A"
            os.makedirs(folder)
            batches.append((("A", folder), commands))
        elif case.windows_drive:
            batches.append(((case.windows_drive, directory), commands))
        else:
            batches[0][1].extend(commands)
    seconds = 0.0
    for index, (drive, commands) in enumerate(batches):
        lines = ["@ECHO OFF", f"SET PATH={windows_path(programs)};%PATH%"] + commands
        if index == 0:
            lines += [f">{windows_path(os.path.join(out, 'DONE.TXT'))} ECHO done"]
        batch = os.path.join(work, f"RUN{index}.BAT")
        with open(batch, "wb") as handle:
            handle.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
        link = os.path.join(prefix, "dosdevices", drive[0].lower() + ":") if drive else None
        # Now and then, on a busy machine, wine's cmd.exe ends a batch before
        # its first command, and no output of any run appears: every run's
        # line begins with the redirection that makes its output file. Such a
        # batch changed nothing, so it is made again, twice at most; a batch
        # that started is never made again, since its commands have effects.
        for attempt in range(1 + BATCH_RESTARTS):
            outputs_before = set(os.listdir(out))
            if link:
                # One that a stopped run left behind is replaced.
                if os.path.lexists(link):
                    os.unlink(link)
                os.symlink(os.path.abspath(drive[1]), link)
            started = time.monotonic()
            status = None
            try:
                status = subprocess.run(["wine", "cmd", "/c", windows_path(batch)], env=wine_environment(prefix),
                                        cwd=work, timeout=BATCH_TIME_LIMIT_SECONDS, **QUIET).returncode
            except subprocess.TimeoutExpired:
                results.append((False, f"FAIL {path}: a batch did not end within {BATCH_TIME_LIMIT_SECONDS} s"))
            finally:
                if link and os.path.lexists(link):
                    os.unlink(link)
            seconds += time.monotonic() - started
            if status is None or set(os.listdir(out)) != outputs_before or attempt == BATCH_RESTARTS:
                break
            print(f"note {path}: wine's cmd.exe ended batch {batch} before its first command "
                  f"(status {status}); it is made again")

    there, size_of = scenarios.case_folder_checks(work)

    def left_behind(label, path):
        # wine's server removes a file marked for deletion only once the
        # process that marked it has gone, and may tell of the process's end
        # before that: a file that a case's last run removed is waited for,
        # GONE_WAIT_SECONDS at most.
        deadline = time.monotonic() + GONE_WAIT_SECONDS
        while there(label, path) and time.monotonic() < deadline:
            time.sleep(0.01)
        return there(label, path)

    # Files on drive A are looked for on the image that case had there.
    by_image = {}
    for number, case in numbered:
        by_image.setdefault(images.get(case.drive_a), []).append((number, case))
    for image, group in by_image.items():
        results += scenarios.collect_results(out, group, "windows", left_behind, size_of, image)
    for number, case in numbered:
        if isinstance(case.printer, bytes):
            with open(os.path.join(work, scenarios.case_label(number) + ".PRN"), "rb") as handle:
                received = handle.read()
            if received != case.printer:
                results.append((False, f"FAIL {case.source}: the printer received {received!r}, expected {case.printer!r}"))
    return results, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", required=True, help="the wine prefix of this test run")
    parser.add_argument("--make-prefix", action="store_true")
    parser.add_argument("--stop-prefix", action="store_true")
    parser.add_argument("--run-program", help="a Windows program to run under wine, its status passed on")
    parser.add_argument("--programs", help="build directory that holds the programs")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("scenario_files", nargs="*")
    arguments = parser.parse_args()
    prefix = os.path.abspath(arguments.prefix)
    if arguments.make_prefix:
        return make_prefix(prefix)
    if arguments.stop_prefix:
        return stop_prefix(prefix)
    if make_prefix(prefix) != 0:
        return 1
    if arguments.run_program:
        return run_program(arguments.run_program, prefix)
    programs = arguments.programs = os.path.abspath(arguments.programs)
    results = []
    total = 0.0
    for path in arguments.scenario_files:
        # In the build folder, where wine's drive Z: shows it.
        folder = os.path.join(programs, "wine-cases", os.path.splitext(os.path.basename(path))[0])
        with scenarios.work_folder(arguments, path=folder) as work:
            try:
                file_results, seconds = run_file(path, programs, prefix, work)
                results += file_results
                total += seconds
            except scenarios.ScenarioError as error:
                results.append((False, f"FAIL {path}\n  {error}"))
    scenarios.record_results(arguments, "windows", results)
    print(f"wine time: {total:.1f} s")
    return scenarios.report(results)


if __name__ == "__main__":
    sys.exit(main())
