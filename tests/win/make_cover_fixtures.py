#!/usr/bin/env python3
"""Makes the files the picture area's window tests read: pictures of one known colour each
(Pillow), and MPEG audio files whose ID3v2 tags mutagen writes with those pictures in them, as
the taggers users have do.

usage: make_cover_fixtures.py FOLDER

Pictures: red.jpg (64 x 48), green.png (40 x 40), blue.png (30 x 20), noise.png (1400 x 1400
of noise: several megabytes, so a tag that takes it must grow). Audio files: jpeg_front.mp3
(2.3, the red JPEG as front cover, album "Red Album"), png_front.mp3 (2.4, the green PNG, no
album), three_pictures.mp3 (2.3: front red, back green, artist blue, album "AC/DC: Live?"),
not_image.mp3 (2.3, a front cover whose bytes are text), no_cover.mp3 (2.3, a title only),
no_tag.mp3 (no tag at all), two_fronts.mp3 (2.3: two front covers, the red one described
"front", the green one with an empty description) and huge_back.mp3 (2.3: front red, back
huge.jpg, a grey JPEG of 10000 x 10000 pixels, the largest the area shows). Every audio file
holds the same ten silent frames after its tag.
"""
import os
import random
import sys

# mutagen and Pillow come from Debian's packages; another Python may lack them.
try:
    from mutagen.id3 import APIC, ID3, TALB, TIT2
    from PIL import Image
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("mutagen and Pillow are needed (tools/install-deps installs python3-mutagen and "
             "python3-pil)")

# The colours the window tests look for; tests/win/picture_area_test.cpp holds the same.
RED = (200, 30, 40)
GREEN = (30, 170, 60)
BLUE = (40, 60, 210)
GREY = (128, 128, 128)

# MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, no padding: 417 bytes a frame.
FRAME_HEADER = bytes([0xFF, 0xFB, 0x90, 0x00])
FRAME_BYTES = 417
FRAME_COUNT = 10
AUDIO = (FRAME_HEADER + bytes(FRAME_BYTES - len(FRAME_HEADER))) * FRAME_COUNT


def solid(path, size, colour, **options):
    # A grey picture needs one channel only: the largest one then takes a third of the memory.
    grey = colour[0] == colour[1] == colour[2]
    Image.new("L" if grey else "RGB", size, colour[0] if grey else colour).save(path, **options)


def noise(path, side):
    generator = random.Random(25)
    Image.frombytes("RGB", (side, side), generator.randbytes(side * side * 3)).save(path)


def tagged(path, version, frames):
    with open(path, "wb") as f:
        f.write(AUDIO)
    if frames is None:
        return
    tag = ID3()
    for frame in frames:
        tag.add(frame)
    tag.save(path, v2_version=version, padding=lambda info: 256)


def picture(folder, name, type_, description=""):
    mime = "image/png" if name.endswith(".png") else "image/jpeg"
    with open(os.path.join(folder, name), "rb") as f:
        return APIC(encoding=0, mime=mime, type=type_, desc=description, data=f.read())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name)
    solid(at("red.jpg"), (64, 48), RED, quality=95)
    solid(at("green.png"), (40, 40), GREEN)
    solid(at("blue.png"), (30, 20), BLUE)
    noise(at("noise.png"), 1400)
    tagged(at("jpeg_front.mp3"), 3,
           [TIT2(encoding=0, text="Red"), TALB(encoding=0, text="Red Album"),
            picture(folder, "red.jpg", 3, "front")])
    tagged(at("png_front.mp3"), 4, [TIT2(encoding=3, text="Green"), picture(folder, "green.png", 3)])
    tagged(at("three_pictures.mp3"), 3,
           [TALB(encoding=0, text="AC/DC: Live?"), picture(folder, "red.jpg", 3, "front"),
            picture(folder, "green.png", 4, "back"), picture(folder, "blue.png", 8, "artist")])
    tagged(at("not_image.mp3"), 3,
           [APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"This is no picture.\n" * 40)])
    tagged(at("no_cover.mp3"), 3, [TIT2(encoding=0, text="Plain")])
    tagged(at("no_tag.mp3"), 3, None)
    tagged(at("two_fronts.mp3"), 3,
           [picture(folder, "red.jpg", 3, "front"), picture(folder, "green.png", 3)])
    solid(at("huge.jpg"), (10000, 10000), GREY, quality=75)
    tagged(at("huge_back.mp3"), 3,
           [picture(folder, "red.jpg", 3, "front"), picture(folder, "huge.jpg", 4, "back")])
    with open(at("audio.bin"), "wb") as f:
        f.write(AUDIO)


main()
