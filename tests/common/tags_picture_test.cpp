// Pictures of the tag: APIC (and 2.2 PIC) bodies parsed, broken ones kept, the front cover
// found, set and removed, and the format and pixel size of picture bytes from their headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/id3v2_picture.h"
#include "test_support.h"

using namespace vt;

namespace {

// ---- picture bytes -----------------------------------------------------------------------

Bytes Be16Of(uint32_t v) { return Bytes{(uint8_t)(v >> 8), (uint8_t)v}; }
Bytes Le16Of(uint32_t v) { return Bytes{(uint8_t)v, (uint8_t)(v >> 8)}; }
Bytes Le32Of(uint32_t v) { return Cat({Le16Of(v & 0xFFFF), Le16Of(v >> 16)}); }

// A JPEG segment: FF, marker, length counting itself, payload.
Bytes Segment(uint8_t marker, const Bytes& payload) {
    return Cat({Bytes{0xFF, marker}, Be16Of((uint32_t)payload.size() + 2), payload});
}

// A frame header: precision 8, height, width, three components.
Bytes Sof(uint8_t marker, uint32_t width, uint32_t height) {
    return Segment(marker, Cat({Bytes{8}, Be16Of(height), Be16Of(width),
                                Bytes{3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}}));
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kEoi = {0xFF, 0xD9};

Bytes Jfif() { return Segment(0xE0, Cat({Str("JFIF"), Bytes{0, 1, 1, 0, 0, 1, 0, 1, 0, 0}})); }
// An EXIF block whose thumbnail, a JPEG of its own, has a frame header of another size.
Bytes Exif() {
    Bytes thumbnail = Cat({kSoi, Sof(0xC0, 160, 120), Noise(40, 7), kEoi});
    return Segment(0xE1, Cat({Str("Exif"), Bytes{0, 0}, Str("II*"), Bytes{0, 8, 0, 0, 0},
                              Noise(30, 8), thumbnail}));
}
Bytes Dqt() { return Segment(0xDB, Cat({Bytes{0}, Repeat(1, 64)})); }
Bytes Dht() { return Segment(0xC4, Cat({Bytes{0}, Repeat(0, 16), Bytes{0}})); }
Bytes Scan() { return Cat({Segment(0xDA, Bytes{1, 1, 0, 0, 0x3F, 0}), Noise(200, 9), kEoi}); }

// A JPEG as cameras and editors write one: JFIF, EXIF with a thumbnail, tables, the frame
// header (SOF0 baseline, SOF2 progressive), a scan. *sofEnd receives where the frame header's
// fixed fields end.
Bytes Jpeg(uint8_t sof, uint32_t width, uint32_t height, size_t* sofEnd = nullptr) {
    Bytes head = Cat({kSoi, Jfif(), Exif(), Dqt(), Dht()});
    if (sofEnd) *sofEnd = head.size() + 2 + 8;
    return Cat({head, Sof(sof, width, height), Dht(), Scan()});
}

Bytes Png(uint32_t width, uint32_t height) {
    Bytes ihdr = Cat({Bytes{0, 0, 0, 13}, Str("IHDR"), Be16Of(0), Be16Of(width), Be16Of(0),
                      Be16Of(height), Bytes{8, 2, 0, 0, 0}, Bytes{1, 2, 3, 4}});
    return Cat({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ihdr, Noise(50, 10)});
}

Bytes Gif(const char* signature, uint32_t width, uint32_t height) {
    return Cat({Str(signature), Le16Of(width), Le16Of(height), Bytes{0xF7, 0, 0}, Noise(40, 11)});
}

// A BMP with a Windows information header (40 bytes; height negative for top-down rows).
Bytes Bmp(int32_t width, int32_t height) {
    return Cat({Str("BM"), Le32Of(14 + 40 + 16), Le32Of(0), Le32Of(14 + 40), Le32Of(40),
                Le32Of((uint32_t)width), Le32Of((uint32_t)height), Le16Of(1), Le16Of(24),
                Repeat(0, 24), Noise(16, 12)});
}
// The oldest information header: 12 bytes, 16-bit width and height.
Bytes BmpCore(uint32_t width, uint32_t height) {
    return Cat({Str("BM"), Le32Of(14 + 12 + 16), Le32Of(0), Le32Of(14 + 12), Le32Of(12),
                Le16Of(width), Le16Of(height), Le16Of(1), Le16Of(24), Noise(16, 13)});
}

struct SniffCase {
    const char* name;
    Bytes bytes;
    ImageFormat format;
    uint32_t width, height;  // 0, 0: no size
};

TEST(PictureSniff, FormatsAndPixelSizes) {
    Bytes soiOnly = Cat({kSoi, Jfif(), Dqt()});
    const SniffCase cases[] = {
        {"jpeg baseline after APP0, EXIF, tables", Jpeg(0xC0, 600, 600), kImageJpeg, 600, 600},
        {"jpeg progressive", Jpeg(0xC2, 1920, 1080), kImageJpeg, 1920, 1080},
        {"jpeg extended sequential", Jpeg(0xC1, 77, 5), kImageJpeg, 77, 5},
        {"jpeg restart marker and fill bytes before the frame header",
         Cat({kSoi, Jfif(), Bytes{0xFF, 0xD0, 0xFF, 0xFF}, Sof(0xC0, 300, 200), Scan()}),
         kImageJpeg, 300, 200},
        {"jpeg scan before any frame header", Cat({soiOnly, Scan(), Sof(0xC0, 9, 9)}), kImageJpeg,
         0, 0},
        {"jpeg height given later (0)", Cat({soiOnly, Sof(0xC0, 640, 0), Scan()}), kImageJpeg, 0,
         0},
        {"jpeg garbage where a marker belongs", Cat({soiOnly, Bytes{0x12}, Sof(0xC0, 9, 9)}),
         kImageJpeg, 0, 0},
        {"jpeg segment length below two", Cat({kSoi, Bytes{0xFF, 0xE0, 0, 1}, Sof(0xC0, 9, 9)}),
         kImageJpeg, 0, 0},
        {"jpeg end of image first", Cat({kSoi, kEoi, Sof(0xC0, 9, 9)}), kImageJpeg, 0, 0},
        {"png", Png(600, 400), kImagePng, 600, 400},
        {"png zero width", Png(0, 400), kImagePng, 0, 0},
        {"png first chunk not IHDR",
         Cat({Slice(Png(5, 5), 0, 12), Str("IDAT"), Slice(Png(5, 5), 16)}), kImagePng, 0, 0},
        {"gif87a", Gif("GIF87a", 320, 240), kImageGif, 320, 240},
        {"gif89a", Gif("GIF89a", 1, 65535), kImageGif, 1, 65535},
        {"gif of another version", Gif("GIF90a", 1, 1), kImageUnknown, 0, 0},
        {"bmp bottom-up", Bmp(640, 480), kImageBmp, 640, 480},
        {"bmp top-down (negative height)", Bmp(640, -480), kImageBmp, 640, 480},
        {"bmp negative width", Bmp(-640, 480), kImageBmp, 0, 0},
        {"bmp height of -2^31", Bmp(4, INT32_MIN), kImageBmp, 0, 0},
        {"bmp core header", BmpCore(32, 16), kImageBmp, 32, 16},
        {"bmp unknown header size", Cat({Slice(Bmp(4, 4), 0, 14), Le32Of(7), Slice(Bmp(4, 4), 18)}),
         kImageBmp, 0, 0},
        {"webp", Cat({Str("RIFF"), Le32Of(100), Str("WEBPVP8 "), Noise(40, 14)}), kImageUnknown, 0,
         0},
        {"empty", Bytes(), kImageUnknown, 0, 0},
    };
    for (const SniffCase& c : cases) {
        ImageInfo info;
        memset(&info, 0xAB, sizeof info);
        int sized = SniffImage(c.bytes.data(), c.bytes.size(), &info);
        EXPECT_EQ(c.format, info.format) << c.name;
        EXPECT_EQ(c.width, info.width) << c.name;
        EXPECT_EQ(c.height, info.height) << c.name;
        EXPECT_EQ(c.width != 0, sized == 1) << c.name;
    }
    EXPECT_STREQ("image/jpeg", ImageMime(kImageJpeg));
    EXPECT_STREQ("image/png", ImageMime(kImagePng));
    EXPECT_STREQ("image/gif", ImageMime(kImageGif));
    EXPECT_STREQ("image/bmp", ImageMime(kImageBmp));
    EXPECT_STREQ("", ImageMime(kImageUnknown));
}

// Every cut of a header, each in a block of exactly its size: the format once its signature is
// whole, the size once the header is, never a wrong one and never a read past the cut.
TEST(PictureSniff, CutHeadersGiveNoSizeUntilWhole) {
    size_t jpegNeeds = 0, progressiveNeeds = 0;
    struct Whole {
        const char* name;
        Bytes bytes;
        size_t signature, needs;
        uint32_t width, height;
    } wholes[] = {
        {"jpeg", Jpeg(0xC0, 600, 600, &jpegNeeds), 3, 0, 600, 600},
        {"jpeg progressive", Jpeg(0xC2, 800, 450, &progressiveNeeds), 3, 0, 800, 450},
        {"png", Png(600, 400), 8, 24, 600, 400},
        {"gif", Gif("GIF89a", 320, 240), 6, 10, 320, 240},
        {"bmp", Bmp(640, -480), 2, 26, 640, 480},
        {"bmp core", BmpCore(32, 16), 2, 22, 32, 16},
    };
    wholes[0].needs = jpegNeeds;
    wholes[1].needs = progressiveNeeds;
    for (const Whole& w : wholes) {
        for (size_t n = 0; n <= w.bytes.size(); ++n) {
            uint8_t* cut = new uint8_t[n ? n : 1];
            if (n) memcpy(cut, w.bytes.data(), n);
            ImageInfo info;
            int sized = SniffImage(cut, n, &info);
            delete[] cut;
            ASSERT_EQ(n >= w.signature, info.format != kImageUnknown) << w.name << " cut at " << n;
            ASSERT_EQ(n >= w.needs, sized == 1) << w.name << " cut at " << n;
            if (sized) {
                ASSERT_EQ(w.width, info.width) << w.name << " cut at " << n;
                ASSERT_EQ(w.height, info.height) << w.name << " cut at " << n;
            }
        }
    }
}

// ---- picture frames ----------------------------------------------------------------------

Bytes Apic(uint8_t encoding, const char* mime, uint8_t type, const Bytes& description,
           const Bytes& data) {
    return Cat({Bytes{encoding}, Str(mime), Bytes{0, type}, description, data});
}

struct ParseCase {
    const char* name;
    Bytes body;
    uint16_t flags;
    PictureFault fault;
    uint8_t type;  // as reported
    std::string mime, description;  // UTF-8
    size_t dataSize;
};

TEST(PictureFrame, ReadableAndBrokenBodies) {
    Bytes picture = Png(2, 2);
    const size_t n = picture.size();
    // U+0100 then 'A' in UTF-16LE holds "00 00" at an odd offset before the real terminator.
    Bytes oddZeros = {0xFF, 0xFE, 0x00, 0x01, 'A', 0x00, 0x00, 0x00};
    const ParseCase cases[] = {
        {"latin-1 description", Apic(0, "image/png", 3, Cat({Str("cover"), Bytes{0}}), picture), 0,
         kPictureReadable, 3, "image/png", "cover", n},
        {"utf-16 description, zeros at an odd offset", Apic(1, "image/png", 4, oddZeros, picture),
         0, kPictureReadable, 4, "image/png",
         "\xC4\x80"
         "A",
         n},
        {"utf-16be description", Apic(2, "image/png", 3, Bytes{0, 'B', 0, 0}, picture), 0,
         kPictureReadable, 3, "image/png", "B", n},
        {"utf-8 description", Apic(3, "image/png", 3, Bytes{0xC3, 0xA9, 0}, picture), 0,
         kPictureReadable, 3, "image/png", "\xC3\xA9", n},
        {"empty MIME type", Apic(0, "", 3, Bytes{0}, picture), 0, kPictureReadable, 3, "", "", n},
        {"one byte of picture", Apic(0, "image/png", 3, Bytes{0}, Bytes{7}), 0, kPictureReadable, 3,
         "image/png", "", 1},
        {"type out of range is other", Apic(0, "image/png", 0x50, Bytes{0}, picture), 0,
         kPictureReadable, 0, "image/png", "", n},
        {"group byte first", Cat({Bytes{0x42}, Apic(0, "image/png", 3, Bytes{0}, picture)}), 0x0020,
         kPictureReadable, 3, "image/png", "", n},
        {"empty body", Bytes(), 0, kPictureTooShort, 0, "", "", 0},
        {"one byte", Bytes{0}, 0, kPictureTooShort, 0, "", "", 0},
        {"three bytes", Bytes{0, 0, 3}, 0, kPictureTooShort, 0, "", "", 0},
        {"group byte and three bytes", Bytes{0x42, 0, 0, 3}, 0x0020, kPictureTooShort, 0, "", "",
         0},
        {"encoding 4", Apic(4, "image/png", 3, Bytes{0}, picture), 0, kPictureBadEncoding, 0, "",
         "", 0},
        {"no MIME terminator", Cat({Bytes{0}, Str("image/png")}), 0, kPictureNoMimeEnd, 0, "", "",
         0},
        {"nothing after the MIME type", Cat({Bytes{0}, Str("image/png"), Bytes{0}}), 0,
         kPictureNoType, 0, "image/png", "", 0},
        {"description without end", Apic(0, "image/png", 3, Str("cover"), Bytes()), 0,
         kPictureNoDescriptionEnd, 3, "image/png", "", 0},
        {"utf-16 description ended by one zero",
         Apic(1, "image/png", 3, Bytes{0xFF, 0xFE, 'a', 0, 0}, Bytes()), 0,
         kPictureNoDescriptionEnd, 3, "image/png", "", 0},
        {"no picture bytes", Apic(0, "image/png", 3, Bytes{0}, Bytes()), 0, kPictureNoData, 3,
         "image/png", "", 0},
        {"compressed", Apic(0, "image/png", 3, Bytes{0}, picture), 0x0080, kPicturePacked, 0, "",
         "", 0},
        {"encrypted", Apic(0, "image/png", 3, Bytes{0}, picture), 0x0040, kPicturePacked, 0, "", "",
         0},
    };
    for (const ParseCase& c : cases) {
        Id3v2Frame frame = {kFrameAPIC, (uint32_t)c.body.size(), c.flags,
                            const_cast<uint8_t*>(c.body.data())};
        if (c.body.empty()) frame.data = nullptr;
        PictureFields fields;
        int readable = ParsePictureFrame(frame, &fields);
        EXPECT_EQ(c.fault == kPictureReadable, readable == 1) << c.name;
        EXPECT_EQ(c.fault, fields.fault) << c.name;
        EXPECT_EQ(c.type, fields.type) << c.name;
        char text[64];
        PictureMime(frame, fields, text, sizeof text);
        EXPECT_EQ(c.mime, text) << c.name;
        PictureDescription(frame, fields, text, sizeof text);
        EXPECT_EQ(c.description, text) << c.name;
        EXPECT_EQ(c.dataSize, fields.dataSize) << c.name;
        if (readable) {
            ASSERT_LE(fields.dataStart + fields.dataSize, frame.size) << c.name;
            EXPECT_EQ(c.body.back(), frame.data[fields.dataStart + fields.dataSize - 1]) << c.name;
            EXPECT_EQ(c.body[fields.dataStart], picture.size() == fields.dataSize ? picture[0] : 7)
                << c.name;
        }
    }
    // A type byte above 20 is kept as stored.
    Bytes odd = Apic(0, "image/png", 0x50, Bytes{0}, picture);
    Id3v2Frame frame = {kFrameAPIC, (uint32_t)odd.size(), 0, odd.data()};
    PictureFields fields;
    ParsePictureFrame(frame, &fields);
    EXPECT_EQ(0x50, fields.storedType);
}

// A description is cut at a whole character.
TEST(PictureFrame, DescriptionIsCutAtAWholeCharacter) {
    Bytes body = Apic(3, "image/png", 3, Cat({Str("ab\xC3\xA9"), Bytes{0}}), Png(1, 1));
    Id3v2Frame frame = {kFrameAPIC, (uint32_t)body.size(), 0, body.data()};
    PictureFields fields;
    ASSERT_EQ(1, ParsePictureFrame(frame, &fields));
    char out[4];
    EXPECT_EQ(2, PictureDescription(frame, fields, out, sizeof out));
    EXPECT_STREQ("ab", out);
}

// ---- the pictures of a file --------------------------------------------------------------

struct TagFile {
    TempDir dir;
    std::string path;
    Audio f;
    Bytes audio = MpegFrames(kMp3Header128, 6);
    explicit TagFile(const Bytes& tag) : path(dir.Path("p.mp3")) {
        WriteBytes(path, Cat({tag, audio}));
        EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
    }
    Bytes body(int i) {
        const Id3v2Frame& fr = f->frames[i];
        return fr.data ? Bytes(fr.data, fr.data + fr.size) : Bytes();
    }
    // Reads the file again into a fresh record.
    void Reread() {
        Release(f.get());
        Reset(f.get());
        ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
    }
};

Bytes PictureOf(AudioFile* audio, int index) {
    PictureFields fields;
    if (index < 0 || !ParsePictureFrame(audio->frames[index], &fields)) return Bytes();
    const uint8_t* data = audio->frames[index].data + fields.dataStart;
    return Bytes(data, data + fields.dataSize);
}

// A 2.2 tag's PIC arrives as an APIC whose format became a MIME type.
TEST(PictureFile, PictureOf22TagReadsAsApic) {
    Bytes jpeg = Jpeg(0xC0, 120, 90);
    TagFile t(Tag(2, 0,
                  Cat({Frame22("TT2", TextBody("x")),
                       Frame22("PIC", Cat({Bytes{0}, Str("PNG"), Bytes{4}, Str("back"), Bytes{0},
                                           Png(5, 6)})),
                       Frame22("PIC", Cat({Bytes{1}, Str("JPG"), Bytes{3},
                                           Bytes{0xFF, 0xFE, 'f', 0, 0, 0}, jpeg}))}),
                  4096));
    std::vector<PictureEntry> list = ListPictures(t.f.get());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(1, list[0].frameIndex);
    EXPECT_EQ(4, list[0].type);
    EXPECT_STREQ("image/png", list[0].mime);
    EXPECT_EQ(2, list[1].frameIndex);
    EXPECT_STREQ("image/jpeg", list[1].mime);
    char description[16];
    PictureDescription(t.f->frames[2], list[1].fields, description, sizeof description);
    EXPECT_STREQ("f", description);
    EXPECT_EQ(2, FindFrontCover(t.f.get()));
    EXPECT_EQ(jpeg, PictureOf(t.f.get(), 2));
    CoverSummary cover = SummariseCover(t.f.get());
    EXPECT_EQ(1, cover.present);
    EXPECT_EQ(kImageJpeg, cover.format);
    EXPECT_EQ(120u, cover.width);
    EXPECT_EQ(90u, cover.height);
    EXPECT_EQ(jpeg.size(), cover.bytes);
}

TEST(PictureFile, FrontCoverListAndSameCover) {
    Bytes back = Png(10, 10), front = Png(600, 600);
    Bytes tag = Tag(3, 0,
                    Cat({Frame23("APIC", Apic(0, "image/png", 4, Bytes{0}, back)),
                         Frame23("TIT2", TextBody("t")),
                         Frame23("APIC", Apic(0, "image/png", 3, Bytes{0}, front))}),
                    400);
    TagFile t(tag);
    EXPECT_EQ(2, FindFrontCover(t.f.get()));
    std::vector<PictureEntry> list = ListPictures(t.f.get());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(0, list[0].frameIndex);
    EXPECT_EQ(4, list[0].type);
    EXPECT_EQ(back.size(), list[0].dataSize);
    EXPECT_EQ(2, list[1].frameIndex);
    EXPECT_EQ(3, list[1].type);
    EXPECT_EQ(front.size(), list[1].dataSize);
    EXPECT_EQ(1, list[1].readable);

    // The same picture in another frame layout (UTF-16 description) is the same cover.
    TagFile same(
        Tag(3, 0, Frame23("APIC", Apic(1, "image/png", 3, Bytes{0xFF, 0xFE, 'F', 0, 0, 0}, front)),
            4096));
    TagFile other(Tag(3, 0, Frame23("APIC", Apic(0, "image/png", 3, Bytes{0}, back)), 4096));
    TagFile none(Tag(3, 0, Frame23("TIT2", TextBody("t")), 4096));
    EXPECT_EQ(1, SameFrontCover(t.f.get(), same.f.get()));
    EXPECT_EQ(0, SameFrontCover(t.f.get(), other.f.get()));
    EXPECT_EQ(0, SameFrontCover(t.f.get(), none.f.get()));
    EXPECT_EQ(0, SameFrontCover(none.f.get(), none.f.get()));
    EXPECT_EQ(-1, FindFrontCover(none.f.get()));
    EXPECT_EQ(0, SummariseCover(none.f.get()).present);

    // Without a type-3 picture the first picture stands for the cover.
    TagFile firstOnly(Tag(3, 0,
                          Cat({Frame23("APIC", Apic(0, "image/png", 4, Bytes{0}, back)),
                               Frame23("APIC", Apic(0, "image/png", 0, Bytes{0}, front))}),
                          4096));
    EXPECT_EQ(0, FindFrontCover(firstOnly.f.get()));
}

// Broken picture frames cannot be read, show as such, and stay byte for byte through a new
// cover and a write.
TEST(PictureFile, BrokenFramesAreKeptByteForByte) {
    const Bytes broken[] = {
        Bytes{0, 0, 3},
        Cat({Bytes{0}, Str("image/png")}),
        Apic(0, "image/png", 3, Str("cover"), Bytes()),
        Apic(0, "image/png", 3, Bytes{0}, Bytes()),
        Apic(9, "image/png", 3, Bytes{0}, Png(3, 3)),
    };
    Bytes frames;
    for (const Bytes& body : broken) frames = Cat({frames, Frame23("APIC", body)});
    TagFile t(Tag(3, 0, frames, 4096));
    ASSERT_EQ(5u, t.f->frameCount);
    for (const PictureEntry& entry : ListPictures(t.f.get())) EXPECT_EQ(0, entry.readable);
    CoverSummary cover = SummariseCover(t.f.get());
    EXPECT_EQ(1, cover.present);
    EXPECT_EQ(0, cover.readable);
    // The type-3 frame without picture bytes stands for the cover and is the one replaced.
    EXPECT_EQ(2, FindFrontCover(t.f.get()));

    Bytes jpeg = Jpeg(0xC0, 64, 48);
    int changed = 0;
    ASSERT_EQ(1, SetFrontCover(t.f.get(), jpeg.data(), (uint32_t)jpeg.size(), &changed));
    EXPECT_EQ(1, changed);
    ASSERT_EQ(1, WriteId3v2(t.f.get()));
    t.Reread();
    ASSERT_EQ(5u, t.f->frameCount);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(broken[i], t.body(i)) << "frame " << i;
    EXPECT_EQ(Apic(0, "image/jpeg", 3, Bytes{0}, jpeg), t.body(2));
}

// ---- changes -----------------------------------------------------------------------------

const uint16_t kGroupFlag = 0x0020;

TEST(PictureChange, SetFrontCoverReplacesAddsOrLeavesAlone) {
    Bytes back = Png(10, 10), oldFront = Jpeg(0xC0, 300, 300), newFront = Png(600, 600);
    Bytes backBody = Apic(1, "image/png", 4, Bytes{0xFF, 0xFE, 'B', 0, 0, 0}, back);
    Bytes frontBody = Apic(1, "image/jpeg", 3, Bytes{0xFF, 0xFE, 'F', 0, 0, 0}, oldFront);
    TagFile t(Tag(3, 0,
                  Cat({Frame23("APIC", backBody), Frame23("TIT2", TextBody("t")),
                       Frame23("APIC", Cat({Bytes{0x42}, frontBody}), kGroupFlag)}),
                  4096));
    // Same picture bytes: nothing is touched, group byte, description and all.
    int changed = -1;
    ASSERT_EQ(1, SetFrontCover(t.f.get(), oldFront.data(), (uint32_t)oldFront.size(), &changed));
    EXPECT_EQ(0, changed);
    EXPECT_EQ(Cat({Bytes{0x42}, frontBody}), t.body(2));
    EXPECT_EQ(kGroupFlag, t.f->frames[2].flags);

    ASSERT_EQ(1, SetFrontCover(t.f.get(), newFront.data(), (uint32_t)newFront.size(), &changed));
    EXPECT_EQ(1, changed);
    ASSERT_EQ(3u, t.f->frameCount);
    EXPECT_EQ(Apic(0, "image/png", 3, Bytes{0}, newFront), t.body(2));
    EXPECT_EQ(0, t.f->frames[2].flags) << "the group byte went, and its flag with it";
    EXPECT_EQ(backBody, t.body(0));

    // No front cover yet: one is added after the other frames.
    TagFile plain(
        Tag(3, 0, Cat({Frame23("APIC", backBody), Frame23("TIT2", TextBody("t"))}), 4096));
    ASSERT_EQ(1,
              SetFrontCover(plain.f.get(), oldFront.data(), (uint32_t)oldFront.size(), &changed));
    EXPECT_EQ(1, changed);
    ASSERT_EQ(3u, plain.f->frameCount);
    EXPECT_EQ(kFrameAPIC, plain.f->frames[2].identifier);
    EXPECT_EQ(Apic(0, "image/jpeg", 3, Bytes{0}, oldFront), plain.body(2));
    EXPECT_EQ(backBody, plain.body(0));

    // Refused, the list as it was: no bytes, bytes of no known format.
    Bytes webp = Cat({Str("RIFF"), Le32Of(100), Str("WEBPVP8 "), Noise(40, 14)});
    EXPECT_EQ(0, SetFrontCover(plain.f.get(), webp.data(), (uint32_t)webp.size(), &changed));
    EXPECT_EQ(0, changed);
    EXPECT_EQ(0, SetFrontCover(plain.f.get(), newFront.data(), 0, &changed));
    EXPECT_EQ(3u, plain.f->frameCount);
    EXPECT_EQ(Apic(0, "image/jpeg", 3, Bytes{0}, oldFront), plain.body(2));
}

TEST(PictureChange, RemoveOneOrEveryPicture) {
    Bytes a = Apic(0, "image/png", 4, Bytes{0}, Png(1, 1));
    Bytes b = Apic(0, "image/png", 3, Bytes{0}, Png(2, 2));
    TagFile t(Tag(3, 0,
                  Cat({Frame23("APIC", a), Frame23("TIT2", TextBody("t")), Frame23("APIC", b),
                       Frame23("APIC", a)}),
                  4096));
    EXPECT_EQ(0, RemovePicture(t.f.get(), 1)) << "the title is no picture";
    EXPECT_EQ(0, RemovePicture(t.f.get(), 9));
    EXPECT_EQ(1, RemovePicture(t.f.get(), 2));
    ASSERT_EQ(3u, t.f->frameCount);
    EXPECT_EQ(a, t.body(2));
    EXPECT_EQ(0, FindFrontCover(t.f.get())) << "the first picture stands for the cover now";
    EXPECT_EQ(2, RemoveAllPictures(t.f.get()));
    ASSERT_EQ(1u, t.f->frameCount);
    EXPECT_EQ(kFrameTIT2, t.f->frames[0].identifier);
    EXPECT_EQ(0, RemoveAllPictures(t.f.get()));
    ASSERT_EQ(1, WriteId3v2(t.f.get()));
    t.Reread();
    EXPECT_TRUE(ListPictures(t.f.get()).empty());
    EXPECT_EQ("t", FrameTextOf(t.f.get(), "TIT2"));
}

// A cover of megabytes onto a file with a small tag: the tag grows through a new file swapped
// in; the audio behind it is the same bytes, and the cover reads back whole.
TEST(PictureChange, LargeCoverGrowsTheTagAndKeepsTheAudio) {
    TagFile t(Tag(3, 0, Frame23("TIT2", TextBody("small")), 64));
    Bytes cover = Cat({Jpeg(0xC2, 3000, 2000), Noise(3 * 1024 * 1024, 21)});
    int changed = 0;
    ASSERT_EQ(1, SetFrontCover(t.f.get(), cover.data(), (uint32_t)cover.size(), &changed));
    ASSERT_EQ(1, WriteId3v2(t.f.get()));
    Bytes disk = ReadBytes(t.path);
    ASSERT_GT(disk.size(), cover.size() + t.audio.size());
    EXPECT_TRUE(std::equal(t.audio.begin(), t.audio.end(), disk.end() - (long)t.audio.size()));
    uint32_t tagSize = (uint32_t)disk[6] << 21 | disk[7] << 14 | disk[8] << 7 | disk[9];
    EXPECT_EQ(disk.size(), 10 + tagSize + t.audio.size()) << "nothing between tag and audio";
    EXPECT_EQ(std::vector<std::string>{"p.mp3"}, t.dir.Names());
    t.Reread();
    EXPECT_EQ(cover, PictureOf(t.f.get(), FindFrontCover(t.f.get())));
    EXPECT_EQ("small", FrameTextOf(t.f.get(), "TIT2"));
    CoverSummary summary = SummariseCover(t.f.get());
    EXPECT_EQ(3000u, summary.width);
    EXPECT_EQ(2000u, summary.height);
    EXPECT_EQ(cover.size(), summary.bytes);
}

}  // namespace
