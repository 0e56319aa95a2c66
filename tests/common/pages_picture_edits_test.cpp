// What the picture area of the ID3v2 page decides without windows: its texts, the fit of a
// picture in the box, the limits before decoding and for a new cover, the name an export
// offers, the changes a save carries into a file, and the tally of a selection's covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "pages/picture_edits.h"
#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"
#include "test_support.h"

using namespace vt;

namespace {

class PictureEdits : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageEnglish); }
};

Bytes Be32Of(uint32_t v) {
    return Bytes{(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

// A PNG's signature and header chunk, then filler: enough for its format and pixel size.
Bytes Png(uint32_t width, uint32_t height, size_t filler = 16) {
    return Cat({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Be32Of(13), Str("IHDR"),
                Be32Of(width), Be32Of(height), Bytes{8, 2, 0, 0, 0}, Bytes{1, 2, 3, 4},
                Repeat(0, filler)});
}

// An APIC body as taggers write it: encoding 0, MIME type, type, empty description, picture.
Bytes ApicBody(const char* mime, uint8_t type, const Bytes& picture) {
    return Cat({Bytes{0}, Str(mime), Bytes{0, type, 0}, picture});
}

std::string Text(int (*make)(uint32_t, char*, size_t), uint32_t value) {
    char out[64];
    make(value, out, sizeof out);
    return out;
}

TEST_F(PictureEdits, SizeInfoAndTypeTexts) {
    const struct {
        uint32_t bytes;
        const char* english;
        const char* russian;
    } sizes[] = {
        {0, "0 KB", "0 КБ"},
        {1, "1 KB", "1 КБ"},
        {1024, "1 KB", "1 КБ"},
        {1025, "2 KB", "2 КБ"},
        {86000, "84 KB", "84 КБ"},
        {(1u << 20) - 1, "1024 KB", "1024 КБ"},
        {1u << 20, "1.0 MB", "1,0 МБ"},
        {(5u << 20) / 2 + 100, "2.5 MB", "2,5 МБ"},
        {0xFFFFFFFFu, "4095.9 MB", "4095,9 МБ"},
    };
    for (const auto& c : sizes) {
        SetLanguageIndex(kLanguageEnglish);
        EXPECT_EQ(c.english, Text(PictureSizeText, c.bytes)) << c.bytes;
        SetLanguageIndex(kLanguageRussian);
        EXPECT_EQ(c.russian, Text(PictureSizeText, c.bytes)) << c.bytes;
    }
    SetLanguageIndex(kLanguageEnglish);

    const struct {
        ImageInfo info;
        const char* mime;
        uint32_t bytes;
        const char* line;
    } lines[] = {
        {{kImageJpeg, 600, 600}, "image/jpeg", 86000, "600 x 600 JPEG, 84 KB"},
        {{kImagePng, 0, 0}, "image/png", 900, "PNG, 1 KB"},  // a header cut short
        {{kImageUnknown, 0, 0}, "image/webp", 2000, "image/webp, 2 KB"},
        {{kImageUnknown, 0, 0}, "", 2000, "2 KB"},
    };
    for (const auto& c : lines) {
        char line[128];
        PictureInfoLine(c.info, c.mime, c.bytes, line, sizeof line);
        EXPECT_STREQ(c.line, line);
    }

    EXPECT_STREQ("Front cover", PictureTypeName(3));
    EXPECT_STREQ("Artist", PictureTypeName(8));
    EXPECT_STREQ("Publisher logo", PictureTypeName(20));
    EXPECT_STREQ("Other", PictureTypeName(21)) << "a type above the last";
    SetLanguageIndex(kLanguageRussian);
    EXPECT_STREQ("Лицевая обложка", PictureTypeName(3));
}

TEST_F(PictureEdits, FitKeepsTheProportions) {
    const struct {
        uint32_t width, height;
        int boxWidth, boxHeight;
        int fits, fitWidth, fitHeight;
    } cases[] = {
        {600, 600, 142, 133, 1, 133, 133},  // square in a wide box: the height decides
        {64, 48, 142, 133, 1, 142, 107},  // wide: the width decides, the height rounded
        {40, 40, 400, 300, 1, 300, 300},  // small pictures are scaled up
        {1, 10000, 100, 100, 1, 1, 100},  // never below a pixel
        {10000, 1, 100, 100, 1, 100, 1},
        {0, 600, 100, 100, 0, 0, 0},
        {600, 600, 0, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int width = -1, height = -1;
        EXPECT_EQ(c.fits, FitPicture(c.width, c.height, c.boxWidth, c.boxHeight, &width, &height));
        EXPECT_EQ(c.fitWidth, width) << c.width << "x" << c.height;
        EXPECT_EQ(c.fitHeight, height) << c.width << "x" << c.height;
    }
}

// Before any decoding: a picture must be of a known format within the limits to be decoded,
// and a JPEG or PNG within the byte limit to become a cover.
TEST_F(PictureEdits, LimitsBeforeDecodingAndForANewCover) {
    const struct {
        ImageInfo info;
        size_t bytes;
        DecodeVerdict verdict;
    } verdicts[] = {
        {{kImageJpeg, 600, 600}, 86000, kDecodeAllowed},
        {{kImagePng, 0, 0}, 100, kDecodeAllowed},
        {{kImageGif, kLargestPictureSide, kLargestPictureSide}, 100, kDecodeAllowed},
        {{kImagePng, kLargestPictureSide + 1, 10}, 100, kDecodeTooLarge},
        {{kImageBmp, 10, kLargestPictureSide + 1}, 100, kDecodeTooLarge},
        {{kImageJpeg, 10, 10}, kLargestPictureBytes + 1, kDecodeTooLarge},
        {{kImageUnknown, 0, 0}, 100, kDecodeUnknownFormat},
    };
    for (const auto& c : verdicts)
        EXPECT_EQ(c.verdict, PictureDecodeVerdict(c.info, c.bytes))
            << c.info.format << " " << c.info.width << "x" << c.info.height << " " << c.bytes;

    const Bytes gif = Cat({Str("GIF89a"), Bytes{1, 0, 1, 0, 0, 0, 0}, Repeat(0, 20)});
    const Bytes jpeg = Cat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Repeat(7, 40)});
    const Bytes bigPng = Png(10, 10, kLargestPictureBytes);
    const struct {
        const char* name;
        Bytes data;
        CoverRefusal refusal;
    } covers[] = {
        {"png", Png(10, 10), kCoverAccepted},
        {"jpeg", jpeg, kCoverAccepted},
        {"gif", gif, kCoverNotImage},
        {"text", Str("plain text in a .jpg"), kCoverNotImage},
        {"empty", Bytes(), kCoverNotImage},
        {"too large", bigPng, kCoverTooLarge},
    };
    for (const auto& c : covers)
        EXPECT_EQ(c.refusal, NewCoverRefusal(c.data.data(), c.data.size())) << c.name;
}

TEST_F(PictureEdits, ExportNames) {
    const std::string longAlbum(300, 'a');
    // 179 one-byte characters and a two-byte one across the limit of the album's part.
    const std::string cutInside = std::string(179, 'b') + "\xC3\xA9" + "tail";
    const struct {
        std::string album;
        ImageFormat format;
        const char* mime;
        std::string name;
    } cases[] = {
        {"Red Album", kImageJpeg, "image/jpeg", "Red Album.jpg"},
        {"", kImagePng, "image/png", "Folder.png"},
        {"AC/DC: Live?", kImagePng, "", "AC_DC_ Live_.png"},
        {"Tab\there", kImageGif, "", "Tab_here.gif"},
        {"Ends with. . ", kImageBmp, "", "Ends with.bmp"},
        {"...", kImageJpeg, "", "Folder.jpg"},
        {"CON", kImageJpeg, "", "Folder.jpg"},  // a device name Windows keeps for itself
        {"Русский альбом", kImagePng, "", "Русский альбом.png"},
        {"Web", kImageUnknown, "image/webp", "Web.webp"},
        {"Odd", kImageUnknown, "image/x-portable-anymap", "Odd.bin"},
        {"Odd", kImageUnknown, "image/../x", "Odd.bin"},
        {"Odd", kImageUnknown, "", "Odd.bin"},
        {longAlbum, kImageJpeg, "", std::string(180, 'a') + ".jpg"},
        {cutInside, kImageJpeg, "", std::string(179, 'b') + ".jpg"},
    };
    for (const auto& c : cases) {
        char name[512];
        ExportFileName(c.album.c_str(), c.format, c.mime, name, sizeof name);
        EXPECT_EQ(c.name, name) << c.album;
    }
}

// A file with a front cover, a back cover and a title, read as the save reads it.
struct CoverFile {
    TempDir dir;
    std::string path;
    Audio audio;
    const Bytes front = Png(4, 4, 30);
    const Bytes back = Png(8, 2, 30);
    CoverFile() : path(dir.Path("c.mp3")) {
        WriteBytes(path, Cat({Tag(3, 0,
                                  Cat({Frame23("APIC", ApicBody("image/png", 3, front)),
                                       Frame23("TIT2", TextBody("Title")),
                                       Frame23("APIC", ApicBody("image/png", 4, back))}),
                                  4096),
                              MpegFrames(kMp3Header128, 4)}));
        EXPECT_EQ(1, Open(audio.get(), path.c_str(), 1));
        EXPECT_EQ(1, ReadId3v2(audio.get()));
    }
    // The pictures as "type:size" in frame order, then the title.
    std::string State() {
        std::string state;
        for (const PictureEntry& entry : ListPictures(audio.get()))
            state += std::to_string(entry.type) + ":" + std::to_string(entry.dataSize) + " ";
        return state + FrameTextOf(audio.get(), "TIT2");
    }
};

TEST_F(PictureEdits, ApplyChangesOnlyWhatTheEditSays) {
    const Bytes other = Png(6, 6, 50);
    const auto sizeOf = [](const Bytes& b) { return std::to_string(b.size()); };
    CoverFile sample;
    const std::string front = sizeOf(sample.front), back = sizeOf(sample.back);
    const struct {
        const char* name;
        PictureEditKind kind;
        Bytes data;
        int frontCover;
        int changed;
        std::string state;
    } cases[] = {
        {"keep", kPictureKeep, {}, 0, 0, "3:" + front + " 4:" + back + " Title"},
        {"new cover", kPictureSetFront, other, 1, 1, "3:" + sizeOf(other) + " 4:" + back + " Title"},
        {"the same cover", kPictureSetFront, sample.front, 1, 0,
         "3:" + front + " 4:" + back + " Title"},
        {"remove the shared cover", kPictureRemoveShown, sample.front, 1, 1, "4:" + back + " Title"},
        {"remove a cover this file lacks", kPictureRemoveShown, other, 1, 0,
         "3:" + front + " 4:" + back + " Title"},
        {"remove the one file's back cover", kPictureRemoveShown,
         ApicBody("image/png", 4, sample.back), 0, 1, "3:" + front + " Title"},
        {"remove all", kPictureRemoveAll, {}, 0, 1, "Title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoverFile file;
        PictureEdit edit;
        edit.kind = c.kind;
        edit.data = c.data;
        edit.frontCover = c.frontCover;
        int changed = -1;
        EXPECT_EQ(1, ApplyPictureEdit(file.audio.get(), edit, &changed));
        EXPECT_EQ(c.changed, changed);
        EXPECT_EQ(c.state, file.State());
    }

    // Nothing left to remove; bytes that are no picture are refused and change nothing.
    CoverFile file;
    PictureEdit all;
    all.kind = kPictureRemoveAll;
    int changed = -1;
    ASSERT_EQ(1, ApplyPictureEdit(file.audio.get(), all, &changed));
    ASSERT_EQ(1, ApplyPictureEdit(file.audio.get(), all, &changed));
    EXPECT_EQ(0, changed);
    CoverFile refused;
    PictureEdit text;
    text.kind = kPictureSetFront;
    text.data = Str("no picture");
    EXPECT_EQ(0, ApplyPictureEdit(refused.audio.get(), text, &changed));
    EXPECT_EQ(0, changed);
    EXPECT_EQ("3:" + front + " 4:" + back + " Title", refused.State());
}

// An APIC body with a description in the given encoding (0 Latin-1, 1 UTF-16 with a
// little-endian byte-order mark).
Bytes DescribedApic(uint8_t type, const std::string& description, const Bytes& picture,
                    uint8_t encoding = 0) {
    Bytes text = Str(description);
    Bytes terminator{0};
    if (encoding == 1) {
        text = {0xFF, 0xFE};
        for (char c : description) text.insert(text.end(), {(uint8_t)c, 0});
        terminator = {0, 0};
    }
    return Cat({Bytes{encoding}, Str("image/png"), Bytes{0, type}, text, terminator, picture});
}

// The pictures of a read file as "type:description:size" in frame order.
std::string Described(AudioFile* audio) {
    std::string state;
    for (const PictureEntry& entry : ListPictures(audio)) {
        char description[256];
        PictureDescription(audio->frames[entry.frameIndex], entry.fields, description,
                           sizeof description);
        if (!state.empty()) state += " ";
        state += std::to_string(entry.type) + ":" + description + ":" +
                 std::to_string(entry.dataSize);
    }
    return state;
}

// Replace acts on the picture shown (the second of two front covers too), keeps its type and
// description in their encoding, and never leaves two pictures with one description.
TEST_F(PictureEdits, ReplaceTakesTheShownPictureAndKeepsItsDescription) {
    const Bytes first = Png(4, 4, 30), second = Png(8, 2, 31), artist = Png(2, 2, 32);
    const Bytes other = Png(6, 6, 50);
    const std::string size = std::to_string(other.size());
    const struct {
        const char* name;
        std::vector<Bytes> frames;  // APIC bodies in frame order
        int shown;  // the one file's shown frame; -1: a selection (the front cover)
        std::string state;
    } cases[] = {
        {"the second of two front covers",
         {DescribedApic(3, "", first), DescribedApic(3, "Inlay", second)}, 1,
         "3::" + std::to_string(first.size()) + " 3:Inlay:" + size},
        {"the first, whose description the second one lacks",
         {DescribedApic(3, "Scan", first), DescribedApic(3, "", second)}, 0,
         "3:Scan:" + size + " 3::" + std::to_string(second.size())},
        {"a picture of another type keeps its type",
         {DescribedApic(3, "", first), DescribedApic(8, "Band", artist)}, 1,
         "3::" + std::to_string(first.size()) + " 8:Band:" + size},
        {"a UTF-16 description",
         {DescribedApic(3, "Vorderseite", first, 1)}, 0, "3:Vorderseite:" + size},
        {"a selection's front cover keeps its description",
         {DescribedApic(8, "", artist), DescribedApic(3, "Cover", first)}, -1,
         "8::" + std::to_string(artist.size()) + " 3:Cover:" + size},
        {"a new front cover beside a picture of an empty description",
         {DescribedApic(8, "", artist)}, -1, "8::" + std::to_string(artist.size()) + " 3:(2):" + size},
        {"a description taken twice before",
         {DescribedApic(3, "Cover", first), DescribedApic(4, "Cover (2)", second),
          DescribedApic(5, "Cover", artist)},
         0,
         "3:Cover (3):" + size + " 4:Cover (2):" + std::to_string(second.size()) + " 5:Cover:" +
             std::to_string(artist.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path("r.mp3");
        Bytes frames;
        for (const Bytes& body : c.frames) frames = Cat({frames, Frame23("APIC", body)});
        WriteBytes(path, Cat({Tag(3, 0, frames, 4096), MpegFrames(kMp3Header128, 4)}));
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 1));
        ASSERT_EQ(1, ReadId3v2(audio.get()));
        PictureEdit edit;
        edit.kind = kPictureSetFront;
        edit.data = other;
        edit.frontCover = 1;
        if (c.shown >= 0) edit.replaced = c.frames[(size_t)c.shown];
        int changed = -1;
        ASSERT_EQ(1, ApplyPictureEdit(audio.get(), edit, &changed));
        EXPECT_EQ(1, changed);
        EXPECT_EQ(c.state, Described(audio.get()));
        // What was set survives a write and a read back, byte for byte as the engine reads it.
        ASSERT_EQ(1, WriteId3v2(audio.get()));
        Audio again;
        ASSERT_EQ(1, Open(again.get(), path.c_str(), 0));
        ASSERT_EQ(1, ReadId3v2(again.get()));
        EXPECT_EQ(c.state, Described(again.get()));
    }
}

TEST_F(PictureEdits, TallyOfASelection) {
    const CoverSummary none = {};
    const CoverSummary square = {1, 1, kImageJpeg, 600, 600, 86000};
    CoverSummary heavier = square;
    heavier.bytes++;
    CoverSummary broken = square;
    broken.readable = 0;
    const struct {
        const char* name;
        std::vector<CoverSummary> files;
        int withCover, agree;
    } cases[] = {
        {"one", {square}, 1, 1},
        {"the same", {square, square, square}, 3, 1},
        {"one without", {square, none, square}, 2, 0},
        {"none", {none, none}, 0, 0},
        {"other bytes", {square, heavier}, 2, 0},
        {"unreadable alike", {broken, broken}, 2, 0},
    };
    for (const auto& c : cases) {
        CoverTally tally = {};
        for (const CoverSummary& file : c.files) TallyCover(&tally, file);
        EXPECT_EQ((int)c.files.size(), tally.files) << c.name;
        EXPECT_EQ(c.withCover, tally.withCover) << c.name;
        EXPECT_EQ(c.agree, tally.summariesAgree) << c.name;
    }
}

}  // namespace
