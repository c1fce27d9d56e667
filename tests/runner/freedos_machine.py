"""What the FreeDOS and MS-DOS runners share, whatever emulator boots the
machine.

The cases of one machine set-up (the diskettes in drives A and B, the
printer port) run in one boot: C: is a FAT16 hard disk that holds the DOS,
the programs, one directory per case and the results, laid out and checked
as for DOSBox. The command interpreter runs the shared case batch as its
start-up batch; a tiny program at its end makes the emulator quit, and the
results are read back from the disk image.

The two systems take the same disk, the same staging and the same reading
back; what tells them apart is the small table of a System: the boot
sector, the files that must be the root's first entries, the reserved
sectors, the SHELL line, and where a batch case's output goes.

FreeCOM's COMMAND /C keeps its own output to a file in a buffer that it does
not write out when it ends, so the messages of a batch case would be lost in
its OUT file. On FreeDOS a batch case's output goes to AUX instead, the
first serial port, which the emulator writes to a host file; marker lines
there cut it into the cases. MS-DOS's COMMAND /C keeps that output in the
file, and ends with the exit status of the batch file's last program.

The FreeDOS kernel, FreeCOM and the FAT16 boot sector are found at
../shared/freedos beside the project, or where BATCHLEVEL_FREEDOS_DIR points;
MS-DOS's files at ../shared/msdos, or where BATCHLEVEL_MSDOS_DIR points.
Without them every test of a runner is skipped, with the reason; under
continuous integration (CI=true) the test fails instead, naming the file.
"""

import concurrent.futures
import dataclasses
import os
import shutil
import struct
import subprocess
import tempfile
import time

import scenarios

# CTest reports a test that ends with this status as skipped.
SKIP_STATUS = 77
MBR_CODE = "/usr/lib/syslinux/mbr/mbr.bin"

# The hard disk: 16 heads, 63 sectors a track, 65 cylinders (32 MiB), one
# FAT16 partition from sector 63 to the end. The kernel reads the disk only
# when the partition's CHS values agree with that geometry, and the image is
# exactly that many sectors long, which Bochs insists on.
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PARTITION_START = 63
DISK_SECTORS = HEADS * SECTORS * CYLINDERS
PARTITION_OFFSET = PARTITION_START * 512

# Half the processors that this process may run on (taskset and cgroups
# limit them), at most four.
PARALLEL_BOOTS = max(1, min(4, len(os.sched_getaffinity(0)) // 2))

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1", TZ="UTC")


@dataclasses.dataclass(frozen=True)
class System:
    """What one DOS needs of the machine's hard disk and start-up."""

    name: str
    # The folder of its files beside the project, under shared, and the
    # environment variable that points elsewhere.
    folder: str
    variable: str
    # The files, in that folder, that go into the root first and in this
    # order, under their own names: the boot sector finds them there.
    first_files: tuple
    boot_sector: str
    # Whether the boot sector's OEM name (bytes 3 to 10) is the system's
    # own rather than mkfs.fat's, and how many reserved sectors the file
    # system has (None: as many as mkfs.fat chooses).
    own_oem_name: bool
    reserved_sectors: int | None
    # CONFIG.SYS's line that starts the command interpreter, which runs
    # C:\AUTOEXEC.BAT without asking for the date and time.
    shell_line: bytes
    # Where a batch case's output goes: a device between marker lines, or
    # None for the case's OUT file, and what takes the shell's own bytes
    # off that device's output (see cut_device_log).
    batch_device: str | None
    batch_trim: object = None
    # The length at which the shell cuts a batch line, where it runs a
    # longer line as a user would type it (scenarios.write_case_batch);
    # None where no case with a longer line runs.
    line_limit: int | None = None

    def directory(self):
        if os.environ.get(self.variable):
            return os.environ[self.variable]
        project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        return os.path.join(os.path.dirname(project), "shared", self.folder)

    def required_files(self):
        return self.first_files + (self.boot_sector,)

    def missing_files(self, directory=None):
        directory = directory or self.directory()
        return [name for name in self.required_files() if not os.path.isfile(os.path.join(directory, name))]

    def unavailable(self, directory=None):
        """Why the system cannot boot here, as one line, or None; and the
        status a test ends with for it: skipped, or failed under continuous
        integration, which must prove every platform."""
        directory = directory or self.directory()
        missing = self.missing_files(directory)
        if not missing:
            return None, 0
        if os.environ.get("CI") == "true":
            return (f"FAIL {self.name} file {os.path.join(directory, missing[0])} is missing"
                    f" (CI=true; set {self.variable})"), 1
        return f"no {self.name} files ({', '.join(missing)}) at {directory}; set {self.variable}", SKIP_STATUS


def without_shell_line(output):
    """A batch case's output without the empty line that COMMAND /C writes
    once it has started the batch file, before the batch file's first line:
    FreeCOM ends every command with one while echo is on, and a new FreeCOM
    starts with echo on. None when that line is missing."""
    return output[2:] if output.startswith(b"\r\n") else None


FREEDOS = System("FreeDOS", "freedos", "BATCHLEVEL_FREEDOS_DIR", ("KERNEL.SYS", "COMMAND.COM"), "BOOT16.BIN",
                 own_oem_name=False, reserved_sectors=None,
                 shell_line=b"SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\AUTOEXEC.BAT", batch_device="AUX",
                 batch_trim=without_shell_line)
# IO.SYS trusts a hard disk's parameter block only behind an MS-DOS OEM
# name, takes the reserved sectors as one whatever the boot sector says, and
# must be the root's first entry, MSDOS.SYS its second, both contiguous.
# MS-DOS's /P runs \AUTOEXEC.BAT and takes no file name.
MSDOS = System("MS-DOS", "msdos", "BATCHLEVEL_MSDOS_DIR", ("IO.SYS", "MSDOS.SYS", "COMMAND.COM"), "BOOT.BIN",
               own_oem_name=True, reserved_sectors=1, shell_line=b"SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P",
               batch_device=None, line_limit=scenarios.BATCH_LINE_LIMIT)
# Bochs' own BIOS needs the IO.SYS whose loader has the larger stack.
MSDOS_ROMBIOS = dataclasses.replace(MSDOS, first_files=("rombios/IO.SYS", "MSDOS.SYS", "COMMAND.COM"))

# What the FreeDOS tools outside the runners take.
FREEDOS_FILES = FREEDOS.required_files()


def freedos_directory():
    return FREEDOS.directory()


def missing_files(freedos):
    return FREEDOS.missing_files(freedos)


def chs(sector):
    cylinder, rest = divmod(sector, HEADS * SECTORS)
    head, index = divmod(rest, SECTORS)
    return bytes([head, (index + 1) | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def on_disk(disk):
    return f"{disk}@@{PARTITION_OFFSET}"


def make_empty_disk(disk, directory, system=FREEDOS):
    """A bootable hard disk image with the system (whose files are in
    directory) and nothing else."""
    with open(disk, "wb") as image:
        image.truncate(DISK_SECTORS * 512)
    partition_sectors = DISK_SECTORS - PARTITION_START
    layout = []
    if system.reserved_sectors is not None:
        # -a: no alignment, which would add reserved sectors of its own.
        layout = ["-R", str(system.reserved_sectors), "-a"]
    scenarios.run_tool(
        ["mkfs.fat", "-F", "16", "-h", str(PARTITION_START), "-g", f"{HEADS}/{SECTORS}", "--offset", str(PARTITION_START)]
        + layout + [disk, str(partition_sectors // 2)],
        env=MTOOLS_ENV,
    )
    with open(MBR_CODE, "rb") as handle:
        mbr_code = handle.read()[:440]
    with open(os.path.join(directory, system.boot_sector), "rb") as handle:
        boot_code = handle.read()
    entry = bytes([0x80]) + chs(PARTITION_START) + bytes([0x06]) + chs(DISK_SECTORS - 1)
    entry += struct.pack("<II", PARTITION_START, partition_sectors)
    with open(disk, "r+b") as image:
        image.write(mbr_code)
        image.seek(446)
        image.write(entry)
        image.seek(510)
        image.write(b"\x55\xaa")
        # The boot code goes over the new boot sector; the parameter block
        # that mkfs.fat wrote between its pieces stays.
        image.seek(PARTITION_OFFSET)
        sector = bytearray(image.read(512))
        head = 11 if system.own_oem_name else 3
        sector[0:head] = boot_code[0:head]
        sector[0x3E:0x1FE] = boot_code[0x3E:0x1FE]
        sector[0x24] = 0x80
        image.seek(PARTITION_OFFSET)
        image.write(sector)
    # The boot sector loads the kernel from the root; it goes in first, one
    # file at a time so that the order is kept.
    for name in system.first_files:
        mcopy(disk, [os.path.join(directory, name)], "::/")


def mcopy(disk, sources, target):
    for start in range(0, len(sources), 400):
        scenarios.run_tool(["mcopy", "-s", "-m", "-o", "-i", on_disk(disk)] + sources[start : start + 400] + [target],
                           env=MTOOLS_ENV)


def screen_rows(characters):
    """The 25 rows of 80 characters of a text screen, as report lines."""
    rows = [characters[row * 80 : row * 80 + 80].rstrip() for row in range(25)]
    return "\n".join("    | " + row for row in rows if row)


def write_start_files(root, quit_program, system=FREEDOS):
    """Puts beside the files of root what a boot needs besides the system:
    the CONFIG.SYS that runs AUTOEXEC.BAT without questions, and QUIT.COM,
    the last line of that batch file, which ends the emulator."""
    with open(os.path.join(root, "QUIT.COM"), "wb") as handle:
        handle.write(quit_program)
    with open(os.path.join(root, "CONFIG.SYS"), "wb") as handle:
        handle.write(system.shell_line + b"\r\n")


def make_disk(disk, base_disk, root):
    """A copy of the bare system disk that also holds the files of root."""
    shutil.copyfile(base_disk, disk)
    mcopy(disk, [os.path.join(root, name) for name in sorted(os.listdir(root))], "::/")


def boot_time_limit(numbered_cases, fixtures):
    """A boot that runs longer than this waits for something that never
    comes, such as a critical-error prompt: a minute for the boot and the
    short cases, more for every run and for every hundred files that go on
    C:."""
    files = sum(len(fixtures[case.fixture].entries) for _, case in numbered_cases if case.fixture)
    return 60 + 3 * sum(len(case.runs) for _, case in numbered_cases) + files // 50


class Group:
    """One boot's cases, staged: C: with its start-up batch, the diskette
    images, the printer's file and the serial port's file."""

    def __init__(self, key, numbered_cases, fixtures, programs, base_disk, work, quit_program, change_lines=None,
                 more_files=None, system=FREEDOS):
        self.key = key
        self.numbered_cases = numbered_cases
        self.fixtures = fixtures
        self.work = work
        self.system = system
        root = os.path.join(work, "c")
        scenarios.stage_drive_c(root, numbered_cases, fixtures, programs)
        # MS-DOS reads a batch line into 128 bytes, so a run whose line is
        # longer goes through a batch file of its own (scenarios.LONG_LINES).
        self.line_limit = system.line_limit
        scenarios.write_case_batch(os.path.join(root, "AUTOEXEC.BAT"), numbered_cases,
                                   ["SET PATH=C:\\BIN"], ["C:\\QUIT.COM"], batch_device=system.batch_device,
                                   change_lines=change_lines, line_limit=self.line_limit)
        write_start_files(root, quit_program, system)
        # The emulator's own programs besides QUIT.COM, by name.
        for name, program in (more_files or {}).items():
            with open(os.path.join(root, name), "wb") as handle:
                handle.write(program)
        self.root = root
        self.disk = os.path.join(work, "c.img")
        make_disk(self.disk, base_disk, root)
        a_name, b_name, printer_state, _ = key
        # For each drive: the image file, or one of scenarios.EMPTY_DRIVE,
        # scenarios.NO_DRIVE and None as the case gives them.
        # The size of each image, in kilobytes, is in drive_sizes.
        self.drives, self.drive_sizes = [], []
        for drive, name in (("a", a_name), ("b", b_name)):
            if name in fixtures:
                image = os.path.join(work, drive + ".img")
                scenarios.build_image(fixtures[name], image, os.path.join(work, "staging-" + drive))
                self.drives.append(image)
                self.drive_sizes.append(fixtures[name].image_size)
            else:
                self.drives.append(name)
                self.drive_sizes.append(None)
        self.printer_state = printer_state
        self.printer = None
        if printer_state != scenarios.NO_PRINTER:
            self.printer = os.path.join(work, "printer.bin")
            open(self.printer, "wb").close()
        self.serial = os.path.join(work, "aux.bin")
        self.time_limit = boot_time_limit(numbered_cases, fixtures)

    def results(self, platform):
        """The cases' results, read back from C: once the boot has ended."""
        out = os.path.join(self.work, "out")
        os.makedirs(out)
        listing = subprocess.run(["mdir", "-b", "-i", on_disk(self.disk), "::/OUT"], env=MTOOLS_ENV,
                                 capture_output=True, text=True, encoding="latin-1")
        for line in listing.stdout.split():
            name = line.rsplit("/", 1)[-1]
            scenarios.run_tool(["mcopy", "-n", "-i", on_disk(self.disk), "::/OUT/" + name,
                                os.path.join(out, name.upper())], env=MTOOLS_ENV)

        def left_behind(label, path):
            found = subprocess.run(["mdir", "-a", "-b", "-i", on_disk(self.disk), f"::/{label}/{path}"],
                                   env=MTOOLS_ENV, capture_output=True)
            return found.returncode == 0

        missed = {}
        if self.system.batch_device and os.path.exists(self.serial):
            with open(self.serial, "rb") as handle:
                missed = scenarios.cut_device_log(handle.read(), self.numbered_cases, out, self.system.batch_trim)
        # A case that checks the printer's bytes has the machine to itself,
        # so what the printer received is that case's.
        printer_problems = []
        if isinstance(self.printer_state, bytes):
            with open(self.printer, "rb") as handle:
                received = handle.read()
            if received != self.printer_state:
                printer_problems.append(f"the printer received {received!r}, expected {self.printer_state!r}")

        def more_problems(number, case):
            return missed.get(number, []) + (printer_problems if isinstance(case.printer, bytes) else [])

        def size_of(label, path):
            return scenarios.image_file_size(on_disk(self.disk), f"{label}/{path}")

        drive_a = self.drives[0] if self.drive_sizes[0] else None
        return scenarios.collect_results(out, self.numbered_cases, platform, left_behind, size_of, drive_a,
                                         more_problems, self.line_limit)


def group_key(number, case):
    # A case that checks the printer's bytes, or changes the machine while
    # DOS runs, has the machine to itself.
    own = number if isinstance(case.printer, bytes) or case.changes() else None
    return case.drive_a, case.drive_b, case.printer, own


def run_scenarios(arguments, platform, name, prefix, run_group, chosen=None, system=FREEDOS):
    """Runs the cases of the scenario files on this platform, a boot for each
    machine set-up and several boots at once. run_group(key, numbered_cases,
    fixtures, programs, base_disk, work) boots one group and gives its
    results and the seconds its boot took. chosen(case) says why a case that
    the platform could run is left out, or None; it leaves out no case of a
    file whose every case it would leave out."""
    directory = system.directory()
    reason, status = system.unavailable(directory)
    if status == 1:
        print(reason)
        failed = [(False, f"FAIL {case.source}: {case.title}\n  {reason}")
                  for path in arguments.scenario_files for case in scenarios.parse_file(path)[1]
                  if not case.skip_reason(platform)]
        scenarios.record_results(arguments, platform, failed)
        return status
    if reason:
        print(f"skipped: {reason}")
        skipped = [(True, f"skip {case.source}: {case.title} (not on {name}: {case.skip_reason(platform) or reason})")
                   for path in arguments.scenario_files for case in scenarios.parse_file(path)[1]]
        scenarios.record_results(arguments, platform, skipped)
        return SKIP_STATUS

    results = []
    groups = {}
    for path in arguments.scenario_files:
        fixtures, cases = scenarios.parse_file(path)
        # A file that the choice would leave out whole runs in full: it is
        # one short boot, and this machine is then a second witness of it.
        runnable = [case for case in cases if not case.skip_reason(platform)]
        choose = chosen if chosen and not all(chosen(case) for case in runnable) else None
        for number, case in enumerate(cases):
            reason = case.skip_reason(platform) or (choose(case) if choose else None)
            if reason:
                results.append((True, f"skip {case.source}: {case.title} (not on {name}: {reason})"))
                continue
            groups.setdefault((path,) + group_key(number, case), (fixtures, []))[1].append(case)

    if not groups:
        scenarios.record_results(arguments, platform, results)
        scenarios.report(results)
        print(f"skipped: no case of {' '.join(map(os.path.basename, arguments.scenario_files))} runs on {name}")
        return SKIP_STATUS

    work_root = tempfile.mkdtemp(prefix=prefix)
    base_disk = os.path.join(work_root, "base.img")
    make_empty_disk(base_disk, directory, system)

    def run(item):
        (_, *key), (fixtures, group) = item
        work = tempfile.mkdtemp(dir=work_root)
        try:
            return run_group(tuple(key), list(enumerate(group, 1)), fixtures, arguments.programs, base_disk, work)
        except scenarios.ScenarioError as error:
            return [(False, f"FAIL {case.source}: {case.title}\n  {error}") for case in group], 0.0

    started = time.monotonic()
    boot_seconds = 0.0
    try:
        with concurrent.futures.ThreadPoolExecutor(PARALLEL_BOOTS) as pool:
            for group_results, seconds in pool.map(run, groups.items()):
                results += group_results
                boot_seconds += seconds
    finally:
        if arguments.keep:
            print(f"kept {work_root}")
        else:
            shutil.rmtree(work_root, ignore_errors=True)
    scenarios.record_results(arguments, platform, results)
    print(f"{name}: {len(groups)} boots, {boot_seconds:.1f} s booted, {time.monotonic() - started:.1f} s in all")
    return scenarios.report(results)
