"""What the FreeDOS runners share, whatever emulator boots the machine.

The cases of one machine set-up (the diskettes in drives A and B, the
printer port) run in one boot: C: is a FAT16 hard disk that holds FreeDOS,
the programs, one directory per case and the results, laid out and checked
as for DOSBox. FreeCOM runs the shared case batch as its start-up batch; a
tiny program at its end makes the emulator quit, and the results are read
back from the disk image.

FreeCOM's COMMAND /C keeps its own output to a file in a buffer that it does
not write out when it ends, so the messages of a batch case would be lost in
its OUT file. A batch case's output goes to AUX instead, the first serial
port, which the emulator writes to a host file; marker lines there cut it
into the cases.

The FreeDOS kernel, FreeCOM and the FAT16 boot sector are found at
../shared/freedos beside the project, or where BATCHLEVEL_FREEDOS_DIR points.
Without them every test of a runner is skipped, with the reason.
"""

import concurrent.futures
import os
import shutil
import struct
import subprocess
import tempfile
import time

import scenarios

# CTest reports a test that ends with this status as skipped.
SKIP_STATUS = 77
FREEDOS_FILES = ("KERNEL.SYS", "COMMAND.COM", "BOOT16.BIN")
MBR_CODE = "/usr/lib/syslinux/mbr/mbr.bin"

# The hard disk: 16 heads, 63 sectors a track, 65 cylinders (32 MiB), one
# FAT16 partition from sector 63 to the end. The kernel reads the disk only
# when the partition's CHS values agree with that geometry, and the image is
# exactly that many sectors long, which Bochs insists on.
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PARTITION_START = 63
DISK_SECTORS = HEADS * SECTORS * CYLINDERS
PARTITION_OFFSET = PARTITION_START * 512

PARALLEL_BOOTS = max(1, min(4, (os.cpu_count() or 1) // 2))

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1", TZ="UTC")


def freedos_directory():
    if os.environ.get("BATCHLEVEL_FREEDOS_DIR"):
        return os.environ["BATCHLEVEL_FREEDOS_DIR"]
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(os.path.dirname(project), "shared", "freedos")


def missing_files(freedos):
    return [name for name in FREEDOS_FILES if not os.path.isfile(os.path.join(freedos, name))]


def chs(sector):
    cylinder, rest = divmod(sector, HEADS * SECTORS)
    head, index = divmod(rest, SECTORS)
    return bytes([head, (index + 1) | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def on_disk(disk):
    return f"{disk}@@{PARTITION_OFFSET}"


def make_empty_disk(disk, freedos):
    """A bootable hard disk image with FreeDOS and nothing else."""
    with open(disk, "wb") as image:
        image.truncate(DISK_SECTORS * 512)
    partition_sectors = DISK_SECTORS - PARTITION_START
    scenarios.run_tool(
        ["mkfs.fat", "-F", "16", "-h", str(PARTITION_START), "-g", f"{HEADS}/{SECTORS}", "--offset", str(PARTITION_START),
         disk, str(partition_sectors // 2)],
        env=MTOOLS_ENV,
    )
    with open(MBR_CODE, "rb") as handle:
        mbr_code = handle.read()[:440]
    with open(os.path.join(freedos, "BOOT16.BIN"), "rb") as handle:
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
        sector[0:3] = boot_code[0:3]
        sector[0x3E:0x1FE] = boot_code[0x3E:0x1FE]
        sector[0x24] = 0x80
        image.seek(PARTITION_OFFSET)
        image.write(sector)
    # The boot sector loads the kernel from the root; it goes in first.
    mcopy(disk, [os.path.join(freedos, "KERNEL.SYS"), os.path.join(freedos, "COMMAND.COM")], "::/")


def mcopy(disk, sources, target):
    for start in range(0, len(sources), 400):
        scenarios.run_tool(["mcopy", "-s", "-m", "-o", "-i", on_disk(disk)] + sources[start : start + 400] + [target],
                           env=MTOOLS_ENV)


def screen_rows(characters):
    """The 25 rows of 80 characters of a text screen, as report lines."""
    rows = [characters[row * 80 : row * 80 + 80].rstrip() for row in range(25)]
    return "\n".join("    | " + row for row in rows if row)


def write_start_files(root, quit_program):
    """Puts beside the files of root what a boot needs besides FreeDOS: the
    CONFIG.SYS that runs AUTOEXEC.BAT without questions, and QUIT.COM, the
    last line of that batch file, which ends the emulator."""
    with open(os.path.join(root, "QUIT.COM"), "wb") as handle:
        handle.write(quit_program)
    with open(os.path.join(root, "CONFIG.SYS"), "wb") as handle:
        handle.write(b"SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\AUTOEXEC.BAT\r\n")


def make_disk(disk, base_disk, root):
    """A copy of the bare FreeDOS disk that also holds the files of root."""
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
                 more_files=None):
        self.key = key
        self.numbered_cases = numbered_cases
        self.fixtures = fixtures
        self.work = work
        root = os.path.join(work, "c")
        scenarios.stage_drive_c(root, numbered_cases, fixtures, programs)
        scenarios.write_case_batch(os.path.join(root, "AUTOEXEC.BAT"), numbered_cases,
                                   ["SET PATH=C:\\BIN"], ["C:\\QUIT.COM"], batch_device="AUX",
                                   change_lines=change_lines)
        write_start_files(root, quit_program)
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
        if os.path.exists(self.serial):
            with open(self.serial, "rb") as handle:
                missed = scenarios.cut_device_log(handle.read(), self.numbered_cases, out, without_shell_line)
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
                                         more_problems)


def without_shell_line(output):
    """A batch case's output without the empty line that COMMAND /C writes
    once it has started the batch file, before the batch file's first line:
    FreeCOM ends every command with one while echo is on, and a new FreeCOM
    starts with echo on. None when that line is missing."""
    return output[2:] if output.startswith(b"\r\n") else None


def group_key(number, case):
    # A case that checks the printer's bytes, or changes the machine while
    # DOS runs, has the machine to itself.
    own = number if isinstance(case.printer, bytes) or case.changes() else None
    return case.drive_a, case.drive_b, case.printer, own


def run_scenarios(arguments, platform, name, prefix, run_group, chosen=None):
    """Runs the cases of the scenario files on this platform, a boot for each
    machine set-up and several boots at once. run_group(key, numbered_cases,
    fixtures, programs, base_disk, work) boots one group and gives its
    results and the seconds its boot took. chosen(case) says why a case that
    the platform could run is left out, or None; it leaves out no case of a
    file whose every case it would leave out."""
    freedos = freedos_directory()
    missing = missing_files(freedos)
    if missing:
        reason = f"no FreeDOS files ({', '.join(missing)}) at {freedos}; set BATCHLEVEL_FREEDOS_DIR"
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
    make_empty_disk(base_disk, freedos)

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
