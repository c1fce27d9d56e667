#!/usr/bin/env python3
"""Diskette images for the tests and the fuzzers, made with mkfs.fat and
mtools and then, for the damaged ones, patched byte by byte.

Run as a program, it writes every image into a directory:
    images.py OUTDIR [--small]
--small leaves out the images above 360 KB, for a fuzzer's seed corpus.
"""
import os
import struct
import subprocess
import sys
import tempfile

MKFS = next((path for path in ("/usr/sbin/mkfs.fat", "/sbin/mkfs.fat") if os.path.exists(path)), "mkfs.fat")


def _run(*command):
    environment = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)


# Every file copied in gets this modification time (2024-05-01 10:00:00
# UTC), so that two files of one image have the same DOS stamp: mcopy would
# stamp each with the time of its copy, and two copies on either side of a
# two-second step would make DATEDUEL's answer depend on the clock.
STAMP = 1714557600


def _copy_in(image, work, target, name, size):
    path = os.path.join(work, name)
    with open(path, "wb") as file:
        file.write(b"x" * size)
    os.utime(path, (STAMP, STAMP))
    _run("mcopy", "-m", "-i", image, path, "::" + target)


def formatted(path, kilobytes, fat=12, extra=()):
    _run(MKFS, "-C", "-F", str(fat), *extra, path, str(kilobytes))


class Layout:
    """The fields of a boot sector that the damage needs, and where the
    first FAT and the root start."""

    def __init__(self, data):
        (self.bytes_per_sector, self.sectors_per_cluster, self.reserved, self.fats, self.root_entries,
         self.total16, _media, self.sectors_per_fat) = struct.unpack_from("<HBHBHHBH", data, 0x0B)
        self.fat_start = self.reserved * self.bytes_per_sector
        self.root_start = (self.reserved + self.fats * self.sectors_per_fat) * self.bytes_per_sector
        root_sectors = (self.root_entries * 32 + self.bytes_per_sector - 1) // self.bytes_per_sector
        self.data_start = self.root_start + root_sectors * self.bytes_per_sector

    def cluster_offset(self, cluster):
        return self.data_start + (cluster - 2) * self.sectors_per_cluster * self.bytes_per_sector


def set_fat12(data, layout, cluster, value):
    """Writes value as the FAT12 entry of cluster in every FAT."""
    for copy in range(layout.fats):
        at = layout.fat_start + copy * layout.sectors_per_fat * layout.bytes_per_sector + cluster * 3 // 2
        pair = struct.unpack_from("<H", data, at)[0]
        if cluster & 1:
            pair = (pair & 0x000F) | (value << 4)
        else:
            pair = (pair & 0xF000) | value
        struct.pack_into("<H", data, at, pair)


def entry_cluster(data, layout, directory_offset, name):
    """The first cluster of the entry with this 11-byte name."""
    for at in range(directory_offset, directory_offset + layout.root_entries * 32, 32):
        if data[at:at + 11] == name:
            return struct.unpack_from("<H", data, at + 26)[0]
    raise LookupError(name)


def _subdirectory_disk(path, work):
    """360 KB: README.TXT and SUB with 40 files, more than its first cluster
    of 32 entries holds."""
    formatted(path, 360)
    _copy_in(path, work, "/", "README.TXT", 10)
    _run("mmd", "-i", path, "::/SUB")
    for number in range(40):
        _copy_in(path, work, "/SUB", "F%02d.DAT" % number, 1)


def _file_disk(path, work):
    """360 KB: BIG.BIN of eight clusters and SMALL.TXT."""
    formatted(path, 360)
    _copy_in(path, work, "/", "BIG.BIN", 8 * 1024)
    _copy_in(path, work, "/", "SMALL.TXT", 5)


def _self_linked(path, work, make, name):
    """An image from make whose entry name has its first cluster linked to
    itself."""
    make(path, work)
    data = bytearray(open(path, "rb").read())
    layout = Layout(data)
    first = entry_cluster(data, layout, layout.root_start, name)
    set_fat12(data, layout, first, first)
    open(path, "wb").write(data)


def self_linked_subdirectory(path, work):
    _self_linked(path, work, _subdirectory_disk, b"SUB        ")


def self_linked_file(path, work):
    _self_linked(path, work, _file_disk, b"BIG     BIN")


def fat_larger_than_image(path, work):
    """A 1 KiB image whose boot sector describes a FAT16 volume of 60000
    clusters with FATs of 65535 sectors of 4 KiB: 256 MiB each."""
    formatted(path, 360)
    data = bytearray(open(path, "rb").read(1024))
    struct.pack_into("<H", data, 0x0B, 4096)
    data[0x0D] = 1
    struct.pack_into("<H", data, 0x13, 0)
    struct.pack_into("<H", data, 0x16, 0xFFFF)
    first_data = 1 + 2 * 0xFFFF + (224 * 32 + 4095) // 4096
    struct.pack_into("<H", data, 0x11, 224)
    struct.pack_into("<I", data, 0x20, first_data + 60000)
    open(path, "wb").write(data)


def zero_sectors_per_cluster(path, work):
    _file_disk(path, work)
    data = bytearray(open(path, "rb").read())
    data[0x0D] = 0
    open(path, "wb").write(data)


def root_past_image(path, work):
    """360 KB whose boot sector claims 65520 root entries (4095 sectors) and
    8000 sectors: the root runs on past the image's 720 sectors. Behind the
    real entries every slot is a deleted one, so a search reads on to the
    end of the image."""
    _file_disk(path, work)
    data = bytearray(open(path, "rb").read())
    layout = Layout(data)
    struct.pack_into("<H", data, 0x11, 65520)
    struct.pack_into("<H", data, 0x13, 8000)
    data[0x0D] = 16
    at = layout.root_start
    while data[at] != 0:
        at += 32
    for slot in range(at, len(data), 32):
        data[slot] = 0xE5
    open(path, "wb").write(data)


DAMAGED = {
    "self-linked-subdirectory": self_linked_subdirectory,
    "self-linked-file": self_linked_file,
    "fat-larger-than-image": fat_larger_than_image,
    "zero-sectors-per-cluster": zero_sectors_per_cluster,
    "root-past-image": root_past_image,
}


def _fat16_disk(path, work):
    formatted(path, 4200, fat=16, extra=("-s", "1"))
    _run("mmd", "-i", path, "::/DEEP")
    _copy_in(path, work, "/DEEP", "BIG.BIN", 5000)


def _tiny_disk(path, work):
    formatted(path, 40, extra=("-r", "16"))
    _run("mlabel", "-i", path, "::TINY")
    _run("mmd", "-i", path, "::/D")
    _copy_in(path, work, "/D", "A.TXT", 600)
    _copy_in(path, work, "/", "B.TXT", 3)


SOUND = {
    "tiny": _tiny_disk,
    "subdirectory": _subdirectory_disk,
    "file": _file_disk,
    "fat16": _fat16_disk,
}
LARGE = {"fat16"}


def make_all(directory, small=False):
    """Writes every image into directory; returns {name: path}."""
    made = {}
    with tempfile.TemporaryDirectory() as work:
        for name, make in list(SOUND.items()) + list(DAMAGED.items()):
            if small and name in LARGE:
                continue
            path = os.path.join(directory, name + ".img")
            make(path, work)
            made[name] = path
    return made


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    make_all(sys.argv[1], small="--small" in sys.argv[2:])
