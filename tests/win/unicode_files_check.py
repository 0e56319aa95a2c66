#!/usr/bin/env python3
"""Reads the files the Unicode window tests left in the build tree with mutagen, a tag reader
independent of the program, and checks what each test's expected.tsv says they hold.

usage: unicode_files_check.py FOLDER CODEPAGE...

FOLDER/cp<CODEPAGE>/<test>/ holds a test's files and expected.tsv, one line per expectation:
name, key and value separated by tabs (UTF-8). Keys: "file" (the file is there), a frame
identifier such as TPE1 (its first text), v1.title or v1.artist (the ID3v1 field's bytes in
hexadecimal). Every code page named must have its folder: the window tests ran on it.
"""
import os
import sys

try:
    from mutagen.id3 import ID3, ParseID3v1
except ImportError:
    # A Python of its own (pyenv, a virtual environment) may lack the system's mutagen.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("mutagen is not installed (tools/install-deps installs python3-mutagen)")

V1_FRAMES = {"v1.title": "TIT2", "v1.artist": "TPE1"}


def found_value(path, key):
    """What mutagen reads for key in the file at path; None when it finds nothing."""
    if key == "file":
        return "" if os.path.isfile(path) else None
    if key in V1_FRAMES:
        with open(path, "rb") as f:
            f.seek(-128, 2)
            frames = ParseID3v1(f.read(128)) or {}
        frame = frames.get(V1_FRAMES[key])
        # mutagen gives the block's bytes as Latin-1 characters, one per byte.
        return frame.text[0].encode("latin-1").hex() if frame else None
    tag = ID3(path, translate=False)
    return str(tag[key].text[0]) if key in tag else None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, pages = sys.argv[1], sys.argv[2:]
    checked = failed = 0
    for page in pages:
        root = os.path.join(folder, "cp" + page)
        if not os.path.isdir(root):
            print(f"{root}: missing; the window tests did not run on code page {page}")
            failed += 1
            continue
        for test in sorted(os.listdir(root)):
            expected = os.path.join(root, test, "expected.tsv")
            if not os.path.isfile(expected):
                continue
            with open(expected, encoding="utf-8") as lines:
                for line in lines:
                    name, key, value = line.rstrip("\n").split("\t")
                    found = found_value(os.path.join(root, test, name), key)
                    checked += 1
                    if found != value:
                        failed += 1
                        print(f"cp{page}/{test}/{name}: {key} is {found!r}, expected {value!r}")
    print(f"{checked} expectations read with mutagen, {failed} not met")
    sys.exit(1 if failed or checked == 0 else 0)


main()
