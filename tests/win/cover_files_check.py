#!/usr/bin/env python3
"""Reads the files the picture area's window tests left in the build tree with mutagen, a tag
reader independent of the program, and checks what each test's expected.tsv says they hold.

usage: cover_files_check.py FOLDER FIXTURES

FOLDER/<test>/ holds a test's files and expected.tsv, one line per expectation: name, key and
value separated by tabs. Keys:
  pictures  the file's picture frames in the tag's order, "type:MIME:picture" joined by commas,
            picture being the name of the fixture picture whose bytes the frame holds ("other"
            for none); empty for a file without pictures
  audio     the bytes after the ID3v2 tag are those of the named fixture
  bytes     the whole file is the named fixture
FIXTURES is the folder make_cover_fixtures.py filled.
"""
import os
import sys

try:
    from mutagen.id3 import ID3, ID3NoHeaderError
except ImportError:
    # A Python of its own (pyenv, a virtual environment) may lack the system's mutagen.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("mutagen is not installed (tools/install-deps installs python3-mutagen)")

PICTURES = ["red.jpg", "green.png", "blue.png", "noise.png"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pictures_of(path, fixtures):
    """The picture frames as mutagen reads them, in the tag's order."""
    known = {read(os.path.join(fixtures, name)): name for name in PICTURES}
    try:
        tag = ID3(path)
    except ID3NoHeaderError:
        return ""
    # mutagen keys pictures by description; two with the same one would hide each other, so
    # the frames are read in file order from its list of every frame.
    frames = [frame for frame in tag.getall("APIC")]
    order = {id(frame): index for index, frame in enumerate(tag.values())}
    frames.sort(key=lambda frame: order.get(id(frame), 0))
    return ",".join(f"{int(frame.type)}:{frame.mime}:{known.get(frame.data, 'other')}"
                    for frame in frames)


def audio_of(path):
    data = read(path)
    try:
        size = ID3(path).size
    except ID3NoHeaderError:
        size = 0
    return data[size:]


def found_value(path, key, value, fixtures):
    if key == "pictures":
        return pictures_of(path, fixtures), value
    if key == "audio":
        return audio_of(path) == read(os.path.join(fixtures, value)), True
    if key == "bytes":
        return read(path) == read(os.path.join(fixtures, value)), True
    return f"unknown key {key}", value


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, fixtures = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        print(f"{folder}: missing; the picture area's window tests did not run")
        sys.exit(1)
    checked = failed = 0
    for test in sorted(os.listdir(folder)):
        expected = os.path.join(folder, test, "expected.tsv")
        if not os.path.isfile(expected):
            continue
        with open(expected, encoding="utf-8") as lines:
            for line in lines:
                name, key, value = line.rstrip("\n").split("\t")
                found, wanted = found_value(os.path.join(folder, test, name), key, value, fixtures)
                checked += 1
                if found != wanted:
                    failed += 1
                    print(f"{test}/{name}: {key} is {found!r}, expected {wanted!r} ({value})")
    print(f"{checked} expectations read with mutagen, {failed} not met")
    sys.exit(1 if failed or checked == 0 else 0)


main()
