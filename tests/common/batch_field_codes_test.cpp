// Column texts and titles of the field codes, over in-memory records.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "batch/field_codes.h"
#include "batch_records.h"
#include "base/messages.h"
#include "tags/text_convert.h"
#include "test_support.h"

namespace {

class BatchFieldCodesTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageEnglish); }
};

const uint32_t kFourMillionBytes = 4000000;
const uint32_t kBitRate128k = 128000;

// Every code over one file: frames for some fields (one of them present but empty), ID3v1 for
// all, so each code shows whether it reads the frame, the block, or falls back.
TEST_F(BatchFieldCodesTest, EveryCodeOnOneFile) {
    Record r;
    r.V1(kFieldTitle, "V1 Title");
    r.V1(kFieldArtist, "V1 Artist");
    r.V1(kFieldAlbum, "V1 Album");
    r.V1(kFieldYear, "1999");
    r.V1(kFieldComment, "V1 Comment");
    SetId3v1Track(&r.audio, "7");
    r.audio.id3v1[kV1Genre] = 17;
    r.Frame(kFrameTRCK, "01");
    r.Frame(kFrameTPE1, "");
    r.Frame(kFrameTIT2, "V2 Title");
    r.Frame(kFrameCOMM, "Nice");
    r.Frame(kFrameTCON, "(13)Pop");
    r.Frame(kFrameTCOM, "Composer");
    r.Frame(kFrameTOPE, "Orig");
    r.Frame(kFrameTCOP, "Copy");
    r.Frame(kFrameWXXX, "http://x");
    r.Frame(kFrameTENC, "Enc");
    r.audio.fileSize = kFourMillionBytes;
    r.audio.mpeg.bitRate = kBitRate128k;

    struct Case {
        char code;
        const char* text;
    } cases[] = {
        {'0', "7"},     {'1', "V1 Artist"},  {'2', "V1 Title"}, {'3', "V1 Album"},
        {'4', "1999"},  {'5', "V1 Comment"}, {'6', "Rock"},     {'r', "01"},
        {'a', ""},      {'t', "V2 Title"},   {'m', ""},         {'y', ""},
        {'c', "Nice"},  {'g', "Pop"},        {'s', "Composer"}, {'o', "Orig"},
        {'p', "Copy"},  {'u', "http://x"},   {'e', "Enc"},      {'R', "01"},
        {'A', ""},      {'T', "V2 Title"},   {'M', "V1 Album"}, {'Y', "1999"},
        {'C', "Nice"},  {'G', "Pop"},        {'i', "3906 KB"},  {'h', "250 s"},
        {'H', "04:10"}, {'f', "CD1"},        {'x', ""},         {'N', ""},
        {'I', ""},      {'P', ""},           {'\0', ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, r.Column(c.code, "CD1")) << "code " << c.code;
}

TEST_F(BatchFieldCodesTest, NumberedGenreShowsItsName) {
    struct Case {
        const char* tcon;
        const char* shown;
    } cases[] = {
        {"(17)Rock", "Rock"}, {"(17)", "(17)"},           {"(17)rock", "(17)rock"},
        {"Rock", "Rock"},     {"(17)Rock ", "(17)Rock "}, {"(0)Blues", "Blues"},
    };
    for (const Case& c : cases) {
        Record r;
        r.Frame(kFrameTCON, c.tcon);
        EXPECT_EQ(c.shown, r.Column('g')) << c.tcon;
        EXPECT_EQ(c.shown, r.Column('G')) << c.tcon;
    }
    Record noFrame;
    noFrame.MarkV1();
    noFrame.audio.id3v1[kV1Genre] = 17;
    EXPECT_EQ("Rock", noFrame.Column('G'));
    EXPECT_EQ("", noFrame.Column('g'));
}

TEST_F(BatchFieldCodesTest, BlockWithoutTrackOrTag) {
    Record empty;  // the fresh block of a file without ID3v1
    EXPECT_EQ("0", empty.Column('0'));
    EXPECT_EQ("0", empty.Column('R'));
    for (char code : std::string("6G12345AT")) EXPECT_EQ("", empty.Column(code)) << "code " << code;

    // An older writer's 30-byte comment runs into the track bytes.
    Record longComment;
    longComment.MarkV1();
    memset(longComment.audio.id3v1 + kV1Comment, 'c', 30);
    EXPECT_EQ("", longComment.Column('0'));
    EXPECT_EQ(std::string(28, 'c'), longComment.Column('5'));
}

// Texts of today's taggers: a UTF-16 title, a UTF-8 artist, the year of a recording time, and
// a described comment that is no comment of the file: C falls back to the block.
TEST_F(BatchFieldCodesTest, TodaysTagTexts) {
    Record r;
    r.V1(kFieldComment, "Block comment");
    r.RawFrame(kFrameTIT2, std::string("\x01\xFF\xFE"
                                       "B\0j\0\xF6\0r\0k\0",
                                       13));
    r.RawFrame(kFrameTPE1,
               "\x03"
               "Caf\xC3\xA9");
    r.RawFrame(FrameId("TDRC"), std::string("\0"
                                            "1997-09-22",
                                            11));
    r.RawFrame(kFrameCOMM, std::string("\0eng"
                                       "iTunNORM\0 00000A2B",
                                       22));
    EXPECT_EQ("Bj\xC3\xB6rk", r.Column('t'));
    EXPECT_EQ("Caf\xC3\xA9", r.Column('A'));
    EXPECT_EQ("1997", r.Column('y'));
    EXPECT_EQ("", r.Column('c'));
    EXPECT_EQ("Block comment", r.Column('C'));
}

TEST_F(BatchFieldCodesTest, SizeAndLength) {
    struct Case {
        uint32_t size;
        uint32_t bitRate;
        int openFailed;
        const char* kilobytes;
        const char* seconds;
        const char* minutes;
    } cases[] = {
        {1023, kBitRate128k, 0, "0 KB", "0 s", "00:00"},
        {5000, 0, 0, "4 KB", "", ""},
        {96000000, kBitRate128k, 0, "93750 KB", "6000 s", "100:00"},
        {kFourMillionBytes, kBitRate128k, 1, "", "", ""},
    };
    for (const Case& c : cases) {
        Record r;
        r.audio.fileSize = c.size;
        r.audio.mpeg.bitRate = c.bitRate;
        r.audio.openFailed = c.openFailed;
        EXPECT_EQ(c.kilobytes, r.Column('i')) << c.size;
        EXPECT_EQ(c.seconds, r.Column('h')) << c.size;
        EXPECT_EQ(c.minutes, r.Column('H')) << c.size;
    }
}

// A variable bit rate file starts with an encoder's frame at 64 kbit/s while the audio
// averages 10: its length comes from the frame count in that frame, not from its bit rate.
TEST_F(BatchFieldCodesTest, LengthOfAVariableBitRateFileFromItsHeader) {
    Record r;
    r.Scan(vt::FixturePath("info_headers/vbr-mpeg2-mono.mp3"));
    EXPECT_EQ("4 KB", r.Column('i'));
    EXPECT_EQ("3 s", r.Column('h'));
    EXPECT_EQ("00:03", r.Column('H'));
}

TEST_F(BatchFieldCodesTest, UnitsAndTitlesFollowTheLanguage) {
    Record r;
    r.audio.fileSize = kFourMillionBytes;
    r.audio.mpeg.bitRate = kBitRate128k;
    char title[64];
    EXPECT_EQ(5, ColumnTitle('T', title, sizeof title));
    EXPECT_STREQ("Title", title);
    SetLanguageIndex(kLanguageRussian);
    EXPECT_EQ("3906 КБ", r.Column('i'));
    EXPECT_EQ("250 с", r.Column('h'));
    EXPECT_EQ("04:10", r.Column('H'));
    ColumnTitle('T', title, sizeof title);
    EXPECT_STREQ("Название", title);
    ColumnTitle('o', title, sizeof title);
    EXPECT_STREQ("Перв.Исполнитель", title);
    EXPECT_EQ(0, ColumnTitle('x', title, sizeof title));
    EXPECT_STREQ("", title);
}

// The list hands a buffer of its own size; a longer text is cut there and nothing beyond is
// touched. A numbered genre is judged on the whole text, not on what fits.
TEST_F(BatchFieldCodesTest, LongTextsAreCutAtTheBuffer) {
    const std::string longText(600, 'L');
    Record r;
    r.V1(kFieldTitle, longText.c_str());
    r.Frame(kFrameTIT2, longText.c_str());
    r.Frame(kFrameCOMM, longText.c_str());
    r.Frame(kFrameWXXX, longText.c_str());
    r.Frame(kFrameTCON, "(17)Rockabilly");
    r.audio.fileSize = kFourMillionBytes;
    r.audio.mpeg.bitRate = kBitRate128k;
    const size_t kCap = 9;
    for (char code : std::string("2tcuTgGihHf")) {
        char out[kCap + 8];
        memset(out, '#', sizeof out);
        int length = ColumnText("SomeLongSubfolder", &r.audio, code, out, kCap);
        EXPECT_EQ((int)strlen(out), length) << "code " << code;
        EXPECT_LT(strlen(out), kCap) << "code " << code;
        for (size_t k = kCap; k < sizeof out; ++k) ASSERT_EQ('#', out[k]) << "code " << code;
    }
    char out[kCap];
    ColumnText(nullptr, &r.audio, 'g', out, kCap);
    EXPECT_STREQ("(17)Rock", out);
    char none[1] = {'#'};
    EXPECT_EQ(0, ColumnText(nullptr, &r.audio, 't', none, 0));
    EXPECT_EQ('#', none[0]);
}

// Texts of every script show whole, and a buffer too small for one is cut between characters,
// never inside one: frame texts, the block in its code page, a subfolder, the program's units.
TEST_F(BatchFieldCodesTest, TextsOfEveryScriptAreCutBetweenCharacters) {
    SetLanguageIndex(kLanguageRussian);
    const std::string japanese =
        "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80 \xF0\x9F\x8E\xB5";
    const std::string cyrillic = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";
    const std::string greek = "\xCE\xA9\xCE\xB4\xCE\xAE";
    const std::string accented = "Bj\xC3\xB6rk";
    Record r;
    r.Frame(kFrameTIT2, japanese.c_str());
    r.Frame(kFrameTPE1, cyrillic.c_str());
    r.Frame(kFrameTALB, greek.c_str());
    r.V1(kFieldComment, accented.c_str());  // 1252: the block holds one byte for the o-umlaut
    r.audio.fileSize = kFourMillionBytes;
    r.audio.mpeg.bitRate = kBitRate128k;
    const struct {
        char code;
        std::string text;
    } cases[] = {{'t', japanese}, {'a', cyrillic}, {'m', greek},
                 {'5', accented}, {'f', cyrillic}, {'i', "3906 \xD0\x9A\xD0\x91"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, r.Column(c.code, cyrillic.c_str())) << c.code;
        for (size_t cap = 1; cap <= c.text.size() + 1; ++cap) {
            char out[64];
            int length = ColumnText(cyrillic.c_str(), &r.audio, c.code, out, cap);
            std::string expected = c.text.substr(0, Utf8Fit(c.text.data(), c.text.size(), cap - 1));
            EXPECT_EQ(expected, out) << c.code << " in " << cap;
            EXPECT_EQ((int)expected.size(), length) << c.code << " in " << cap;
        }
    }
}

TEST_F(BatchFieldCodesTest, WhichCodesEachFeatureAccepts) {
    const std::string makeTags = "0123456ACGMRTYacegmoprstuyN";
    const std::string rename = "0123456ACGMRTYaceghimoprstuy";
    const std::string rightAligned = "ihHIP";
    for (int c = 0; c < 256; ++c) {
        char code = (char)c;
        bool inMakeTags = c != 0 && makeTags.find(code) != std::string::npos;
        bool inRename = c != 0 && rename.find(code) != std::string::npos;
        bool right = c != 0 && rightAligned.find(code) != std::string::npos;
        EXPECT_EQ(inMakeTags, IsMakeTagsCode(code) == 1) << "code " << c;
        EXPECT_EQ(inRename, IsRenameCode(code) == 1) << "code " << c;
        EXPECT_EQ(right, IsColumnRightAligned(code) == 1) << "code " << c;
    }
}

// The cover column: the front cover's pixel size; "?" and its size when the picture gives
// none; nothing without a picture. Its title follows the language like every other.
TEST_F(BatchFieldCodesTest, CoverColumn) {
    const std::string png600 = std::string(
                                   "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"
                                   "\0\0\x02\x58\0\0\x02\x58",
                                   24) +
                               std::string(40, 'p');
    const std::string head = std::string("\0image/png\0\x03\0", 13);
    struct Case {
        const char* name;
        std::string body;
        const char* text;
    } cases[] = {
        {"png 600x600", head + png600, "600x600"},
        {"cut header", head + png600.substr(0, 20), "? 1 KB"},
        {"unknown format of 3000 bytes", head + std::string(3000, 'w'), "? 3 KB"},
        {"frame that cannot be read", std::string("\0image/png", 10), "? 1 KB"},
    };
    for (const Case& c : cases) {
        Record r;
        r.RawFrame(FrameId("TIT2"), std::string("\0t", 2));
        r.RawFrame(FrameId("APIC"), c.body);
        EXPECT_EQ(c.text, r.Column('P')) << c.name;
        char text[32];
        CoverColumnText(SummariseCover(&r.audio), text, sizeof text);
        EXPECT_STREQ(c.text, text) << c.name;
    }
    Record none;
    none.Frame(kFrameTIT2, "t");
    EXPECT_EQ("", none.Column('P'));

    Record unknown;
    unknown.RawFrame(FrameId("APIC"), head + std::string(3000, 'w'));
    char title[32];
    ColumnTitle('P', title, sizeof title);
    EXPECT_STREQ("Cover", title);
    SetLanguageIndex(kLanguageRussian);
    ColumnTitle('P', title, sizeof title);
    EXPECT_STREQ("Обложка", title);
    EXPECT_EQ("? 3 КБ", unknown.Column('P'));
    EXPECT_EQ(1, IsProgramTextCode('P'));
}

// The column sorts by the cover's pixel area: files without a cover first, then pictures that
// give no pixel size, then the smaller covers; the size and length columns by their number.
TEST_F(BatchFieldCodesTest, SortNumbers) {
    const struct {
        char code;
        const char* text;
        int number;
    } cases[] = {
        {'P', "", 0},
        {'P', "? 3 KB", 1},
        {'P', "? 3 КБ", 1},
        {'P', "1x1", 2},
        {'P', "1x2", 2},
        {'P', "40x30", 1200},
        {'P', "600x600", 360000},
        {'P', "65535x65535", INT_MAX},  // more than an int holds
        {'i', "84 KB", 84},
        {'h', "215 s", 215},
    };
    for (const auto& c : cases) EXPECT_EQ(c.number, ColumnSortNumber(c.code, c.text)) << c.text;
}

TEST_F(BatchFieldCodesTest, EnsureKnownFramesAddsOnlyTheMissing) {
    Record r;
    r.Frame(kFrameTIT2, "Kept");
    ASSERT_EQ(1, EnsureKnownFrames(&r.audio));
    ASSERT_EQ((uint32_t)kKnownFrameCount, r.audio.frameCount);
    EXPECT_EQ(kFrameTIT2, r.audio.frames[0].identifier);
    EXPECT_EQ("Kept", r.FrameOf(kFrameTIT2));
    int next = 1;
    for (uint32_t id : kKnownFrames) {
        if (id == kFrameTIT2) continue;
        EXPECT_EQ(id, r.audio.frames[next++].identifier);
        EXPECT_EQ("", r.FrameOf(id));
    }
}

}  // namespace
