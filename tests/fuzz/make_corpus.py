#!/usr/bin/env python3
"""Writes the fuzz seed corpus into tests/fuzz/corpus: small hand-made files that reach each
branch of the tag reader (every tag version, unsynchronisation, extended headers, sizes that
lie) so the fuzzer starts from the interesting shapes instead of finding them by chance."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

# MPEG-1 Layer III 128 kbit/s 44.1 kHz joint stereo: 417-byte frames.
MPEG1_L3 = bytes([0xFF, 0xFB, 0x90, 0x64])
MPEG1_L3_LEN = 417
MPEG2_L3 = bytes([0xFF, 0xF3, 0x90, 0x64])    # 261 bytes
MPEG25_L3 = bytes([0xFF, 0xE3, 0x90, 0x64])   # 522 bytes
MPEG1_L2 = bytes([0xFF, 0xFD, 0x90, 0x64])    # 522 bytes
FREE_FORMAT = bytes([0xFF, 0xFB, 0x00, 0x64])


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frames(header, length, count):
    """count frames of the given header, cut to keep each seed small."""
    body = header + bytes((i * 7) & 0x7F for i in range(length - 4))
    return (body * count)[: min(len(body) * count, 600)]


MPEG2_L3_MONO = bytes([0xFF, 0xF3, 0x90, 0xC4])  # 261 bytes


def info_frame(kind, count, size, header=MPEG1_L3, offset=36, length=MPEG1_L3_LEN, flags=0x7):
    """The first frame an encoder writes: Xing/Info after the side information with a frame
    count, a byte count and a table of contents, or VBRI 32 bytes after the header."""
    if kind == b"VBRI":
        body = b"VBRI" + struct.pack(">HHHII", 1, 0, 75, size, count) + bytes(8)
        offset = 36
    else:
        body = kind + struct.pack(">III", flags, count, size) + bytes(i * 256 // 100 for i in range(100))
    out = header + bytes(offset - 4) + body
    return out + bytes(length - len(out))


def frame23(fid, body, flags=0):
    return fid.encode() + struct.pack(">IH", len(body), flags) + body


def frame24(fid, body, flags=0):
    return fid.encode() + syncsafe(len(body)) + struct.pack(">H", flags) + body


def frame22(fid, body):
    return fid.encode() + struct.pack(">I", len(body))[1:] + body


def tag(major, body, flags=0, padding=16, size=None):
    content = body + bytes(padding)
    raw = syncsafe(len(content)) if size is None else size
    return b"ID3" + bytes([major, 0, flags]) + raw + content


def text(s):
    return b"\x00" + s.encode("latin-1")


def utf16(s):
    """Encoding 1 as Windows players and iTunes write it: byte-order mark, little-endian."""
    return b"\xff\xfe" + s.encode("utf-16-le")


def comm(encoding, description, body):
    term = b"\x00\x00" if encoding in (1, 2) else b"\x00"
    return bytes([encoding]) + b"eng" + description + term + body


def id3v1(title="Title", track=3, genre=17):
    block = bytearray(128)
    block[0:3] = b"TAG"
    block[3:3 + len(title)] = title.encode("latin-1")
    block[33:39] = b"Artist"
    block[93:97] = b"2001"
    block[97:104] = b"comment"
    block[125] = 0
    block[126] = track
    block[127] = genre
    return bytes(block)


def unsynchronise(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] & 0xE0 == 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


USUAL23 = (frame23("TIT2", text("Hello")) + frame23("TPE1", text("Artist")) +
           frame23("TALB", text("Album")) + frame23("TYER", text("2001")) +
           frame23("TCON", text("(17)Rock")) + frame23("TRCK", text("3/12")) +
           frame23("COMM", b"\x00eng\x00Nice"))
AUDIO = frames(MPEG1_L3, MPEG1_L3_LEN, 2)


def jpeg(width, height, progressive=False):
    """A JPEG's head as cameras write it: JFIF, EXIF holding a thumbnail with a frame header of
    its own, a table, the frame header, the start of a scan."""
    def segment(marker, payload):
        return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload

    def sof(marker, w, h):
        return segment(marker, bytes([8]) + struct.pack(">HH", h, w) + bytes([1, 1, 0x11, 0]))

    thumbnail = b"\xff\xd8" + sof(0xC0, 16, 12) + b"\xff\xd9"
    return (b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00") +
            segment(0xE1, b"Exif\x00\x00II*\x00\x08\x00\x00\x00" + thumbnail) +
            segment(0xDB, bytes(65)) + sof(0xC2 if progressive else 0xC0, width, height) +
            segment(0xDA, bytes([1, 1, 0, 0, 0x3F, 0])) + bytes(range(1, 40)) + b"\xff\xd9")


def png(width, height):
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" +
            struct.pack(">II", width, height) + bytes([8, 2, 0, 0, 0, 1, 2, 3, 4]))


def gif(width, height):
    return b"GIF89a" + struct.pack("<HH", width, height) + bytes([0xF7, 0, 0]) + bytes(12)


def bmp(width, height, header=40):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, 24)
    else:
        info = struct.pack("<IiiHH", header, width, height, 1, 24) + bytes(header - 16)
    return b"BM" + struct.pack("<IIi", 14 + len(info) + 8, 0, 14 + len(info)) + info + bytes(8)


def picture_frame(encoding, mime, kind, description, data):
    term = b"\x00\x00" if encoding in (1, 2) else b"\x00"
    return bytes([encoding]) + mime + b"\x00" + bytes([kind]) + description + term + data


def seeds():
    apic = b"\x00image/png\x00\x03\x00" + bytes([0xFF, 0xD8, 0xFF, 0x00, 0xFF, 0xE0]) * 4
    yield "v23_usual", tag(3, USUAL23) + AUDIO + id3v1()
    yield "v23_unknown_frames", tag(3, frame23("APIC", apic) + frame23("PRIV", b"owner\x00\x01\x02") +
                                    frame23("TIT2", text("x"), flags=0x0040)) + AUDIO
    yield "v23_ext_header", tag(3, struct.pack(">IHI", 6, 0, 0) + USUAL23, flags=0x40) + AUDIO
    yield "v23_ext_crc", tag(3, struct.pack(">IHII", 10, 0x8000, 0, 0xDEADBEEF) + USUAL23,
                             flags=0x40) + AUDIO
    yield "v23_unsync", tag(3, unsynchronise(frame23("TIT2", text("A\xffB")) +
                                             frame23("APIC", apic)), flags=0x80) + AUDIO
    yield "v23_zero_size_frame", tag(3, frame23("TIT2", b"") + frame23("TPE1", text("a"))) + AUDIO
    yield "v23_frame_past_tag", tag(3, frame23("TIT2", text("ok")) +
                                    b"TPE1" + struct.pack(">IH", 0x7FFFFFF0, 0) + b"abc",
                                    padding=0) + AUDIO
    yield "v23_frame_past_file", tag(3, b"APIC" + struct.pack(">IH", 5000, 0) + b"\x00" * 20,
                                     padding=0, size=syncsafe(5010))
    yield "v23_huge_size", tag(3, USUAL23, size=bytes([0x7F, 0x7F, 0x7F, 0x7F])) + AUDIO
    yield "v23_size_top_bits", tag(3, USUAL23, size=bytes([0xFF, 0xFF, 0xFF, 0xFF])) + AUDIO
    yield "v23_empty_tag", tag(3, b"", padding=10) + AUDIO
    yield "v23_only_header", b"ID3\x03\x00\x00\x00\x00\x00\x0a"
    yield "v23_nested", tag(3, frame23("TIT2", text("outer"))) + tag(3, frame23("TIT2", text("inner"))) + AUDIO
    yield "v24_usual", tag(4, frame24("TIT2", text("Hello")) + frame24("TDRC", text("2001")) +
                           frame24("APIC", apic * 6) + frame24("COMM", b"\x00eng\x00Nice")) + AUDIO
    yield "v24_ext_header", tag(4, syncsafe(6) + b"\x01\x00" + frame24("TIT2", text("Hi")),
                                flags=0x40) + AUDIO
    yield "v24_footer", (tag(4, frame24("TIT2", text("Hi")), flags=0x10, padding=0) +
                         b"3DI\x04\x00\x10" + syncsafe(len(frame24("TIT2", text("Hi"))))) + AUDIO
    yield "v24_frame_unsync", tag(4, frame24("TIT2", b"\x00a\xff\x00b", flags=0x0002) +
                                  frame24("TPE1", b"\x00\x00\x00\x00\x03abc", flags=0x0001)) + AUDIO
    yield "v22_usual", tag(2, frame22("TT2", text("Hello")) + frame22("TP1", text("Artist")) +
                           frame22("TAL", text("Album")) + frame22("TYE", text("2001")) +
                           frame22("TCO", text("(17)Rock")) + frame22("TRK", text("3")) +
                           frame22("COM", b"\x00eng\x00Nice") + frame22("PIC", b"\x00PNG\x03\x00" + b"\x89PNG")
                           + frame22("TXX", text("x"))) + AUDIO
    yield "v22_compressed_flag", tag(2, frame22("TT2", text("Hello")), flags=0x40) + AUDIO
    yield "v25_unknown_version", tag(5, USUAL23) + AUDIO
    yield "junk_before_frame", bytes((i * 13 + 1) & 0x7F for i in range(200)) + AUDIO
    yield "mpeg2_frames", frames(MPEG2_L3, 261, 3)
    yield "mpeg25_frames", frames(MPEG25_L3, 522, 2)
    yield "layer2_frames", frames(MPEG1_L2, 522, 2)
    yield "free_format", FREE_FORMAT + bytes(40) + FREE_FORMAT + bytes(40)
    yield "false_sync", bytes([0xFF, 0xFB, 0xF0, 0x64, 0xFF, 0xFA, 0x9C, 0x66]) * 20 + AUDIO
    yield "id3v1_only", AUDIO[:300] + id3v1()
    yield "id3v1_no_track", AUDIO[:100] + id3v1()[:125] + b"xy\x0c"
    yield "short_tag_file", b"TAG" + b"short"
    yield "id3_three_bytes", b"ID3"
    yield "truncated_tag", tag(3, USUAL23)[:40]
    # Texts as today's taggers write them.
    yield "v23_utf16_itunes", tag(3, frame23("TIT2", b"\x01" + utf16("Bj\u00f6rk")) +
                                  frame23("TPE1", b"\x01" + utf16("Caf\u00e9")) +
                                  frame23("TYER", b"\x01" + utf16("1997")) +
                                  frame23("COMM", comm(1, utf16("iTunNORM"), utf16(" 00000A2B"))) +
                                  frame23("COMM", comm(1, utf16(""), utf16("Nice"))) +
                                  frame23("APIC", apic)) + AUDIO
    yield "v24_utf8_dates_art", tag(4, frame24("TIT2", "\x03Bj\u00f6rk \u6771".encode()) +
                                    frame24("TDRC", b"\x032004-05-06T07:08:09") +
                                    frame24("TDOR", b"\x001971") +
                                    frame24("COMM", comm(3, b"iTunSMPB", b" 0000")) +
                                    frame24("COMM", comm(3, b"", "\u00e9".encode())) +
                                    frame24("APIC", b"\x03image/png\x00\x03Front\x00" + apic[13:])
                                    + frame24("WXXX", b"\x03\x00http://x")) + AUDIO
    yield "v24_utf16be", tag(4, frame24("TIT2", b"\x02" + "Caf\u00e9".encode("utf-16-be")) +
                             frame24("TPE1", b"\x02" + "A".encode("utf-16-be") + b"\x00\x00" +
                                     "B".encode("utf-16-be")) +
                             frame24("COMM", comm(2, b"", "x".encode("utf-16-be")))) + AUDIO
    # Names and texts of every script: UTF-16 with pairs and a lone half, an ID3v1 block in a
    # code page's upper half; and a mask, a NUL and a name for the text checks.
    yield "v23_every_script", tag(3, frame23("TIT2", b"\x01" + utf16("\u041a\u0438\u043d\u043e \u03a9\u03b4\u03ae")) +
                                  frame23("TPE1", b"\x01" + utf16("\u5742\u672c\u9f8d\u4e00 \U0001f3b5")) +
                                  frame23("TALB", b"\x01\xff\xfe\x00\xd8x\x00")) + AUDIO + \
        id3v1("\xca\xe8\xed\xee \x93\x8c\x8b\x9e \x81")
    yield "text_mask_and_name", (">A - >T (\u0416\u0418\u0412\u042c\u0401\u041c)\x00"
                                 "\u041a\u0438\u043d\u043e - \u0417\u0432\u0435\u0437\u0434\u0430 "
                                 "(\u0436\u0438\u0432\u044c\u0451\u043c) \U0001f3b5").encode() + \
        b"\xed\xa0\x80\xc3"
    # Empty UTF-8 values, each of which grows into a byte-order mark and a terminator.
    yield "v24_utf8_empty_values", tag(4, frame24("TPE1", b"\x03" + bytes(60)), padding=0)
    yield "v23_odd_encodings", tag(3, frame23("TIT2", b"\x01" + "no mark".encode("utf-16-le")) +
                                   frame23("TPE1", b"\x03\xe6\x9d\xb1\xf0\x9f\x8e\xb5\xc3") +
                                   frame23("TALB", b"\x01\xff\xfeA") +
                                   frame23("TCON", b"\x07(17)Rock") +
                                   frame23("COMM", b"\x01en")) + AUDIO
    # Not a frame identifier after the header, and a size past the end until an ID3v1 block
    # is appended: the write is refused, the header then looks like a written one.
    yield "v23_invalid_frame_id", (b"ID3\x03\x00\x00" + bytes([0, 0, 1, 5]) + b"T\x00A\x00" +
                                   bytes([0, 0, 0, 0x22, 0, 0, 0x22, 0, 0x93, 0, 6, 0, 0, 0]) +
                                   b"HellIT")
    # The audio inside a declared size: after 21 bytes of frames, and after size bytes that
    # are not seven-bit bytes.
    yield "v23_size_holds_audio", tag(3, frame23("TIT2", text("Ten chars!")), padding=0,
                                      size=syncsafe(400)) + AUDIO
    yield "v23_size_top_bits_audio", tag(3, frame23("TIT2", text("T")), padding=0,
                                         size=bytes([0, 0, 0x80, 0x80])) + AUDIO
    # Pictures: one of each format the program sniffs, described in each encoding, and the
    # ways a picture frame breaks; picture bytes alone, as the sniffing sees them.
    yield "v23_pictures", tag(3, frame23("APIC", picture_frame(0, b"image/jpeg", 3, b"", jpeg(600, 600))) +
                              frame23("APIC", picture_frame(1, b"image/png", 4, utf16("Back"), png(32, 24))) +
                              frame23("APIC", picture_frame(0, b"image/gif", 0x55, b"odd", gif(8, 8))) +
                              frame23("APIC", picture_frame(0, b"image/bmp", 5, b"", bmp(4, -4))) +
                              frame23("APIC", picture_frame(0, b"image/bmp", 6, b"", bmp(4, 4, 12))) +
                              frame23("APIC", b"\x00image/png") +
                              frame23("APIC", picture_frame(0, b"image/png", 3, b"", b"")) +
                              frame23("APIC", b"\x00\x00\x03")) + AUDIO
    yield "v24_pictures_utf8", tag(4, frame24("APIC", picture_frame(3, b"image/jpeg", 3, "\u00e9".encode(),
                                                           jpeg(1920, 1080, True))) +
                                   frame24("APIC", picture_frame(2, b"image/png", 4,
                                                        "B".encode("utf-16-be"), png(5, 5)))) + AUDIO
    yield "v22_pictures", tag(2, frame22("PIC", b"\x00JPG\x03\x00" + jpeg(90, 60)) +
                              frame22("PIC", b"\x01BMP\x04\xff\xfeB\x00\x00\x00" + bmp(7, 3)) +
                              frame22("PIC", b"\x00-->\x00\x00http://x")) + AUDIO
    yield "picture_jpeg", jpeg(300, 200, True)
    yield "picture_png", png(64, 48)
    yield "xing_vbr", tag(3, USUAL23) + info_frame(b"Xing", 1, 2 * MPEG1_L3_LEN) + AUDIO
    yield "xing_mpeg2_mono", info_frame(b"Xing", 2, 3 * 261, MPEG2_L3_MONO, 13, 261) + \
        frames(MPEG2_L3_MONO, 261, 2)
    yield "info_no_counts", info_frame(b"Info", 0, 0, flags=0x4) + AUDIO
    yield "xing_absurd_counts", info_frame(b"Xing", 0xFFFFFFFF, 0xFFFFFFFF) + AUDIO
    yield "xing_cut_short", info_frame(b"Xing", 5, 6 * MPEG1_L3_LEN)[:90]
    yield "vbri", info_frame(b"VBRI", 1, 2 * MPEG1_L3_LEN) + AUDIO


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
