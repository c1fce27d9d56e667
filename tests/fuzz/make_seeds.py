#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into a directory:
    make_seeds.py OUTDIR
fat_volume/ gets the test images, whole and cut after their first 16 KiB
(boot sector, FATs, root and the first clusters); names/ and words/ get a
few host names with patterns, and command tails."""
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


def main():
    out = sys.argv[1]
    fat = os.path.join(out, "fat_volume")
    os.makedirs(fat, exist_ok=True)
    for name, path in images.make_all(fat, small=True).items():
        with open(path, "rb") as whole, open(os.path.join(fat, name + ".head"), "wb") as head:
            head.write(whole.read(16384))
    for corpus, seeds in (("names", NAMES), ("words", WORDS)):
        os.makedirs(os.path.join(out, corpus), exist_ok=True)
        for number, seed in enumerate(seeds):
            with open(os.path.join(out, corpus, "seed%02d" % number), "wb") as file:
                file.write(seed)


if __name__ == "__main__":
    main()
