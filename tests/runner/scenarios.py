"""Reads scenario files and builds their fixtures, for both runners.

The format is described in tests/scenarios/README.md.
"""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

# freedos is FreeDOS on QEMU, bochs the same FreeDOS disk on Bochs, msdos
# MS-DOS on QEMU, msdos-bochs the same MS-DOS disk on Bochs, windows the
# Windows programs in cmd.exe under wine.
PLATFORMS = ("host", "dosbox", "freedos", "bochs", "msdos", "msdos-bochs", "windows")
# "dos" names every DOS platform at once.
PLATFORM_GROUPS = {
    "host": ("host",),
    "dosbox": ("dosbox",),
    "freedos": ("freedos",),
    "bochs": ("bochs",),
    "msdos": ("msdos",),
    "msdos-bochs": ("msdos-bochs",),
    "dos": ("dosbox", "freedos", "bochs", "msdos", "msdos-bochs"),
    "windows": ("windows",),
}
# The changes that a case may make between two of its runs, while DOS runs
# on, and the platforms that can make them.
CHANGES = ("eject a", "eject b", "printer offline")
CHANGING_PLATFORMS = ("host", "bochs", "msdos-bochs")
# The platforms whose COMMAND /C ends with the exit status of the batch
# file's last program, where a batch run's exit line is checked.
BATCH_STATUS_PLATFORMS = ("msdos", "msdos-bochs")
# MS-DOS reads a batch line, and takes a typed line or COMMAND /C's, into
# 128 bytes: the line is cut after this many characters.
BATCH_LINE_LIMIT = 127
# The folder of C: that holds the batch files of the runs whose line is
# longer than that (write_case_batch).
LONG_LINES = "LONG"
# The programs that a case may run: the folders of tools/.
TOOLS = tuple(
    sorted(
        entry.name.upper()
        for entry in os.scandir(os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
        if entry.is_dir()
    )
)
IMAGE_SIZES = (360, 720, 1440)
NO_PRINTER = "none"
# What drive-a and drive-b take besides an image: a drive with no diskette
# in it, and no drive at all.
EMPTY_DRIVE = "empty"
NO_DRIVE = "none"


class ScenarioError(Exception):
    pass


@dataclass
class Entry:
    kind: str  # "file", "dir" or "label"
    path: str
    size: int = 0
    stamp: tuple | None = None
    readonly: bool = False
    hidden: bool = False
    system: bool = False


@dataclass
class Fixture:
    name: str
    image_size: int | None = None  # kilobytes, for a diskette image
    entries: list = field(default_factory=list)


@dataclass
class Run:
    """One program or batch file that a case runs, and what it must give."""

    program: str
    tail: str = ""
    # A batch file that the run starts in place of a program: its path; the
    # program is the name it has in the case's directory.
    batch: str | None = None
    exit_status: int | None = None
    stdout: bytes = b""
    # Platforms that give another result, each with its own expectation.
    differences: dict = field(default_factory=dict)
    # The changes made to the machine before this run, in their order.
    changes: list = field(default_factory=list)
    # On the host: the arguments that a shell hands over, each whole, in
    # place of the tail's pieces; None for those pieces.
    host_args: list | None = None

    def expected(self, platform):
        """The exit status and the standard output this platform must give.

        A batch file has no exit status of its own: a batch run's exit line
        is the status that COMMAND /C ends with on the platforms of
        BATCH_STATUS_PLATFORMS, that of the batch file's last program.
        Elsewhere, or without an exit line, the status is None and only the
        output counts."""
        difference = self.differences.get(platform)
        if difference is None:
            exit_status, stdout = self.exit_status, self.stdout
        else:
            exit_status = difference.exit_status if difference.exit_status is not None else self.exit_status
            stdout = difference.stdout if difference.stdout is not None else self.stdout
        if self.batch and platform not in BATCH_STATUS_PLATFORMS:
            exit_status = None
        return exit_status, stdout


@dataclass
class Case:
    title: str
    source: str
    fixture: str | None = None
    # An image name, EMPTY_DRIVE or NO_DRIVE; None is the platform's usual
    # drive: an empty drive A, no drive B.
    drive_a: str | None = None
    drive_b: str | None = None
    # The runs, one after the other in the same directory and the same boot.
    runs: list = field(default_factory=list)
    # Platforms the case cannot run on, each with the reason.
    skipped: dict = field(default_factory=dict)
    host_env: dict = field(default_factory=dict)
    # Under wine: a drive letter that the case's folder is, besides Z:.
    windows_drive: str | None = None
    absent: list = field(default_factory=list)
    # Paths that must be there after the run, each with the size it must
    # have, or None for any size.
    present: list = field(default_factory=list)
    # Further files that a batch case copies into its directory beside its
    # batch file, as paths from the scenario file's folder.
    batch_files: list = field(default_factory=list)
    # The bytes that must reach the printer, or NO_PRINTER for a machine
    # without a printer port; None leaves the printer as the platform has it.
    printer: bytes | str | None = None

    def skip_reason(self, platform):
        """Why the case does not run on this platform, or None."""
        return self.skipped.get(platform)

    def changes(self):
        """Every change that the case makes between its runs, in order."""
        return [change for run in self.runs for change in run.changes]


@dataclass
class Difference:
    """What one platform gives instead, and why."""

    reason: str
    exit_status: int | None = None
    stdout: bytes | None = None


def platforms_of(word, where):
    platforms = []
    for name in word.split(","):
        if name not in PLATFORM_GROUPS:
            raise ScenarioError(f"{where}: unknown platform {name}; one of {', '.join(PLATFORM_GROUPS)}")
        platforms += PLATFORM_GROUPS[name]
    return platforms


def tokenize(line, where):
    words = []
    index = 0
    while index < len(line):
        character = line[index]
        if character == " " or character == "\t":
            index += 1
            continue
        if character != '"':
            end = index
            while end < len(line) and line[end] not in " \t":
                end += 1
            words.append(line[index:end])
            index = end
            continue
        index += 1
        text = []
        while True:
            if index >= len(line):
                raise ScenarioError(f"{where}: unterminated string")
            character = line[index]
            if character == '"':
                index += 1
                break
            if character == "\\":
                code = line[index + 1 : index + 2]
                simple = {"\\": "\\", '"': '"', "t": "\t", "r": "\r", "n": "\n"}
                if code in simple:
                    text.append(simple[code])
                    index += 2
                elif code == "x":
                    text.append(chr(int(line[index + 2 : index + 4], 16)))
                    index += 4
                else:
                    raise ScenarioError(f"{where}: unknown escape \\{code}")
                continue
            text.append(character)
            index += 1
        words.append(text)  # a list marks a quoted word
    return ["".join(word) if isinstance(word, list) else word for word in words]


def parse_stamp(words, where):
    try:
        parsed = time.strptime(words[0] + " " + words[1], "%Y-%m-%d %H:%M:%S")
    except (ValueError, IndexError) as error:
        raise ScenarioError(f"{where}: bad stamp: {error}") from None
    return parsed[:6]


def parse_entry(words, where):
    kind = words[0]
    if kind == "label":
        return [Entry("label", words[1])]
    if kind == "dir":
        return [Entry("dir", words[1])]
    if kind == "file":
        paths, rest = [words[1]], words[2:]
    elif kind == "files":
        pattern, count = words[1], int(words[2])
        paths, rest = [pattern % number for number in range(1, count + 1)], words[3:]
    else:
        raise ScenarioError(f"{where}: unknown fixture line {kind}")
    options = {"size": 0, "stamp": None, "readonly": False, "hidden": False, "system": False}
    index = 0
    while index < len(rest):
        word = rest[index]
        if word == "size":
            options["size"] = int(rest[index + 1])
            index += 2
        elif word == "stamp":
            options["stamp"] = parse_stamp(rest[index + 1 : index + 3], where)
            index += 3
        elif word in ("readonly", "hidden", "system"):
            options[word] = True
            index += 1
        else:
            raise ScenarioError(f"{where}: unknown file option {word}")
    return [Entry("file", path, **options) for path in paths]


@dataclass
class Output:
    """A named block of expected output, which a case's output line takes."""

    name: str
    stdout: bytes = b""


def parse_file(path):
    fixtures, cases, _ = parse_blocks(path)
    return fixtures, cases


def parse_blocks(path):
    """The fixtures, the cases and the named output blocks of a scenario
    file."""
    fixtures, cases, outputs = {}, [], {}
    current = None
    with open(path, encoding="latin-1") as source:
        lines = source.read().split("\n")
    for number, line in enumerate(lines, 1):
        where = f"{os.path.basename(path)}:{number}"
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        words = tokenize(stripped, where)
        head = words[0]
        if current is None:
            if head == "fixture":
                current = Fixture(words[1])
            elif head == "image":
                size = int(words[2])
                if size not in IMAGE_SIZES:
                    raise ScenarioError(f"{where}: image size must be one of {IMAGE_SIZES}")
                current = Fixture(words[1], size)
            elif head == "output":
                if len(words) != 2:
                    raise ScenarioError(f"{where}: output NAME")
                current = Output(words[1])
            elif head == "use":
                # The output blocks of another scenario file.
                if len(words) != 2:
                    raise ScenarioError(f"{where}: use FILE")
                outputs.update(parse_blocks(os.path.join(os.path.dirname(os.path.abspath(path)), words[1]))[2])
                continue
            elif head == "case":
                current = Case(" ".join(words[1:]), where)
                differing = None
                # The changes read since the last run, for the next one.
                changes = []
            else:
                raise ScenarioError(f"{where}: expected fixture, image, output, use or case")
            continue
        if head == "end":
            if isinstance(current, Fixture):
                fixtures[current.name] = current
            elif isinstance(current, Output):
                outputs[current.name] = current
            else:
                end_case(current, changes)
                cases.append(current)
            current = None
            continue
        if isinstance(current, Fixture):
            current.entries.extend(parse_entry(words, where))
            continue
        if isinstance(current, Output):
            if head not in ("line", "lines", "stdout"):
                raise ScenarioError(f"{where}: an output block holds line, lines and stdout only")
            current.stdout += output_bytes(head, words, where, outputs)
            continue
        case = current
        run = case.runs[-1] if case.runs else None
        # Inside an "on" block, exit and output lines belong to the
        # platforms that block names.
        if differing and head in ("exit", "line", "lines", "stdout", "output"):
            if head == "exit" and run.batch and not any(p in BATCH_STATUS_PLATFORMS for p in differing_platforms):
                raise ScenarioError(f"{where}: a batch file leaves an exit status only where COMMAND /C passes it"
                                    f" on: {', '.join(BATCH_STATUS_PLATFORMS)}")
            for difference in differing:
                if head == "exit":
                    difference.exit_status = int(words[1])
                else:
                    if difference.stdout is None:
                        difference.stdout = b""
                    difference.stdout += output_bytes(head, words, where, outputs)
            continue
        if head in ("exit", "line", "lines", "stdout", "output", "on") and run is None:
            raise ScenarioError(f"{where}: {head} belongs to a run: run or batch first")
        change = " ".join(words[:2]).lower()
        if change in CHANGES:
            if run is None:
                raise ScenarioError(f"{where}: {change} stands between two runs")
            changes.append(change)
            differing = None
        elif head == "in":
            case.fixture = words[1]
        elif head == "drive-a":
            case.drive_a = words[1]
        elif head == "drive-b":
            case.drive_b = words[1]
        elif head == "printer":
            case.printer = NO_PRINTER if words[1] == NO_PRINTER else words[1].encode("latin-1")
        elif head == "run":
            program = words[1].upper()
            if program not in TOOLS:
                raise ScenarioError(f"{where}: unknown program {program}")
            case.runs.append(Run(program, words[2] if len(words) > 2 else "", changes=changes))
            changes, differing = [], None
        elif head == "batch":
            if len(words) < 2:
                raise ScenarioError(f"{where}: batch FILE [\"TAIL\"]")
            batch = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(path)), words[1]))
            program = os.path.basename(batch).upper()
            if not program.endswith((".BAT", ".CMD")) or not os.path.isfile(batch):
                raise ScenarioError(f"{where}: no batch file {words[1]}")
            case.runs.append(Run(program, words[2] if len(words) > 2 else "", batch, changes=changes))
            changes, differing = [], None
        elif head == "exit":
            run.exit_status = int(words[1])
        elif head in ("line", "lines", "stdout", "output"):
            run.stdout += output_bytes(head, words, where, outputs)
        elif head in ("only", "not"):
            if len(words) < 3:
                raise ScenarioError(f"{where}: {head} PLATFORMS \"REASON\"")
            named = platforms_of(words[1], where)
            for platform in PLATFORMS:
                if (platform in named) == (head == "not"):
                    case.skipped[platform] = words[2]
        elif head == "on":
            if len(words) < 3:
                raise ScenarioError(f"{where}: on PLATFORMS \"REASON\"")
            differing = []
            differing_platforms = platforms_of(words[1], where)
            for platform in differing_platforms:
                if platform in run.differences:
                    raise ScenarioError(f"{where}: a second difference for {platform}")
                run.differences[platform] = Difference(words[2])
                differing.append(run.differences[platform])
        elif head == "host-args":
            if run is None or run.batch or len(words) < 2:
                raise ScenarioError(f"{where}: host-args \"ARGUMENT\" ... follows a run")
            run.host_args = words[1:]
        elif head == "host-env":
            case.host_env[words[1]] = words[2]
        elif head == "windows-drive":
            if len(words) != 2 or len(words[1]) != 1 or not ("D" <= words[1].upper() <= "Y" or words[1].upper() == "A"):
                raise ScenarioError(f"{where}: windows-drive LETTER, A or a letter from D to Y")
            case.windows_drive = words[1].upper()
        elif head == "absent":
            case.absent.append(words[1])
        elif head == "present":
            if len(words) not in (2, 4) or (len(words) == 4 and words[2] != "size"):
                raise ScenarioError(f"{where}: present PATH [size N]")
            case.present.append((words[1], int(words[3]) if len(words) == 4 else None))
        elif head == "with":
            if len(words) != 2:
                raise ScenarioError(f"{where}: with FILE")
            case.batch_files.append(os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(path)), words[1])))
        else:
            raise ScenarioError(f"{where}: unknown case line {head}")
    if current is not None:
        raise ScenarioError(f"{path}: missing end")
    for case in cases:
        for name in (case.fixture, case.drive_a, case.drive_b):
            if name is not None and name not in fixtures and name not in (EMPTY_DRIVE, NO_DRIVE):
                raise ScenarioError(f"{case.source}: no fixture named {name}")
        if case.fixture and fixtures[case.fixture].image_size:
            raise ScenarioError(f"{case.source}: 'in' takes a directory fixture, not an image")
        for name in (case.drive_a, case.drive_b):
            if name in fixtures and not fixtures[name].image_size:
                raise ScenarioError(f"{case.source}: 'drive-a' and 'drive-b' take an image,"
                                    f" {EMPTY_DRIVE} or {NO_DRIVE}")
        if case.drive_a == NO_DRIVE and case.drive_b not in (None, NO_DRIVE):
            raise ScenarioError(f"{case.source}: a machine without drive A has no drive B")
        if any(run.program.endswith(".CMD") for run in case.runs) and any(
                platform not in case.skipped for platform in PLATFORMS if platform != "windows"):
            raise ScenarioError(f"{case.source}: a .CMD batch file runs in cmd.exe alone: only windows")
        if any(run.host_args is not None for run in case.runs) and any(
                platform not in case.skipped for platform in PLATFORMS if platform != "host"):
            raise ScenarioError(f"{case.source}: host-args hands over arguments, which only the host has: only host")
    for name in (EMPTY_DRIVE, NO_DRIVE):
        if name in fixtures:
            raise ScenarioError(f"{path}: {name} names a drive without a diskette, not a fixture")
    return fixtures, cases, outputs


def end_case(case, changes):
    """Checks a case once its end is read."""
    if not case.runs:
        raise ScenarioError(f"{case.source}: a case needs run and exit")
    if changes:
        raise ScenarioError(f"{case.source}: {changes[0]} stands between two runs, not after the last")
    for run in case.runs:
        if run.batch:
            if not case.skip_reason("host"):
                raise ScenarioError(f"{case.source}: a batch case needs a DOS command interpreter: only dos")
        elif run.exit_status is None:
            raise ScenarioError(f"{case.source}: a case needs run and exit")
    if case.changes():
        cannot = [p for p in PLATFORMS if p not in CHANGING_PLATFORMS and not case.skip_reason(p)]
        if cannot:
            raise ScenarioError(f"{case.source}: {', '.join(cannot)} cannot make a change while DOS runs;"
                                f" only {','.join(CHANGING_PLATFORMS)} \"REASON\"")


def output_bytes(head, words, where, outputs):
    if head == "output":
        if len(words) != 2 or words[1] not in outputs:
            raise ScenarioError(f"{where}: no output block named {words[1] if len(words) > 1 else ''}")
        return outputs[words[1]].stdout
    if head == "line":
        return expected_line(int(words[1]), words[2], where)
    if head == "lines":
        return expected_line(int(words[1]), words[2], where) * int(words[3])
    return words[1].encode("latin-1")


def expected_line(width, text, where):
    if len(text) > width:
        raise ScenarioError(f"{where}: line longer than its width")
    return (text + " " * (width - len(text)) + "\r\n").encode("latin-1")


def stamp_seconds(stamp):
    # Stamps are local time; the runners set TZ=UTC, so this is exact.
    return time.mktime(time.struct_time(stamp + (0, 0, -1)))


def build_directory(fixture, root):
    """Makes a directory fixture under root, as host files."""
    os.makedirs(root, exist_ok=True)
    readonly = []
    for entry in fixture.entries:
        target = os.path.join(root, entry.path)
        if entry.kind == "label" or entry.hidden or entry.system:
            raise ScenarioError(f"fixture {fixture.name}: labels, hidden and system files need an image")
        if entry.kind == "dir":
            os.makedirs(target, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as handle:
            handle.truncate(entry.size)
        if entry.stamp:
            seconds = stamp_seconds(entry.stamp)
            os.utime(target, (seconds, seconds))
        if entry.readonly:
            readonly.append(target)
    for target in readonly:
        os.chmod(target, 0o444)


def run_tool(arguments, **options):
    result = subprocess.run(arguments, capture_output=True, **options)
    if result.returncode != 0:
        raise ScenarioError(f"{' '.join(arguments[:3])} failed: {result.stderr.decode(errors='replace')}")


def build_image(fixture, path, staging):
    """Makes a FAT diskette image holding the fixture."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    if os.path.exists(path):
        os.remove(path)
    run_tool(["mkfs.fat", "-C", "-F", "12", "-f", "2", path, str(fixture.image_size)], env=env)
    plain = Fixture(fixture.name, None, [e for e in fixture.entries if e.kind != "label"])
    # Stage the files as host files first, then copy them in directory by
    # directory, so that a fixture of many files costs few mcopy calls.
    shutil.rmtree(staging, ignore_errors=True)
    staged = Fixture(fixture.name, None, [Entry(e.kind, e.path, e.size, e.stamp) for e in plain.entries])
    build_directory(staged, staging)
    for entry in plain.entries:
        if entry.kind == "dir":
            run_tool(["mmd", "-i", path, "::/" + entry.path], env=env)
    by_directory = {}
    for entry in plain.entries:
        if entry.kind == "file":
            by_directory.setdefault(os.path.dirname(entry.path), []).append(entry.path)
    for directory, paths in by_directory.items():
        for start in range(0, len(paths), 400):
            sources = [os.path.join(staging, p) for p in paths[start : start + 400]]
            run_tool(["mcopy", "-m", "-i", path] + sources + ["::/" + directory], env=env)
    for entry in plain.entries:
        flags = [flag for flag, on in (("+r", entry.readonly), ("+h", entry.hidden), ("+s", entry.system)) if on]
        if flags:
            run_tool(["mattrib", "-i", path] + flags + ["::/" + entry.path], env=env)
    for entry in fixture.entries:
        if entry.kind == "label":
            run_tool(["mlabel", "-i", path, "::" + entry.path], env=env)


def host_arguments(run):
    """The argument list of a host run: its host-args, or the list that makes
    the host rebuild exactly its tail. The host puts one blank in front of
    each argument, so the tail's pieces between single blanks, empty ones
    too, give back every run of blanks; and no argument holds a blank, which
    the host would take as a blank of a name."""
    if run.host_args is not None:
        return run.host_args
    if run.tail == "":
        return []
    if run.tail[0] != " ":
        raise ScenarioError("a tail without a leading blank cannot reach a host program")
    return run.tail[1:].split(" ")


def dos_command_line(run):
    """The line that a DOS runner's batch file uses for a run, before
    the redirection of its standard output.

    DOS does not redirect the output of a batch file started by its name or
    by CALL, so a second command interpreter runs it: COMMAND /C takes the
    redirection for everything the batch file writes, and returns when the
    batch file ends. The exit status it leaves is that of the batch file's
    last program on MS-DOS (BATCH_STATUS_PLATFORMS), and says nothing about
    the batch file elsewhere. The batch processor expands %, so a literal
    one is written twice; %COMSPEC% itself is expanded, to the interpreter
    the DOS started with."""
    tail = run.tail.replace("%", "%%")
    if run.batch:
        return f"%COMSPEC% /C {run.program}{tail}"
    return f"{run.program}{tail}"


def install_batch_file(case, run, directory):
    """Copies the batch file of a batch run, and the files of its case's with
    lines, into the case's directory, with the CR LF line ends that DOS
    reads."""
    for source_path, name in [(run.batch, run.program)] + [(f, os.path.basename(f).upper()) for f in case.batch_files]:
        with open(source_path, "rb") as source:
            text = source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        with open(os.path.join(directory, name), "wb") as target:
            target.write(text)


def case_label(number):
    """The case's directory on C:, and the name of its first run's results."""
    return f"K{number:03d}"


def run_label(number, index):
    """The name of a run's results: the case's label, with a letter from B
    on for the runs after the first."""
    return case_label(number) + ("" if index == 0 else chr(ord("A") + index))


def stage_drive_c(root, numbered_cases, fixtures, programs):
    """Lays out what a DOS runner's drive C: holds, as host files under root:
    the programs in BIN, one directory per case with its fixture, and OUT for
    the results."""
    os.makedirs(os.path.join(root, "BIN"))
    os.makedirs(os.path.join(root, "OUT"))
    for name in sorted(os.listdir(programs)):
        if name.endswith(".COM"):
            shutil.copy(os.path.join(programs, name), os.path.join(root, "BIN"))
    for number, case in numbered_cases:
        directory = os.path.join(root, case_label(number))
        os.makedirs(directory)
        if case.fixture:
            build_directory(fixtures[case.fixture], directory)
        for run in case.runs:
            if run.batch:
                install_batch_file(case, run, directory)


def status_search(low, high):
    """Batch lines that find the exit status, known to lie from low to high,
    by halving the range with IF ERRORLEVEL (true when the status is that
    value or more), and write it beside the case's output. Eight tests find
    any status: a DOS shell takes long for each line it runs, and little for
    a jump. Labels stay within the eight characters that a DOS shell reads."""
    if low == high:
        return [f"ECHO {low}>\\OUT\\%CASE%.RC", "GOTO %NEXT%"]
    middle = (low + high + 1) // 2
    # The lower half follows at once; only the upper half needs a label.
    # A redirection on an IF line would create the file even when the test
    # fails, so the ECHO stands on a line of its own.
    return (
        [f"IF ERRORLEVEL {middle} GOTO S{middle}_{high}"]
        + status_search(low, middle - 1)
        + [f":S{middle}_{high}"]
        + status_search(middle, high)
    )


def batch_markers(label):
    """The lines that stand before and after a batch case's output when it
    goes to a device: they cut that device's log into the cases."""
    return f"#BEGIN {label}#\r\n".encode(), f"#END {label}#\r\n".encode()


def write_case_batch(path, numbered_cases, first_lines, last_lines, batch_device=None, change_lines=None,
                     line_limit=None):
    """Writes the batch file that runs the cases one after the other on a DOS
    shell. Each case runs in its own directory with the standard output of
    each run redirected to OUT; one search of IF ERRORLEVEL tests, shared by
    all runs, writes its exit status beside it. OUT\\DONE.TXT tells that the
    batch got to its end; last_lines then end the DOS session.

    With batch_device, the batch runs write to that device instead, between
    the marker lines of batch_markers, for a DOS shell whose COMMAND /C loses
    its own output to a file; cut_device_log then makes their OUT files.
    change_lines(change) gives the lines that make a change to the machine
    between two runs of a case.

    With line_limit, the length at which the shell cuts a batch line, a run
    whose line with its redirection would be longer runs as the shell runs
    such a line typed by a user: as the one line of a batch file of its own
    in the folder LONG_LINES beside path, which the shell cuts there as it
    cuts a typed line, through COMMAND /C with the redirection. Only a
    shell whose COMMAND /C keeps the batch file's output in the file and
    ends with its last program's status can do that. Every line written is
    checked against the limit."""
    lines = ["@ECHO OFF"] + first_lines
    long_lines = {}
    for number, case in numbered_cases:
        lines.append(f"CD \\{case_label(number)}")
        for index, run in enumerate(case.runs):
            label = run_label(number, index)
            for change in run.changes:
                lines += change_lines(change)
            lines += [f"SET CASE={label}", f"SET NEXT=N{label[1:]}"]
            if run.batch and batch_device:
                begin, end = (marker.decode().rstrip() for marker in batch_markers(label))
                lines += [
                    f"ECHO {begin}>{batch_device}",
                    f"{dos_command_line(run)}>{batch_device}",
                    f"ECHO {end}>{batch_device}",
                ]
            else:
                line = f"{dos_command_line(run)}>\\OUT\\{label}.TXT"
                if line_limit and len(line) > line_limit:
                    long_lines[label] = dos_command_line(run)
                    line = f"%COMSPEC% /C \\{LONG_LINES}\\{label}.BAT>\\OUT\\{label}.TXT"
                lines.append(line)
            lines += ["GOTO LADDER", f":N{label[1:]}"]
    lines += ["CD \\", "ECHO done>\\OUT\\DONE.TXT", "GOTO END", ":LADDER"]
    lines += status_search(0, 255)
    lines += [":END"] + last_lines
    if line_limit:
        too_long = [line for line in lines if len(line) > line_limit]
        if too_long:
            raise ScenarioError(f"the case batch's line {too_long[0][:60]!r} is longer than the"
                                f" {line_limit} characters that the shell reads")
    with open(path, "wb") as batch:
        batch.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
    if long_lines:
        folder = os.path.join(os.path.dirname(path), LONG_LINES)
        os.makedirs(folder, exist_ok=True)
        for label, line in long_lines.items():
            with open(os.path.join(folder, label + ".BAT"), "wb") as batch:
                batch.write(f"@ECHO OFF\r\n{line}\r\n".encode("latin-1"))


def cut_line(run, line_limit):
    """Whether the shell that reads line_limit characters of a line cuts the
    run's line, so that the program gets less of the tail than the case
    gives: such a run passes only where the case says what the platform
    gives for the cut line."""
    return bool(line_limit) and len(dos_command_line(run)) > line_limit


def cut_device_log(log, numbered_cases, out, trim=None):
    """Writes into the folder out the output of each batch case found in log,
    the bytes the device of write_case_batch received, as that case's OUT
    file. trim(output) gives what is left of a case's output once the
    platform's own additions are taken off, or None when they are missing.
    A case without its markers or additions gets no file; the problems
    returned, a list for each such case's number, say what it missed, for
    collect_results to report with that case's own result."""
    problems = {}
    for number, case, index, run in numbered_runs(numbered_cases):
        if not run.batch:
            continue
        label = run_label(number, index)
        begin, end = batch_markers(label)
        start = log.find(begin)
        stop = log.find(end, start + len(begin)) if start >= 0 else -1
        if stop < 0:
            problems.setdefault(number, []).append(f"the device got no markers for {label}")
            continue
        output = log[start + len(begin) : stop]
        trimmed = trim(output) if trim else output
        if trimmed is None:
            problems.setdefault(number, []).append(f"the shell's own output is missing from {output[:400]!r}")
            continue
        with open(os.path.join(out, label + ".TXT"), "wb") as handle:
            handle.write(trimmed)
    return problems


def numbered_runs(numbered_cases):
    """Every run of the cases, with its case's number and its own index."""
    for number, case in numbered_cases:
        for index, run in enumerate(case.runs):
            yield number, case, index, run


def with_problems(ok, text, problems):
    """A case's result once the problems found beside its standard output
    and exit status count too: one result for the case, so that it is
    counted once, and one that says FAIL from its first line when any
    problem was found."""
    if not problems:
        return ok, text
    if text.startswith("ok   "):
        text = "FAIL " + text[len("ok   ") :]
    return False, text + "".join(f"\n  {problem}" for problem in problems)


def collect_results(out, numbered_cases, platform, left_behind, size_of=None, drive_a=None, more_problems=None,
                    line_limit=None):
    """Checks each case's results in the folder out (OUT of drive C: as host
    files), one result for each case. left_behind(label, path) tells whether
    the case's directory still holds that path, size_of(label, path) the
    size of that file there or None; drive_a is the image that was in drive
    A. more_problems(number, case), where given, lists what the runner
    itself found wrong with the case, such as the printer's bytes.
    line_limit is the length at which the platform's shell cuts a line
    (write_case_batch)."""
    results = []
    if not os.path.exists(os.path.join(out, "DONE.TXT")):
        results.append((False, f"FAIL {platform} did not finish the batch"))
    for number, case in numbered_cases:
        problems = list(more_problems(number, case)) if more_problems else []
        outcomes = []
        for index, run in enumerate(case.runs):
            label = run_label(number, index)
            try:
                with open(os.path.join(out, label + ".RC")) as handle:
                    status = int(handle.read().strip())
                with open(os.path.join(out, label + ".TXT"), "rb") as handle:
                    stdout = handle.read()
            except (OSError, ValueError) as error:
                outcomes = None
                problems.append(f"no result of run {index + 1}: {error}")
                break
            outcomes.append((stdout, status))
            if cut_line(run, line_limit) and platform not in run.differences:
                problems.append(f"the line of run {index + 1}, {len(dos_command_line(run))} characters, is cut after"
                                f" {line_limit} on {platform}, and the case does not say what the cut line gives"
                                f" there (on {platform}); it gave exit status {status} and {stdout[:200]!r}")
        if outcomes is None:
            results.append(with_problems(False, f"FAIL {case.source}: {case.title}", problems))
            continue
        ok, text = check_result(case, platform, outcomes)
        label = case_label(number)
        sizes = None if size_of is None else lambda path, label=label: size_of(label, path)
        problems += check_files(case, sizes, drive_a, lambda path, label=label: left_behind(label, path))
        results.append(with_problems(ok, text, problems))
    return results


def host_file_size(path):
    """The size of the host file at path, or None when there is none."""
    return os.path.getsize(path) if os.path.isfile(path) else None


def case_folder_checks(root):
    """left_behind(label, path) and size_of(label, path) for collect_results,
    where the cases' directories are host folders under root."""

    def left_behind(label, path):
        return os.path.lexists(os.path.join(root, label, path))

    def size_of(label, path):
        return host_file_size(os.path.join(root, label, path))

    return left_behind, size_of


def on_drive_a(path):
    """The path on the diskette in drive A that a present or absent line
    names with A:/, or None for a path in the case's directory."""
    return path[3:] if path[:3].upper() == "A:/" else None


def image_file_size(image, path):
    """The size of the file at path on a FAT image (mtools' image@@offset
    names a partition), or None when there is none."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
    with tempfile.TemporaryDirectory(prefix="batchlevel-entry-") as scratch:
        copy = os.path.join(scratch, "entry")
        found = subprocess.run(["mcopy", "-n", "-i", image, "::/" + path, copy], env=env, capture_output=True)
        if found.returncode != 0 or not os.path.isfile(copy):
            return None
        return os.path.getsize(copy)


def check_files(case, size_of, drive_a, left_behind=None):
    """What the case's present and absent lines find wrong after the run:
    size_of(path) gives the size of a file in the case's directory or None,
    drive_a is the image in drive A. left_behind(path), where given, answers
    for absent paths in the case's directory instead."""
    problems = []

    def size(path):
        diskette_path = on_drive_a(path)
        if diskette_path is None:
            return size_of(path) if size_of else None
        return image_file_size(drive_a, diskette_path) if drive_a else None

    for path, wanted in case.present:
        if on_drive_a(path) is None and size_of is None:
            problems.append(f"this runner cannot look for {path}")
            continue
        found = size(path)
        if found is None:
            problems.append(f"{path} is missing")
        elif wanted is not None and found != wanted:
            problems.append(f"{path} has {found} bytes, expected {wanted}")
    for path in case.absent:
        if on_drive_a(path) is None and left_behind is not None:
            there = left_behind(path)
        else:
            there = size(path) is not None
        if there:
            problems.append(f"{path} is still there")
    return problems


def check_result(case, platform, outcomes):
    """Whether the runs gave what the platform must give, and the report
    line. outcomes holds the standard output and the exit status of each run."""
    lines = [f"FAIL {case.source}: {case.title}"]
    for index, (run, (stdout, status)) in enumerate(zip(case.runs, outcomes)):
        wanted_status, wanted_stdout = run.expected(platform)
        if wanted_status is None:
            status = None
        if status == wanted_status and stdout == wanted_stdout:
            continue
        which = f" of run {index + 1}" if len(case.runs) > 1 else ""
        if status != wanted_status:
            lines.append(f"  exit status{which} {status}, expected {wanted_status}")
        if stdout != wanted_stdout:
            lines.append(f"  stdout{which} {stdout[:400]!r}")
            lines.append(f"  wanted {wanted_stdout[:400]!r}")
            for offset, (got, wanted) in enumerate(zip(stdout, wanted_stdout)):
                if got != wanted:
                    lines.append(f"  first difference at byte {offset}")
                    break
            else:
                lines.append(f"  lengths {len(stdout)} and {len(wanted_stdout)}")
    if len(lines) == 1:
        return True, f"ok   {case.source}: {case.title}"
    return False, "\n".join(lines)


def main_arguments(description, more=None):
    import argparse

    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    if more:
        more(parser)
    parser.add_argument("--programs", required=True, help="build directory that holds the programs")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("scenario_files", nargs="+")
    arguments = parser.parse_args()
    arguments.programs = os.path.abspath(arguments.programs)
    return arguments


@contextlib.contextmanager
def work_folder(arguments, prefix=None, path=None):
    """A folder for one group of cases: a new temporary one (prefix), or path
    made empty. It is removed afterwards, with whatever permissions a case
    took away from it, unless --keep asked to keep it."""
    if path is None:
        path = tempfile.mkdtemp(prefix=prefix)
    else:
        remove_folder(path)
        os.makedirs(path)
    try:
        yield path
    finally:
        if arguments.keep:
            print(f"kept {path}")
        else:
            remove_folder(path)


def remove_folder(path):
    subprocess.run(["chmod", "-R", "u+rwx", path], capture_output=True)
    shutil.rmtree(path, ignore_errors=True)


RESULTS_FOLDER = "scenario-results"


def record_results(arguments, platform, results):
    """Writes the outcome of every case into the folder scenario-results of
    the build whose programs ran, one file for each platform and scenario
    file, for the table that scripts/test-all prints at its end
    (results_table.py). A result is one of passed, failed and skipped; a
    skipped one keeps its reason."""
    import json

    records = []
    for ok, text in results:
        first = text.split("\n", 1)[0]
        case = first[5:]
        if first.startswith("skip "):
            reason = re.search(r" \(not on [^:]+: (.*)\)$", case)
            records.append({"case": case[: reason.start()] if reason else case, "result": "skipped",
                            "reason": reason.group(1) if reason else "no reason given"})
        else:
            records.append({"case": case, "result": "passed" if ok else "failed"})
    folder = os.path.join(arguments.programs, RESULTS_FOLDER)
    os.makedirs(folder, exist_ok=True)
    names = "+".join(os.path.splitext(os.path.basename(f))[0] for f in arguments.scenario_files)
    with open(os.path.join(folder, f"{platform}.{names}.json"), "w") as handle:
        json.dump({"platform": platform, "cases": records}, handle, indent=0)


def report(results):
    failures = [text for ok, text in results if not ok]
    skipped = [text for ok, text in results if ok and text.startswith("skip")]
    for ok, text in results:
        print(text)
    print(f"{len(results) - len(failures) - len(skipped)} passed, {len(skipped)} skipped, {len(failures)} failed")
    sys.stdout.flush()
    return 1 if failures else 0


__all__ = [
    "Case",
    "Run",
    "Fixture",
    "ScenarioError",
    "build_directory",
    "build_image",
    "check_result",
    "cut_device_log",
    "dos_command_line",
    "install_batch_file",
    "host_arguments",
    "main_arguments",
    "numbered_runs",
    "run_label",
    "parse_file",
    "report",
]
