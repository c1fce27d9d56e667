#!/usr/bin/env python3
"""Runs scenarios against the DOS programs of a build, on FreeDOS in QEMU.

The cases of one machine set-up (the diskettes in drives A and B, the
printer port) run in one boot: C: is a FAT16 hard disk that holds the
programs, one directory per case and the results, laid out and checked as
for DOSBox. FreeCOM runs the shared case batch as its start-up batch; a tiny
program at its end makes QEMU quit, and the results are read back from the
disk image.

FreeCOM's COMMAND /C keeps its own output to a file in a buffer that it does
not write out when it ends, so the messages of a batch case would be lost in
its OUT file. A batch case's output goes to AUX instead, the first serial
port, which QEMU writes to a host file; marker lines there cut it into the
cases.

The FreeDOS kernel, FreeCOM and the FAT16 boot sector are found at
../shared/freedos beside the project, or where BATCHLEVEL_FREEDOS_DIR points.
Without them every test here is skipped, with the reason.
"""

import concurrent.futures
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402

# CTest reports a test that ends with this status as skipped.
SKIP_STATUS = 77
FREEDOS_FILES = ("KERNEL.SYS", "COMMAND.COM", "BOOT16.BIN")
MBR_CODE = "/usr/lib/syslinux/mbr/mbr.bin"

# The hard disk: 16 heads, 63 sectors a track, 65 cylinders (32 MiB), one
# FAT16 partition from sector 63 to the end. The kernel reads the disk only
# when the partition's CHS values agree with that geometry.
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PARTITION_START = 63
DISK_SECTORS = HEADS * SECTORS * CYLINDERS
PARTITION_OFFSET = PARTITION_START * 512

# Writes 0 to QEMU's debug-exit port: the emulator ends, with status 1.
QUIT_PROGRAM = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xCD, 0x20])
QUIT_STATUS = 1

# A boot that runs longer than this waits for something that never comes,
# such as a critical-error prompt: a minute for the boot and the short
# cases, more for every case and for every hundred files that go on C:.
def boot_time_limit(numbered_cases, fixtures):
    files = sum(len(fixtures[case.fixture].entries) for _, case in numbered_cases if case.fixture)
    return 60 + 3 * len(numbered_cases) + files // 50
PARALLEL_BOOTS = max(1, min(4, (os.cpu_count() or 1) // 2))

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1", TZ="UTC")


def freedos_directory():
    if os.environ.get("BATCHLEVEL_FREEDOS_DIR"):
        return os.environ["BATCHLEVEL_FREEDOS_DIR"]
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(os.path.dirname(project), "shared", "freedos")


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


def qemu_arguments(disk, images, printer, monitor, serial=None):
    arguments = ["qemu-system-i386", "-m", "16", "-display", "none", "-no-reboot", "-nic", "none",
                 "-serial", "none" if serial is None else f"file:{serial}",
                 "-monitor", f"unix:{monitor},server,nowait",
                 "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                 "-drive", f"if=ide,index=0,format=raw,file={disk}", "-boot", "c"]
    a, b = images
    arguments += ["-drive", f"if=floppy,index=0,format=raw,file={a}" if a else "if=floppy,index=0"]
    if b:
        arguments += ["-drive", f"if=floppy,index=1,format=raw,file={b}"]
    else:
        # One diskette drive, as DOSBox and most test machines report.
        arguments += ["-global", "isa-fdc.fdtypeB=none"]
    arguments += ["-parallel", "none" if printer is None else f"file:{printer}"]
    return arguments


def screen_text(monitor, work):
    """What the text screen shows, read through QEMU's monitor."""
    dump = os.path.join(work, "screen.bin")
    try:
        with socket.socket(socket.AF_UNIX) as connection:
            connection.settimeout(10)
            connection.connect(monitor)
            # A file name that starts with a slash needs quotes: the size before
            # it would be read as a division.
            connection.sendall(f"pmemsave 0xb8000 4000 \"{dump}\"\n".encode())
            # The monitor has done the command when it shows its prompt again.
            answer = b""
            while answer.count(b"(qemu)") < 2:
                answer += connection.recv(4096)
        with open(dump, "rb") as handle:
            cells = handle.read()[0::2]
    except OSError as error:
        return f"(no screen: {error})"
    return screen_rows(cells.decode("cp437"))


def screen_rows(characters):
    """The 25 rows of 80 characters of a text screen, as report lines."""
    rows = [characters[row * 80 : row * 80 + 80].rstrip() for row in range(25)]
    return "\n".join("    | " + row for row in rows if row)


def write_start_files(root):
    """Puts beside the files of root what a boot needs besides FreeDOS: the
    CONFIG.SYS that runs AUTOEXEC.BAT without questions, and QUIT.COM, the
    last line of that batch file, which ends QEMU."""
    with open(os.path.join(root, "QUIT.COM"), "wb") as handle:
        handle.write(QUIT_PROGRAM)
    with open(os.path.join(root, "CONFIG.SYS"), "wb") as handle:
        handle.write(b"SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P=C:\\AUTOEXEC.BAT\r\n")


def make_disk(disk, base_disk, root):
    """A copy of the bare FreeDOS disk that also holds the files of root."""
    shutil.copyfile(base_disk, disk)
    mcopy(disk, [os.path.join(root, name) for name in sorted(os.listdir(root))], "::/")


def boot(disk, images, printer, serial, limit, work):
    """Boots FreeDOS from disk until QUIT.COM ends QEMU; the problems seen,
    as failed results, and the seconds the boot took."""
    monitor = os.path.join(work, "monitor.sock")
    started = time.monotonic()
    problems = []
    process = subprocess.Popen(qemu_arguments(disk, images, printer, monitor, serial), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        output, _ = process.communicate(timeout=limit)
        if process.returncode != QUIT_STATUS:
            problems.append((False, f"FAIL QEMU ended with status {process.returncode}: {output[-400:]!r}"))
    except subprocess.TimeoutExpired:
        screen = screen_text(monitor, work)
        process.kill()
        process.communicate()
        problems.append((False, f"FAIL FreeDOS did not end within {limit} s; the screen showed:\n{screen}"))
    return problems, time.monotonic() - started


def run_group(key, numbered_cases, fixtures, programs, base_disk, work):
    a_name, b_name, printer_state, _ = key
    root = os.path.join(work, "c")
    scenarios.stage_drive_c(root, numbered_cases, fixtures, programs)
    scenarios.write_case_batch(os.path.join(root, "AUTOEXEC.BAT"), numbered_cases, ["SET PATH=C:\\BIN"],
                               ["C:\\QUIT.COM"], batch_device="AUX")
    write_start_files(root)
    disk = os.path.join(work, "c.img")
    make_disk(disk, base_disk, root)

    images = []
    for drive, name in (("a", a_name), ("b", b_name)):
        if name is None:
            images.append(None)
            continue
        image = os.path.join(work, drive + ".img")
        scenarios.build_image(fixtures[name], image, os.path.join(work, "staging-" + drive))
        images.append(image)
    printer = None
    if printer_state != scenarios.NO_PRINTER:
        printer = os.path.join(work, "printer.bin")
        open(printer, "wb").close()
    serial = os.path.join(work, "aux.bin")
    results, seconds = boot(disk, images, printer, serial, boot_time_limit(numbered_cases, fixtures), work)

    out = os.path.join(work, "out")
    os.makedirs(out)
    listing = subprocess.run(["mdir", "-b", "-i", on_disk(disk), "::/OUT"], env=MTOOLS_ENV, capture_output=True,
                             text=True, encoding="latin-1")
    for line in listing.stdout.split():
        name = line.rsplit("/", 1)[-1]
        scenarios.run_tool(["mcopy", "-n", "-i", on_disk(disk), "::/OUT/" + name, os.path.join(out, name.upper())],
                           env=MTOOLS_ENV)

    def left_behind(label, path):
        found = subprocess.run(["mdir", "-a", "-b", "-i", on_disk(disk), f"::/{label}/{path}"], env=MTOOLS_ENV,
                               capture_output=True)
        return found.returncode == 0

    if os.path.exists(serial):
        with open(serial, "rb") as handle:
            results += scenarios.cut_device_log(handle.read(), numbered_cases, out, without_shell_line)
    def size_of(label, path):
        return scenarios.image_file_size(on_disk(disk), f"{label}/{path}")

    results += scenarios.collect_results(out, numbered_cases, "freedos", left_behind, size_of, images[0])
    if isinstance(printer_state, bytes):
        with open(printer, "rb") as handle:
            received = handle.read()
        if received != printer_state:
            case = numbered_cases[0][1]
            results.append((False, f"FAIL {case.source}: {case.title}\n  the printer received {received!r},"
                                   f" expected {printer_state!r}"))
    return results, seconds


def without_shell_line(output):
    """A batch case's output without the empty line that COMMAND /C writes
    once it has started the batch file, before the batch file's first line:
    FreeCOM ends every command with one while echo is on, and a new FreeCOM
    starts with echo on. None when that line is missing."""
    return output[2:] if output.startswith(b"\r\n") else None


def group_key(number, case):
    # A case that checks the printer's bytes has the printer to itself.
    own = number if isinstance(case.printer, bytes) else None
    return case.drive_a, case.drive_b, case.printer, own


def main():
    arguments = scenarios.main_arguments(__doc__)
    freedos = freedos_directory()
    missing = [name for name in FREEDOS_FILES if not os.path.isfile(os.path.join(freedos, name))]
    if missing:
        reason = f"no FreeDOS files ({', '.join(missing)}) at {freedos}; set BATCHLEVEL_FREEDOS_DIR"
        print(f"skipped: {reason}")
        skipped = [(True, f"skip {case.source}: {case.title} (not on FreeDOS: {case.skip_reason('freedos') or reason})")
                   for path in arguments.scenario_files for case in scenarios.parse_file(path)[1]]
        scenarios.record_results(arguments, "freedos", skipped)
        return SKIP_STATUS

    results = []
    groups = {}
    for path in arguments.scenario_files:
        fixtures, cases = scenarios.parse_file(path)
        for number, case in enumerate(cases):
            if case.skip_reason("freedos"):
                results.append((True, f"skip {case.source}: {case.title} (not on FreeDOS: {case.skip_reason('freedos')})"))
                continue
            groups.setdefault((path,) + group_key(number, case), (fixtures, []))[1].append(case)

    work_root = tempfile.mkdtemp(prefix="batchlevel-freedos-")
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
    scenarios.record_results(arguments, "freedos", results)
    print(f"FreeDOS: {len(groups)} boots, {boot_seconds:.1f} s in QEMU, {time.monotonic() - started:.1f} s in all")
    return scenarios.report(results)


if __name__ == "__main__":
    sys.exit(main())
