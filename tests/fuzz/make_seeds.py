#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into a directory:
    make_seeds.py OUTDIR
fat_volume/ gets the test images, whole and cut after their first 16 KiB
(boot sector, FATs, root and the first clusters); names/ and words/ get a
few host names with patterns, and command tails; command_tail/ gets Windows
command lines and POSIX argument lists, name_text/ names in the test code
page, odd names and UTF-16 names."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "volumes"))
import images  # noqa: E402

NAMES = [
    b"README.TXT\n*.*",
    b"readme.txt\nREADME.TXT",
    b"long file name.text\nLONG*.TE?",
    b".hidden\n*.",
    b"archive.tar.gz\n*.GZ",
    b"\xc3\xa9t\xc3\xa9.doc\n??~*.DOC",
    b"NUL\nnul.txt",
    b"..\n..",
    b"a b.c d\n*",
    b"WILDROLL.$$$\nWILDROLL.$$$",
]

WORDS = [
    b"\x00*.BAK",
    b"\x00?",
    b"\x00A:\\SUB\\*.*\x00B.TXT",
    b"\x00   *.BAK    NEXT  ",
    b"\x00" + b"A" * 100 + b"\x00B",
    b"\x00one\x00two\x00three\x00four\x00five\x00six\x00seven",
    b"\x00a\tb",
    b"\x01\x00\x05 *.BAK\r",
    b"\x01\x00\x00\r",
    b"\x01\x00\x78" + b" " * 120,
    b"\x01\x00\x77" + b"X" * 119 + b"\r",
]


def units(text):
    """Text as little-endian UTF-16 units; a str may hold lone surrogates."""
    return text.encode("utf-16-le", "surrogatepass")


def windows_line(shape, capacity, name, rest):
    return bytes([shape << 1, capacity]) + units(name) + b"\0\0" + units(rest)


def posix_arguments(capacity, *arguments):
    return bytes([1, capacity]) + b"\0".join(arguments)


COMMAND_TAILS = [
    windows_line(0, 126, "WILDROLL", " *.BAK /S"),
    windows_line(1, 126, "C:\\Program Files\\x.exe", "  a\tb  \"c d\""),
    windows_line(2, 126, "C:\\no end", " A"),
    windows_line(0, 126, "P", " \u00e9t\u00e9 \u0101 \u2261 \u4e2d \u2592 \U0001f600 end\ud800"),
    windows_line(0, 5, "P", " 1234567890\r after"),
    windows_line(0, 126, "P", " \ud800\u4e0d\udc00\r"),
    posix_arguments(126, b"*.BAK", b"/S", b"", b"two words"),
    posix_arguments(126, b"A\rB", b"C"),
    posix_arguments(3, b"\xe9t\xe9", b"x" * 200),
]

NAME_TEXTS = [
    b"README.TXT",
    b"\x82t\x82.DOC",
    b"\xb0\xb1",
    b"\xfeA\xfe",
    b"\xf0",
    b"\x01" + "\u0101.txt".encode(),
    b"\x01" + "\u00e9".encode(),
    b"\x01\xc0\x80",
    b"\x01\xed\xa0\x80",
    b"\x01\xf4\x90\x80\x80",
    units("A\ud800B"),
    units("\U0001f600\u2592"),
]


def main():
    out = sys.argv[1]
    fat = os.path.join(out, "fat_volume")
    os.makedirs(fat, exist_ok=True)
    for name, path in images.make_all(fat, small=True).items():
        with open(path, "rb") as whole, open(os.path.join(fat, name + ".head"), "wb") as head:
            head.write(whole.read(16384))
    for corpus, seeds in (
        ("names", NAMES),
        ("words", WORDS),
        ("command_tail", COMMAND_TAILS),
        ("name_text", NAME_TEXTS),
    ):
        os.makedirs(os.path.join(out, corpus), exist_ok=True)
        for number, seed in enumerate(seeds):
            with open(os.path.join(out, corpus, "seed%02d" % number), "wb") as file:
                file.write(seed)


if __name__ == "__main__":
    main()
