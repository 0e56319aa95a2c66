#!/usr/bin/python3
"""Draws Velmora's icons 1..25 and the About picture into src/resources/icons/.

Needs Python 3 with PIL (Debian: python3-pil). Run from anywhere:

    /usr/bin/python3 tools/draw_icons.py [--preview sheet.png]

--preview also writes a contact sheet (every icon at both sizes on the button-face grey,
enlarged four times) to look the set over without a Windows build.

Every icon is drawn on a 32-unit grid and rendered at 16 x 16 and 32 x 32, eight times over
and then reduced, so edges are smooth at both sizes. Outline widths are given in real pixels,
not grid units: a 1-pixel outline stays 1 pixel at 16 x 16 instead of fading to half a pixel.
The .ico files are written by hand as 32-bit images with an AND mask (not PNG-compressed), the
form every version of Windows and Wine reads for image lists and button bitmaps. The 16 x 16
image comes first in each file: a loader that asks for "the resource's own size" gets the
small one, which is what the buttons of the path row and the playback panel are made for.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

GRID = 32            # design units per icon side
OVERSAMPLE = 8       # drawn this many times larger, then reduced
SIZES = (16, 32)     # order in the .ico file: the small image first (see above)
PICTURE_SIZE = (67, 100)

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                       "src", "resources", "icons")

# Palette
INK = (32, 32, 32, 255)
WHITE = (255, 255, 255, 255)
FOLDER = (248, 206, 92, 255)
FOLDER_BACK = (226, 172, 50, 255)
FOLDER_EDGE = (150, 104, 16, 255)
SCREEN = (64, 132, 210, 255)
BEZEL = (208, 208, 200, 255)
BEZEL_EDGE = (88, 88, 84, 255)
DRIVE = (196, 198, 204, 255)
DRIVE_TOP = (228, 230, 236, 255)
DRIVE_EDGE = (80, 82, 90, 255)
LED = (40, 200, 60, 255)
CABLE = (40, 150, 60, 255)
OCEAN = (58, 120, 214, 255)
LAND = (70, 170, 80, 255)
TAG_V1 = (240, 150, 40, 255)
TAG_V2 = (70, 160, 90, 255)
TAG_APP = (44, 104, 196, 255)
TAG_EDGE = (60, 46, 30, 255)
PLAY_GREEN = (20, 130, 40, 255)


class Canvas:
    """One icon image being drawn: grid coordinates in, oversampled pixels out."""

    def __init__(self, size):
        self.size = size
        self.scale = size * OVERSAMPLE / GRID
        self.image = Image.new("RGBA", (size * OVERSAMPLE, size * OVERSAMPLE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def pt(self, x, y):
        return (x * self.scale, y * self.scale)

    def px(self, pixels):
        """A width of whole target pixels, in oversampled pixels."""
        return max(1, int(round(pixels * OVERSAMPLE)))

    def box(self, x0, y0, x1, y1):
        a = self.pt(x0, y0)
        b = self.pt(x1, y1)
        return [a[0], a[1], b[0] - 1, b[1] - 1]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.draw.rectangle(self.box(x0, y0, x1, y1), fill=fill,
                            outline=outline, width=self.px(width) if outline else 0)

    def rounded(self, x0, y0, x1, y1, radius, fill=None, outline=None, width=1):
        self.draw.rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * self.scale,
                                    fill=fill, outline=outline,
                                    width=self.px(width) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.draw.ellipse(self.box(x0, y0, x1, y1), fill=fill,
                          outline=outline, width=self.px(width) if outline else 0)

    def polygon(self, points, fill=None, outline=None, width=1):
        pts = [self.pt(x, y) for x, y in points]
        if fill is not None:
            self.draw.polygon(pts, fill=fill)
        if outline is not None:
            self.draw.line(pts + [pts[0]], fill=outline, width=self.px(width), joint="curve")

    def line(self, points, colour, width=1):
        pts = [self.pt(x, y) for x, y in points]
        self.draw.line(pts, fill=colour, width=self.px(width), joint="curve")

    def result(self):
        # Pillow reduces RGBA through premultiplied alpha, so edges do not darken.
        return self.image.resize((self.size, self.size), Image.LANCZOS)


# ---------------------------------------------------------------------------------------------
# Shared pieces

def tag_shape(c, x0, y0, x1, y1, colour):
    """A luggage tag pointing left, with its string hole."""
    mid = (y0 + y1) / 2
    nose = x0 + (y1 - y0) * 0.45
    c.polygon([(x0, mid), (nose, y0), (x1, y0), (x1, y1), (nose, y1)], fill=colour,
              outline=TAG_EDGE)
    r = max(1.4, (y1 - y0) * 0.1)
    hx = x0 + (nose - x0) * 0.75
    c.ellipse(hx - r, mid - r, hx + r, mid + r, fill=WHITE, outline=TAG_EDGE)


def monitor(c, x0, y0, x1, y1, stand=True):
    c.rect(x0, y0, x1, y1, fill=BEZEL, outline=BEZEL_EDGE)
    inset = max(2.0, (x1 - x0) * 0.14)
    c.rect(x0 + inset, y0 + inset, x1 - inset, y1 - inset, fill=SCREEN)
    if stand:
        cx = (x0 + x1) / 2
        w = (x1 - x0) * 0.18
        c.rect(cx - w, y1, cx + w, y1 + 2, fill=BEZEL_EDGE)


def drive_body(c, x0, y0, x1, y1):
    """A drive seen slightly from above: a light top face over a box with a status light."""
    c.polygon([(x0 + 2, y0 - 3), (x1 - 2, y0 - 3), (x1, y0), (x0, y0)], fill=DRIVE_TOP,
              outline=DRIVE_EDGE)
    c.rect(x0, y0, x1, y1, fill=DRIVE, outline=DRIVE_EDGE)


def digit(c, ch, x, y, h, colour, width=2):
    """Draws 0, 1 or 2 as strokes, so no font is needed and the glyphs stay bold when small."""
    w = h * 0.6
    if ch == "1":
        c.line([(x + w * 0.2, y + h * 0.25), (x + w * 0.6, y), (x + w * 0.6, y + h)], colour, width)
    elif ch == "2":
        c.line([(x, y + h * 0.22), (x + w * 0.25, y), (x + w * 0.75, y), (x + w, y + h * 0.25),
                (x + w, y + h * 0.4), (x, y + h), (x + w, y + h)], colour, width)
    elif ch == "0":
        c.ellipse(x, y, x + w, y + h, outline=colour, width=width)


def note(c, x, y, h, colour):
    """An eighth note whose stem top is at (x, y) and whose head sits h below."""
    c.ellipse(x - 5.5, y + h - 3, x + 0.5, y + h + 1.5, fill=colour)
    c.line([(x, y + h - 1), (x, y)], colour, 1.5)
    c.line([(x, y), (x + 4.5, y + 3.5), (x + 4.5, y + 6.5)], colour, 1.5)


# ---------------------------------------------------------------------------------------------
# The icons, by resource number

def icon_app(c):
    tag_shape(c, 1, 5, 31, 27, TAG_APP)
    note(c, 22, 8, 13, WHITE)


def icon_folder_closed(c):
    c.polygon([(2, 7), (12, 7), (14, 10), (30, 10), (30, 27), (2, 27)], fill=FOLDER_BACK,
              outline=FOLDER_EDGE)
    c.rect(2, 12, 30, 27, fill=FOLDER, outline=FOLDER_EDGE)


def icon_folder_open(c):
    c.polygon([(2, 7), (12, 7), (14, 10), (27, 10), (27, 27), (2, 27)], fill=FOLDER_BACK,
              outline=FOLDER_EDGE)
    c.rect(6, 12, 24, 20, fill=WHITE)
    c.polygon([(7, 15), (31, 15), (26, 27), (2, 27)], fill=FOLDER, outline=FOLDER_EDGE)


def icon_network(c):
    c.line([(9, 15), (9, 29), (23, 29), (23, 24)], CABLE, 2)
    monitor(c, 2, 2, 16, 13)
    monitor(c, 16, 11, 30, 22)


def icon_globe(c):
    c.ellipse(2, 2, 30, 30, fill=OCEAN)
    c.polygon([(8, 7), (15, 5), (17, 10), (13, 14), (14, 19), (10, 22), (6, 16), (5, 10)],
              fill=LAND)
    c.polygon([(19, 13), (26, 11), (28, 17), (24, 26), (20, 22)], fill=LAND)
    c.ellipse(10, 2, 22, 30, outline=(200, 225, 255, 200), width=1)
    c.line([(2.5, 16), (29.5, 16)], (200, 225, 255, 200), 1)
    c.ellipse(2, 2, 30, 30, outline=(20, 60, 130, 255), width=1)


def icon_domain(c):
    c.line([(16, 8), (8, 22), (24, 22), (16, 8)], CABLE, 2)
    monitor(c, 10, 1, 22, 10, stand=False)
    monitor(c, 1, 17, 13, 26, stand=False)
    monitor(c, 19, 17, 31, 26, stand=False)
    for x0 in (14, 5, 23):
        c.rect(x0, 10 if x0 == 14 else 26, x0 + 4, 12 if x0 == 14 else 28, fill=BEZEL_EDGE)


def icon_computer(c):
    monitor(c, 3, 3, 29, 21, stand=False)
    c.rect(13, 21, 19, 24, fill=BEZEL_EDGE)
    c.rect(7, 24, 25, 29, fill=BEZEL, outline=BEZEL_EDGE)


def icon_drive_floppy(c):
    c.polygon([(4, 3), (26, 3), (29, 6), (29, 29), (4, 29)], fill=(40, 60, 110, 255),
              outline=INK)
    c.rect(10, 3, 23, 13, fill=(200, 204, 210, 255), outline=(90, 90, 96, 255))
    c.rect(18, 5, 21, 11, fill=(40, 60, 110, 255))
    c.rect(8, 17, 25, 29, fill=WHITE, outline=(90, 90, 96, 255))
    c.line([(10, 21), (23, 21)], (150, 150, 160, 255), 1)
    c.line([(10, 25), (23, 25)], (150, 150, 160, 255), 1)


def icon_drive_fixed(c):
    drive_body(c, 2, 13, 30, 24)
    c.line([(5, 19), (19, 19)], DRIVE_EDGE, 1)
    c.rect(23, 17, 27, 21, fill=LED)


def icon_drive_cdrom(c):
    drive_body(c, 2, 19, 30, 29)
    c.line([(5, 24), (19, 24)], DRIVE_EDGE, 1)
    c.rect(24, 23, 27, 25, fill=LED)
    c.ellipse(7, 1, 25, 19, fill=(214, 218, 230, 255), outline=(110, 112, 124, 255))
    c.ellipse(9, 3, 23, 17, outline=(150, 200, 240, 255), width=1)
    c.ellipse(10.5, 4.5, 21.5, 15.5, outline=(230, 170, 210, 255), width=1)
    c.ellipse(13, 7, 19, 13, fill=WHITE, outline=(110, 112, 124, 255))


def icon_drive_remote(c):
    drive_body(c, 2, 8, 30, 19)
    c.line([(5, 14), (19, 14)], DRIVE_EDGE, 1)
    c.rect(23, 12, 27, 16, fill=LED)
    c.line([(16, 19), (16, 26)], CABLE, 2)
    c.line([(4, 27), (28, 27)], CABLE, 3)
    c.rect(13, 24, 19, 30, fill=CABLE, outline=(20, 80, 30, 255))


def icon_drive_removable(c):
    drive_body(c, 2, 11, 30, 25)
    c.rect(5, 16, 20, 19, fill=INK)
    # Eject mark: a triangle over a bar.
    c.polygon([(22, 19), (25.5, 15), (29, 19)], fill=INK)
    c.rect(22, 20, 29, 22, fill=INK)


def icon_drive_ramdisk(c):
    for i in range(5):
        x = 8 + i * 4
        c.rect(x, 4, x + 2, 9, fill=(170, 170, 176, 255))
        c.rect(x, 23, x + 2, 28, fill=(170, 170, 176, 255))
    c.rect(5, 8, 27, 24, fill=(36, 36, 40, 255), outline=INK)
    c.ellipse(3, 13, 9, 19, fill=(120, 120, 126, 255))
    c.rect(11, 12, 23, 20, fill=(70, 70, 78, 255))


def icon_tab_id3v1(c):
    tag_shape(c, 1, 6, 31, 26, TAG_V1)
    digit(c, "1", 17, 9, 14, INK, 2.2)


def icon_tab_id3v2(c):
    tag_shape(c, 1, 6, 31, 26, TAG_V2)
    digit(c, "2", 16, 9, 14, WHITE, 2.2)


def icon_tab_make_tags(c):
    # A tag being written: a pencil laid across it.
    tag_shape(c, 1, 10, 25, 30, TAG_V1)
    c.polygon([(13, 23), (27, 5), (31, 8), (17, 26), (12, 28)], fill=(250, 220, 80, 255),
              outline=INK)
    c.polygon([(13, 23), (17, 26), (12, 28)], fill=(240, 200, 160, 255), outline=INK)
    c.line([(25, 7.5), (29, 10.5)], INK, 1)


def icon_tab_copy_tags(c):
    # One tag and its copy: the second lies over the first, shifted.
    tag_shape(c, 1, 3, 23, 18, TAG_V1)
    tag_shape(c, 9, 14, 31, 29, TAG_V2)


def icon_tab_rename(c):
    # A name field with a text cursor in it.
    c.rect(1, 9, 31, 24, fill=WHITE, outline=(70, 70, 80, 255))
    c.line([(4, 20.5), (7.5, 12), (11, 20.5)], INK, 1.8)     # A
    c.line([(5.5, 17.5), (9.5, 17.5)], INK, 1.5)
    c.line([(14, 12), (14, 20.5)], INK, 1.8)                 # b
    c.ellipse(14, 15, 19.5, 20.5, outline=INK, width=1.5)
    c.line([(24, 6), (24, 27)], (0, 70, 200, 255), 1.5)
    c.line([(21.5, 6), (26.5, 6)], (0, 70, 200, 255), 1.5)
    c.line([(21.5, 27), (26.5, 27)], (0, 70, 200, 255), 1.5)


def icon_tab_mpeg_info(c):
    c.ellipse(2, 2, 30, 30, fill=(40, 100, 200, 255), outline=(20, 50, 120, 255))
    c.ellipse(14, 6.5, 18, 10.5, fill=WHITE)
    c.rect(14, 13, 18, 25, fill=WHITE)


def icon_play(c):
    c.polygon([(8, 4), (27, 16), (8, 28)], fill=PLAY_GREEN, outline=INK)


def icon_stop(c):
    c.rect(6, 6, 26, 26, fill=(150, 30, 30, 255), outline=INK)


def icon_pause(c):
    c.rect(7, 5, 14, 27, fill=(40, 60, 150, 255), outline=INK)
    c.rect(18, 5, 25, 27, fill=(40, 60, 150, 255), outline=INK)


def icon_plus(c):
    c.rect(13, 4, 19, 28, fill=PLAY_GREEN)
    c.rect(4, 13, 28, 19, fill=PLAY_GREEN)


def icon_minus(c):
    c.rect(4, 13, 28, 19, fill=(170, 30, 30, 255))


def icon_zero(c):
    # Stroke in grid units, so the ring keeps its hole at 16 x 16.
    c.ellipse(8, 3, 24, 29, outline=INK, width=3.2 * c.size / GRID)


ICONS = [
    (1, "app", icon_app),
    (2, "folder_closed", icon_folder_closed),
    (3, "folder_open", icon_folder_open),
    (4, "network", icon_network),
    (5, "globe", icon_globe),
    (6, "domain", icon_domain),
    (7, "computer", icon_computer),
    (8, "drive_floppy", icon_drive_floppy),
    (9, "drive_fixed", icon_drive_fixed),
    (10, "drive_cdrom", icon_drive_cdrom),
    (11, "drive_remote", icon_drive_remote),
    (12, "drive_removable", icon_drive_removable),
    (13, "drive_ramdisk", icon_drive_ramdisk),
    (14, "tab_id3v1", icon_tab_id3v1),
    (15, "tab_id3v2", icon_tab_id3v2),
    (16, "tab_make_tags", icon_tab_make_tags),
    (17, "tab_copy_tags", icon_tab_copy_tags),
    (18, "tab_rename", icon_tab_rename),
    (19, "tab_mpeg_info", icon_tab_mpeg_info),
    (20, "play", icon_play),
    (21, "stop", icon_stop),
    (22, "pause", icon_pause),
    (23, "plus", icon_plus),
    (24, "minus", icon_minus),
    (25, "zero", icon_zero),
]


# ---------------------------------------------------------------------------------------------
# Writing

ICO_HEADER = struct.Struct("<HHH")           # reserved, type 1 = icon, image count
ICO_ENTRY = struct.Struct("<BBBBHHII")       # w, h, colours, reserved, planes, bpp, size, offset
BITMAP_INFO = struct.Struct("<IiiHHIIiiII")  # BITMAPINFOHEADER
ALPHA_OPAQUE_FROM = 128                       # the AND mask marks pixels below this transparent


def dib_image(image):
    """One icon image as stored in an .ico: BITMAPINFOHEADER (doubled height for the mask),
    32-bit BGRA rows bottom-up, then the 1-bit AND mask rows padded to 32 bits."""
    w, h = image.size
    header = BITMAP_INFO.pack(BITMAP_INFO.size, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = image.load()
    colour = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = pixels[x, y]
            colour += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(w):
            if pixels[x, y][3] < ALPHA_OPAQUE_FROM:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def write_ico(path, images):
    blobs = [dib_image(im) for im in images]
    offset = ICO_HEADER.size + ICO_ENTRY.size * len(images)
    out = bytearray(ICO_HEADER.pack(0, 1, len(images)))
    for im, blob in zip(images, blobs):
        w, h = im.size
        out += ICO_ENTRY.pack(w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


def draw_picture():
    """The About box's picture: a record over the program's name, on a dusk gradient."""
    w, h = PICTURE_SIZE
    big = Image.new("RGB", (w * OVERSAMPLE, h * OVERSAMPLE))
    d = ImageDraw.Draw(big)
    top, bottom = (24, 42, 96), (96, 32, 112)
    for y in range(h * OVERSAMPLE):
        t = y / (h * OVERSAMPLE - 1)
        d.line([(0, y), (w * OVERSAMPLE, y)],
               fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)))
    s = OVERSAMPLE
    cx, cy, r = 33.5 * s, 36 * s, 28 * s
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(16, 16, 20))
    for k in range(6):
        rr = r - (4 + k * 3) * s
        d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], outline=(58, 58, 66), width=s // 2)
    d.arc([cx - r * 0.8, cy - r * 0.8, cx + r * 0.8, cy + r * 0.8], 200, 250,
          fill=(150, 150, 170), width=s)
    lr = 9 * s
    d.ellipse([cx - lr, cy - lr, cx + lr, cy + lr], fill=(200, 40, 50))
    hr = 1.5 * s
    d.ellipse([cx - hr, cy - hr, cx + hr, cy + hr], fill=(240, 240, 240))
    picture = big.resize((w, h), Image.LANCZOS)
    # Text at its own size: the bitmap font is already pixel-sharp.
    d = ImageDraw.Draw(picture)
    font = ImageFont.load_default()
    for text, y in (("Velmora", 72), ("1.2", 84)):
        left, _, right, _ = d.textbbox((0, 0), text, font=font)
        d.text(((w - (right - left)) // 2, y), text, fill=(255, 255, 255), font=font)
    return picture


def write_preview(path, rendered, picture):
    zoom, cell = 4, 40
    sheet = Image.new("RGB", ((2 * cell + 8) * zoom * 5 + picture.width * zoom,
                              cell * zoom * 5), (240, 240, 240))
    for i, images in enumerate(rendered):
        row, col = i // 5, i % 5
        x = col * (2 * cell + 8) * zoom
        for image in images:
            big = image.resize((image.width * zoom, image.height * zoom), Image.NEAREST)
            sheet.paste(big, (x, row * cell * zoom), big)
            x += (image.width + 8) * zoom
    sheet.paste(picture.resize((picture.width * zoom, picture.height * zoom), Image.NEAREST),
                ((2 * cell + 8) * zoom * 5, 0))
    sheet.save(path)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rendered = []
    for number, name, draw in ICONS:
        images = []
        for size in SIZES:
            c = Canvas(size)
            draw(c)
            images.append(c.result())
        write_ico(os.path.join(OUT_DIR, name + ".ico"), images)
        rendered.append(images)
    picture = draw_picture()
    picture.save(os.path.join(OUT_DIR, "about.bmp"), format="BMP")
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        write_preview(sys.argv[2], rendered, picture)
    print("wrote %d icons and about.bmp to %s" % (len(ICONS), os.path.normpath(OUT_DIR)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
