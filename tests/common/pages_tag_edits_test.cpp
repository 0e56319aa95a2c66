// What the tag pages write into a file, and the MPEG info texts, checked on real files without
// a window: the page code only gathers fields and loops over the selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/field_codes.h"
#include "pages/tag_edits.h"
#include "base/messages.h"
#include "test_support.h"

using namespace vt;

namespace {

const Bytes kAudio = MpegFrames(kMp3Header128, 3);

// Opens path for writing, runs change on the record, writes ID3v1, and returns the file.
template <typename Change>
Bytes WithId3v1(const std::string& path, Change change) {
    Audio audio;
    EXPECT_EQ(1, Open(audio.get(), path.c_str(), 1));
    ReadId3v1(audio.get());
    change(audio.get());
    EXPECT_EQ(1, WriteId3v1(audio.get()));
    Release(audio.get());
    return ReadBytes(path);
}

Id3v1Edits V1Edits() {
    Id3v1Edits edits;
    memset(&edits, 0, sizeof edits);
    edits.genre = 255;
    return edits;
}

// What the page lets the user type is what the block holds: the field widths, and three digits
// for the highest track number.
TEST(PagesId3v1Save, FieldLimitsAreTheBlockWidths) {
    const int expected[kV1PageFieldCount] = {3, 30, 30, 30, 4, 0, 28};
    for (int field = 0; field < kV1PageFieldCount; field++)
        EXPECT_EQ(expected[field], V1PageFieldLimit(field)) << field;
    EXPECT_EQ(0, V1PageFieldLimit(-1));
    EXPECT_EQ(0, V1PageFieldLimit(kV1PageFieldCount));
}

TEST(PagesId3v1Save, OnlyTheMarkedFieldReachesEachFile) {
    TempDir dir;
    struct {
        const char* title;
        int track;
        uint8_t genre;
    } files[] = {{"One", 1, 17}, {"Two", 2, 8}, {"Three", -1, 200}};
    Id3v1Edits edits = V1Edits();
    edits.marked[kV1PageAlbum] = 1;
    strcpy(edits.text[kV1PageAlbum], "Shared Album");
    strcpy(edits.text[kV1PageTitle], "not marked");  // what the page showed for the first file
    strcpy(edits.text[kV1PageTrack], "9");
    for (const auto& f : files) {
        std::string path = dir.Path(std::string(f.title) + ".mp3");
        WriteBytes(
            path,
            Cat({kAudio, Id3v1Block(f.title, "Artist", "Old", "1999", "c", f.track, f.genre)}));
        Bytes after = WithId3v1(path, [&](AudioFile* a) { ApplyId3v1Edits(a, &edits); });
        EXPECT_EQ(after, Cat({kAudio, Id3v1Block(f.title, "Artist", "Shared Album", "1999", "c",
                                                 f.track, f.genre)}))
            << f.title;
    }
}

TEST(PagesId3v1Save, FieldRulesOfTheMarkedFields) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    struct Case {
        const char* what;
        Bytes before;
        int field;
        const char* text;
        Bytes expected;
    } cases[] = {
        // An emptied track leaves two spaces, which read back as no track at all.
        {"cleared track", Id3v1Block("T", "", "", "", "", 5), kV1PageTrack, "", {}},
        {"first block, title only",
         {},
         kV1PageTitle,
         "New",
         Id3v1Block("New", "", "", "", "", 0, 255)},
        {"one letter over a long title", Id3v1Block("A rather long stored title"), kV1PageTitle,
         "X", Id3v1Block("X")},
        {"title cut to its width",
         {},
         kV1PageTitle,
         "0123456789012345678901234567890123",
         Id3v1Block("012345678901234567890123456789", "", "", "", "", 0, 255)},
    };
    Bytes cleared = Id3v1Block("T", "", "", "", "", 5);
    cleared[125] = ' ';
    cleared[126] = ' ';
    cases[0].expected = cleared;
    for (const Case& c : cases) {
        WriteBytes(path, Cat({kAudio, c.before}));
        Id3v1Edits edits = V1Edits();
        edits.marked[c.field] = 1;
        strcpy(edits.text[c.field], c.text);
        int track = 0;
        Bytes after = WithId3v1(path, [&](AudioFile* a) {
            ApplyId3v1Edits(a, &edits);
            track = Id3v1Track(a);
        });
        EXPECT_EQ(after, Cat({kAudio, c.expected})) << c.what;
        if (c.field == kV1PageTrack) EXPECT_EQ(-1, track) << c.what;
    }
}

TEST(PagesId3v1Save, MarkedGenreStoresTheEntryNumber) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({kAudio, Id3v1Block("T", "", "", "", "", 3, 200)}));
    Id3v1Edits edits = V1Edits();
    edits.marked[kV1PageGenre] = 1;
    edits.genre = 17;
    Bytes after = WithId3v1(path, [&](AudioFile* a) { ApplyId3v1Edits(a, &edits); });
    EXPECT_EQ(after, Cat({kAudio, Id3v1Block("T", "", "", "", "", 3, 17)}));
}

TEST(PagesId3v1Trim, TrailingSpacesOnlyOfTheTextFields) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({kAudio, Id3v1Block("Song   ", " Lead", "Tab\t", "99  ", "c ", 7, 17)}));
    Bytes after = WithId3v1(path, [](AudioFile* a) { TrimId3v1(a); });
    EXPECT_EQ(after, Cat({kAudio, Id3v1Block("Song", " Lead", "Tab\t", "99", "c", 7, 17)}));
}

// ---- ID3v2 ------------------------------------------------------------------------------

Id3v2Edits V2Edits() {
    Id3v2Edits edits;
    memset(&edits, 0, sizeof edits);
    return edits;
}

Bytes SaveId3v2(const std::string& path, const Id3v2Edits& edits) {
    Audio audio;
    EXPECT_EQ(1, Open(audio.get(), path.c_str(), 1));
    ReadId3v2(audio.get());
    EXPECT_EQ(1, ApplyId3v2Edits(audio.get(), &edits));
    EXPECT_EQ(1, WriteId3v2(audio.get()));
    Release(audio.get());
    return ReadBytes(path);
}

TEST(PagesId3v2Save, ComposerChangeMakesEveryKnownFrameAndKeepsTheOthers) {
    TempDir dir;
    Id3v2Edits edits = V2Edits();
    edits.marked[kV2PageComposer] = 1;
    strcpy(edits.text[kV2PageComposer], "Bach");
    strcpy(edits.text[kV2PageTitle], "page text, not marked");
    const Bytes tags[] = {
        Tag(3, 0, Cat({Frame23("TIT2", TextBody("First")), Frame23("TPE1", TextBody("Band"))})),
        Tag(3, 0, Cat({Frame23("TXXX", Bytes{0, 'k', 0, 'v'}), Frame23("TALB", TextBody("LP"))})),
    };
    int n = 0;
    for (const Bytes& tag : tags) {
        std::string path = dir.Path("f" + std::to_string(n++) + ".mp3");
        WriteBytes(path, Cat({tag, kAudio}));
        SaveId3v2(path, edits);
        Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ASSERT_EQ(1, ReadId3v2(audio.get()));
        EXPECT_EQ("Bach", FrameTextOf(audio.get(), "TCOM"));
        for (uint32_t id : kKnownFrames) EXPECT_GE(FindFrame(audio.get(), id, 0), 0) << id;
        if (n == 1) {
            EXPECT_EQ("First", FrameTextOf(audio.get(), "TIT2"));
            EXPECT_EQ("Band", FrameTextOf(audio.get(), "TPE1"));
        } else {
            EXPECT_EQ("", FrameTextOf(audio.get(), "TIT2"));
            EXPECT_EQ("LP", FrameTextOf(audio.get(), "TALB"));
            EXPECT_GE(FindFrame(audio.get(), FrameId("TXXX"), 0), 0);
        }
        // The audio behind the tag is untouched.
        Bytes bytes = ReadBytes(path);
        EXPECT_EQ(Slice(bytes, bytes.size() - kAudio.size()), kAudio);
    }
}

TEST(PagesId3v2Save, EmptiedAlbumAndGenreTexts) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({Tag(3, 0, Frame23("TALB", TextBody("Gone"))), kAudio}));
    Id3v2Edits edits = V2Edits();
    edits.marked[kV2PageAlbum] = 1;
    edits.marked[kV2PageGenre] = 1;
    TconToStore("Rock", "Rock", 17, edits.text[kV2PageGenre], kPageTextSize);
    SaveId3v2(path, edits);
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    int album = FindFrame(audio.get(), FrameId("TALB"), 0);
    ASSERT_GE(album, 0);
    EXPECT_EQ(1u, audio->frames[album].size);  // encoding byte only
    EXPECT_EQ("(17)Rock", FrameTextOf(audio.get(), "TCON"));
}

TEST(PagesId3v2Genre, TextToStoreAndEntryOfATconText) {
    struct {
        const char* box;
        const char* selected;
        int number;
        const char* stored;
    } saves[] = {
        {"Rock", "Rock", 17, "(17)Rock"},
        {"Chiptune", "Rock", 17, "Chiptune"},  // typed over a chosen entry
        {"", "", 255, "(255)"},  // the empty entry
        {"", "Rock", 17, ""},
        {"Rock", nullptr, -1, "Rock"},  // free text with no entry chosen
    };
    for (const auto& s : saves) {
        char out[kPageTextSize];
        TconToStore(s.box, s.selected, s.number, out, sizeof out);
        EXPECT_STREQ(s.stored, out) << s.box;
    }
    char small[4];  // a free text too long for the buffer is cut between characters
    TconToStore("\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80", nullptr, 0, small, sizeof small);
    EXPECT_STREQ("\xD0\x96", small);
    struct {
        const char* tcon;
        int entry;
    } loads[] = {{"(17)Rock", 17}, {"(0)Blues", 0},   {"(255)", 255}, {"Rock", -1}, {"(17)", -1},
                 {"(17)rock", -1}, {"(17)Rock ", -1}, {"(200)", -1},  {"", -1}};
    for (const auto& l : loads) EXPECT_EQ(l.entry, GenreEntryOfTcon(l.tcon)) << l.tcon;
}

TEST(PagesId3v2Save, OverlongFieldIsCutAt255Characters) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, kAudio);
    Id3v2Edits edits = V2Edits();
    edits.marked[kV2PageTitle] = 1;
    // The page reads at most kPageTextLength characters of a field into this buffer.
    std::string typed(300, 'x');
    snprintf(edits.text[kV2PageTitle], kPageTextLength + 1, "%s", typed.c_str());
    SaveId3v2(path, edits);
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    EXPECT_EQ(std::string(255, 'x'), FrameTextOf(audio.get(), "TIT2"));
}

Bytes Utf16(const std::u16string& text) {
    Bytes out = {1, 0xFF, 0xFE};
    for (char16_t unit : text) {
        out.push_back((uint8_t)unit);
        out.push_back((uint8_t)(unit >> 8));
    }
    return out;
}

// Every encoding is trimmed and written back by the rule for texts the program writes (plain
// ASCII in encoding 0, else UTF-16); a text that would not set back whole keeps its bytes.
TEST(PagesId3v2Trim, TrimsTheTextsOfEveryEncodingButNotGenreNorTextsThatWouldChange) {
    Bytes comment = {0, 'e', 'n', 'g', 0, 'N', 'i', 'c', 'e', ' ', ' '};
    Bytes halfAPair = Utf16(u"1\xD800  ");
    Bytes twoValues = Cat({Bytes{3}, Str("A "), Bytes{0}, Str("B")});
    std::string longText = std::string(kTrimTextSize + 88, 'y') + " ";
    Bytes tag = Tag(3, 0,
                    Cat({Frame23("TIT2", TextBody("Song   ")), Frame23("TPE1", Utf16(u"S  ")),
                         Frame23("TCOM", Utf16(u"Bj\u00F6rk ")),
                         Frame23("TOPE", Cat({Bytes{3}, Str("Caf\xC3\xA9 ")})),
                         Frame23("TENC", Utf16(u"\u6771\u4EAC  ")), Frame23("TCOP", twoValues),
                         Frame23("TRCK", halfAPair), Frame23("TCON", TextBody("Rock  ")),
                         Frame23("COMM", comment), Frame23("WXXX", Bytes{0, 0, 'u', ' '}),
                         Frame23("TALB", TextBody(longText)), Frame23("TYER", TextBody("2001"))}));
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({tag, kAudio}));
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 1));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    uint32_t framesBefore = audio->frameCount;
    EXPECT_EQ(7, TrimId3v2(audio.get()));  // TIT2, TPE1, TCOM, TOPE, TENC, COMM, WXXX
    ASSERT_EQ(1, WriteId3v2(audio.get()));
    Release(audio.get());

    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    EXPECT_EQ(framesBefore, audio->frameCount);  // nothing created
    auto body = [&](const char(&id)[5]) {
        int index = FindFrame(audio.get(), FrameId(id), 0);
        if (index < 0) return Bytes();
        const Id3v2Frame& frame = audio->frames[index];
        return Bytes(frame.data, frame.data + frame.size);
    };
    EXPECT_EQ(TextBody("Song"), body("TIT2"));
    EXPECT_EQ(TextBody("S"), body("TPE1"));
    EXPECT_EQ(Utf16(u"Bj\u00F6rk"), body("TCOM"));
    EXPECT_EQ(Utf16(u"Caf\u00E9"), body("TOPE"));
    EXPECT_EQ(Utf16(u"\u6771\u4EAC"), body("TENC"));  // beyond any code page, trimmed all the same
    EXPECT_EQ("Rock  ", FrameTextOf(audio.get(), "TCON"));
    EXPECT_EQ("Nice", FrameTextOf(audio.get(), "COMM"));
    EXPECT_EQ("u", FrameTextOf(audio.get(), "WXXX"));
    EXPECT_EQ("2001", FrameTextOf(audio.get(), "TYER"));
    // Half of a surrogate pair (which no text can hold), a second value and a text longer than
    // the trim's buffer keep their bodies.
    EXPECT_EQ(halfAPair, body("TRCK"));
    EXPECT_EQ(twoValues, body("TCOP"));
    EXPECT_EQ(1u + longText.size(), body("TALB").size());
}

// ---- MPEG info ----------------------------------------------------------------------------

struct InfoCase {
    const char* what;
    uint32_t header;
    uint32_t fileSize;
    int language;
    const char* texts[kInfoBoxCount];
    int emphasis = -1;  // a value the header decoder refuses, set by hand; -1 keeps the decoded
};

TEST(MpegInfoTexts, BoxesForHeadersAndLanguages) {
    const InfoCase cases[] = {
        {"MPEG-1 Layer III",
         kMp3Header128,
         4000000,
         0,
         {"4000000 bytes", "250 seconds", "MPEG 1.0 layer 3", "128 kbit 9592 frames",
          "44100 Hz Joint Stereo", "No", "No", "Yes", "None", "No"}},
        {"Russian units",
         kMp3Header128,
         4000000,
         1,
         {"4000000 байт", "250 секунд", "MPEG 1.0 layer 3", "128 кбит 9592 кадров",
          "44100 Гц Joint Stereo", "Нет", "Нет", "Да", "None", "Нет"}},
        // MPEG 2.5 Layer III 64 kbit/s 11025 Hz mono, CRC, private, copyright, emphasis 1.
        {"MPEG 2.5",
         0xFFE281C9,
         100000,
         0,
         {"100000 bytes", "12 seconds", "MPEG 2.5 layer 3", "64 kbit 239 frames", "11025 Hz Mono",
          "Yes", "Yes", "No", "50/15 microsec.", "Yes"}},
        // MPEG-2 Layer II, stereo, the reserved emphasis 2.
        {"emphasis reserved",
         0xFFF49000,
         5000,
         1,
         {"5000 байт", "0 секунд", "MPEG 2.0 layer 2", "80 кбит 9 кадров", "22050 Гц Stereo", "Да",
          "Нет", "Нет", "Неизвестно", "Нет"},
         2},
        {"emphasis CCIT, dual channel",
         0xFFFB9083,
         5000,
         0,
         {"5000 bytes", "0 seconds", "MPEG 1.0 layer 3", "128 kbit 11 frames", "44100 Hz 2 Channel",
          "No", "No", "No", "CCIT j.17", "No"}},
        // Free format without padding: no bit rate, no frame length.
        {"free format",
         0xFFFB0064,
         5000,
         0,
         {"5000 bytes", "", "MPEG 1.0 layer 3", "", "44100 Hz Joint Stereo", "No", "No", "Yes",
          "None", "No"}},
    };
    for (const InfoCase& c : cases) {
        SetLanguageIndex(c.language);
        AudioFile audio;
        Reset(&audio);
        audio.fileSize = c.fileSize;
        ASSERT_GE(DecodeFrameHeader(c.header, &audio.mpeg), 0) << c.what;
        if (c.emphasis >= 0) audio.mpeg.emphasis = (uint32_t)c.emphasis;
        std::string texts[kInfoBoxCount];
        MpegInfoTexts(&audio, 1, texts);
        for (int box = 0; box < kInfoBoxCount; box++)
            EXPECT_EQ(c.texts[box], texts[box]) << c.what << ", box " << box;
    }
    SetLanguageIndex(0);
}

// The page reads the file as it does: no tags, the first frame with a large miss limit.
TEST(MpegInfoTexts, VariableBitRateFileShowsItsHeadersTotals) {
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), FixturePath("info_headers/vbr-mpeg2-mono.mp3").c_str(), 0));
    int found = ScanFrames(audio.get(), 1, 10240);
    Close(audio.get());
    std::string texts[kInfoBoxCount];
    MpegInfoTexts(audio.get(), found, texts);
    const char* expected[kInfoBoxCount] = {"4140 bytes",
                                           "3 seconds",
                                           "MPEG 2.0 layer 3",
                                           "10 kbit 86 frames",
                                           "16000 Hz Mono",
                                           "No",
                                           "No",
                                           "Yes",
                                           "None",
                                           "No"};
    for (int box = 0; box < kInfoBoxCount; box++)
        EXPECT_EQ(expected[box], texts[box]) << "box " << box;
}

// A constant bit rate stream behind an encoder's Info frame: 100 frames of 417 bytes average
// 127706 bit/s, shown to the nearest kilobit.
TEST(MpegInfoTexts, AverageBitRateToTheNearestKilobit) {
    TempDir dir;
    WriteBytes(dir.Path("c.mp3"), Cat({InfoFrame(kMp3Header128, "Info", 100, 101 * 417),
                                       MpegFrames(kMp3Header128, 100)}));
    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), dir.Path("c.mp3").c_str(), 0));
    int found = ScanFrames(audio.get(), 1, 10240);
    Close(audio.get());
    std::string texts[kInfoBoxCount];
    MpegInfoTexts(audio.get(), found, texts);
    EXPECT_EQ("2 seconds", texts[kInfoLength]);
    EXPECT_EQ("128 kbit 100 frames", texts[kInfoBitRate]);
}

TEST(MpegInfoTexts, NoFrameShowsOnlyTheSize) {
    AudioFile audio;
    Reset(&audio);
    audio.fileSize = 12;
    audio.mpeg.bitRate = 128000;  // left over from nothing: the scan found no frame
    std::string texts[kInfoBoxCount];
    MpegInfoTexts(&audio, 0, texts);
    EXPECT_EQ("12 bytes", texts[kInfoSize]);
    for (int box = kInfoLength; box < kInfoBoxCount; box++) EXPECT_EQ("", texts[box]) << box;
}

}  // namespace
