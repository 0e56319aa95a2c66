// Make tags: the mask matcher, the choice of tags, and the values stored in a record.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "batch/make_tags_logic.h"
#include "batch_records.h"
#include "tags/genres.h"
#include "base/scramble.h"

namespace {

// Collects what the matcher delivers as "code=value|...", '_' for the text before any marker.
void Collect(void* context, char code, const char* value, size_t length) {
    std::string* out = (std::string*)context;
    if (!out->empty()) *out += '|';
    *out += code ? code : '_';
    *out += '=';
    out->append(value, length);
}

struct MatchCase {
    const char* mask;
    const char* stem;
    int matched;
    const char* values;
};

TEST(BatchMakeTagsTest, MatcherFollowsTheMask) {
    const MatchCase cases[] = {
        {">R. >A - >T (>N)", "01. Artist - Title (other info)", 1,
         "R=01|A=Artist|T=Title|N=other info"},
        // The shortest value: a later repetition of the literal stays in the next value.
        {">A - >T", "A - B - C", 1, "A=A|T=B - C"},
        // No literal between two markers: the first gets nothing.
        {">A>T", "Artist Title", 1, "T=Artist Title"},
        // A leading literal is searched for, not required at the start.
        {"[>T]", "xx[Title]yy", 1, "_=xx|T=Title"},
        {">T)", "Title) extra", 1, "T=Title"},
        // A literal longer than the rest of the name is passed over.
        {">R - >T", "01", 1, "T=01"},
        {">R - >T", " - Title", 1, "R=|T=Title"},
        // Literals match in any letter case; values keep theirs.
        {">A and >T", "Artist AND TITLE", 1, "A=Artist|T=TITLE"},
        // h is no make-tags code: ">h" is literal text.
        {">h - >T", ">H - Title", 1, "_=|T=Title"},
        {">h - >T", "xx - Title", 0, ""},
        // A mismatch keeps what was delivered before the missing literal.
        {">R. >A - >T", "01. Artist", 0, "R=01"},
        {">A - >T", "NoDash", 0, ""},
        // A '>' at the very end is literal; the marker after a non-code '>' counts.
        {"x>", "x>", 1, "_="},
        {">>1", ">5", 1, "_=|1=5"},
        {"", "whole", 1, "_=whole"},
        {">T", "", 1, "T="},
    };
    for (const MatchCase& c : cases) {
        std::string values;
        EXPECT_EQ(c.matched, MatchMask(c.mask, c.stem, AsciiEqualsNoCase, Collect, &values))
            << c.mask << " on " << c.stem;
        EXPECT_EQ(c.values, values) << c.mask << " on " << c.stem;
    }
}

TEST(BatchMakeTagsTest, TargetsOfMask) {
    struct Case {
        const char* mask;
        int id3v1;
        int id3v2;
    } cases[] = {
        {">R. >A - >T (>N)", 1, 1},
        {">1 - >2", 1, 0},
        {">a - >t", 0, 1},
        {">G", 1, 1},
        {">N", 0, 0},
        {"x", 0, 0},
        {">h >i >H", 0, 0},
        {">>1", 1, 0},
        {">6", 1, 0},
        {">u", 0, 1},
        {">", 0, 0},
    };
    for (const Case& c : cases) {
        MakeTagsTargets targets = TargetsOfMask(c.mask);
        EXPECT_EQ(c.id3v1, targets.id3v1) << c.mask;
        EXPECT_EQ(c.id3v2, targets.id3v2) << c.mask;
    }
}

// Runs one file's part of a make-tags run on r.
int Make(Record& r, const char* mask, const char* stem) {
    return MakeTagsFromStem(&r.audio, mask, stem, TargetsOfMask(mask), AsciiEqualsNoCase);
}

TEST(BatchMakeTagsTest, HelpExampleFillsBothTags) {
    Record r;
    r.MarkV1();
    r.Frame(kFrameTENC, "Encoder");  // an existing frame keeps its place and text
    ASSERT_EQ(1, Make(r, ">R. >A - >T (>N)", "01. Artist - Title (other info)"));
    EXPECT_EQ(1, Id3v1Track(&r.audio));
    EXPECT_EQ("Artist", r.Column('1'));
    EXPECT_EQ("Title", r.Column('2'));
    EXPECT_EQ("01", r.FrameOf(kFrameTRCK));
    EXPECT_EQ("Artist", r.FrameOf(kFrameTPE1));
    EXPECT_EQ("Title", r.FrameOf(kFrameTIT2));
    ASSERT_EQ((uint32_t)kKnownFrameCount, r.audio.frameCount);
    EXPECT_EQ(kFrameTENC, r.audio.frames[0].identifier);
    EXPECT_EQ("Encoder", r.FrameOf(kFrameTENC));
    for (uint32_t id : {kFrameTALB, kFrameTYER, kFrameCOMM, kFrameTCOM, kFrameTOPE, kFrameTCOP,
                        kFrameWXXX, kFrameTCON})
        EXPECT_EQ("", r.FrameOf(id));
}

TEST(BatchMakeTagsTest, DigitsTouchOnlyId3v1AndLowerCaseOnlyId3v2) {
    Record v1;
    v1.MarkV1();
    ASSERT_EQ(1, Make(v1, ">1 - >2", "Artist - Title"));
    EXPECT_EQ("Artist", v1.Column('1'));
    EXPECT_EQ("Title", v1.Column('2'));
    EXPECT_EQ(0u, v1.audio.frameCount);

    Record v2;
    v2.V1(kFieldArtist, "Old");
    uint8_t before[kId3v1Size];
    memcpy(before, v2.audio.id3v1, sizeof before);
    ASSERT_EQ(1, Make(v2, ">a - >t", "Artist - Title"));
    EXPECT_EQ(0, memcmp(before, v2.audio.id3v1, sizeof before));
    EXPECT_EQ("Artist", v2.FrameOf(kFrameTPE1));
    EXPECT_EQ("Title", v2.FrameOf(kFrameTIT2));
    EXPECT_EQ((uint32_t)kKnownFrameCount, v2.audio.frameCount);
}

TEST(BatchMakeTagsTest, GenreByExactName) {
    Record rock;
    ASSERT_EQ(1, Make(rock, ">G", "Rock"));
    EXPECT_EQ(17, rock.audio.id3v1[kV1Genre]);
    EXPECT_EQ("(17)Rock", rock.FrameOf(kFrameTCON));

    Record lower;
    lower.audio.id3v1[kV1Genre] = 17;
    ASSERT_EQ(1, Make(lower, ">G", "rock"));
    EXPECT_EQ(kGenreNone, lower.audio.id3v1[kV1Genre]);
    EXPECT_EQ("rock", lower.FrameOf(kFrameTCON));
}

TEST(BatchMakeTagsTest, LongStemIsCutOnlyInId3v1) {
    const std::string stem = "A title forty bytes long, every one kept";
    ASSERT_EQ(40u, stem.size());
    Record r;
    ASSERT_EQ(1, Make(r, ">T", stem.c_str()));
    EXPECT_EQ(stem.substr(0, 30), r.Column('2'));
    EXPECT_EQ(stem, r.FrameOf(kFrameTIT2));
}

TEST(BatchMakeTagsTest, MismatchLeavesWhatMatchedBeforeIt) {
    Record r;
    EXPECT_EQ(0, Make(r, ">R. >A - >T", "01. Artist"));
    EXPECT_EQ(1, Id3v1Track(&r.audio));
    EXPECT_EQ("01", r.FrameOf(kFrameTRCK));
    EXPECT_EQ("", r.FrameOf(kFrameTPE1));
    EXPECT_EQ((uint32_t)kKnownFrameCount, r.audio.frameCount);
}

TEST(BatchMakeTagsTest, SetFieldForEachCode) {
    struct Case {
        char code;
        const char* value;
        const char* shownBy;  // codes whose column must show the value afterwards
        const char* shown;
    } cases[] = {
        {'0', "3/12", "0", "3"},
        {'1', "Artist", "1", "Artist"},
        {'2', "Title", "2", "Title"},
        {'3', "Album", "3", "Album"},
        {'4', "20031", "4", "2003"},
        {'5', "A comment of thirty characters", "5", "A comment of thirty characte"},
        {'6', "Pop", "6", "Pop"},
        {'r', "07", "r", "07"},
        {'t', "Title", "t", "Title"},
        {'a', "Artist", "a", "Artist"},
        {'m', "Album", "m", "Album"},
        {'y', "2003", "y", "2003"},
        {'s', "Composer", "s", "Composer"},
        {'o', "Orig", "o", "Orig"},
        {'p', "(c) Us", "p", "(c) Us"},
        {'e', "Encoder", "e", "Encoder"},
        {'c', "Nice", "c", "Nice"},
        {'u', "http://example", "u", "http://example"},
        {'g', "Jazz", "g", "Jazz"},
        {'R', "07", "0rR",
         "7"
         "07"
         "07"},
        {'A', "Artist", "1aA",
         "Artist"
         "Artist"
         "Artist"},
        {'T', "Title", "2tT",
         "Title"
         "Title"
         "Title"},
        {'M', "Album", "3mM",
         "Album"
         "Album"
         "Album"},
        {'Y', "2003", "4yY",
         "2003"
         "2003"
         "2003"},
        {'C', "Nice", "5cC",
         "Nice"
         "Nice"
         "Nice"},
        {'G', "Jazz", "6gG",
         "Jazz"
         "Jazz"
         "Jazz"},
    };
    for (const Case& c : cases) {
        Record r;
        r.MarkV1();
        EXPECT_EQ(1, SetField(&r.audio, c.code, c.value)) << c.code;
        std::string shown;
        for (const char* code = c.shownBy; *code; ++code) shown += r.Column(*code);
        EXPECT_EQ(c.shown, shown) << "code " << c.code;
    }
    // An empty track leaves no track number and an empty TRCK.
    Record empty;
    SetField(&empty.audio, 'R', "");
    EXPECT_EQ(-1, Id3v1Track(&empty.audio));
    EXPECT_EQ("", empty.FrameOf(kFrameTRCK));
}

TEST(BatchMakeTagsTest, CodesWithoutAFieldStoreNothing) {
    for (char code : std::string("N\0ihHfx>", 8)) {
        Record r;
        r.MarkV1();
        uint8_t before[kId3v1Size];
        memcpy(before, r.audio.id3v1, sizeof before);
        SetField(&r.audio, code, "17");
        EXPECT_EQ(0, memcmp(before, r.audio.id3v1, sizeof before)) << "code " << (int)code;
        EXPECT_EQ(0u, r.audio.frameCount) << "code " << (int)code;
    }
}

TEST(BatchMakeTagsTest, StemOfName) {
    char stem[kPathSize];
    EXPECT_EQ(31, StemOfName("01. Artist - Title (other info).mp3", stem, sizeof stem));
    EXPECT_STREQ("01. Artist - Title (other info)", stem);
    StemOfName("a.b.MP3", stem, sizeof stem);
    EXPECT_STREQ("a.b", stem);
    StemOfName("no extension", stem, sizeof stem);
    EXPECT_STREQ("no extension", stem);
    char small[4] = "###";
    EXPECT_EQ(0, StemOfName("long name.mp3", small, sizeof small));
    EXPECT_STREQ("", small);
}

TEST(BatchMakeTagsTest, HiddenPhraseOnlyInItsExactCase) {
    UnscrambleHiddenStrings();
    std::string phrase = HiddenPhrase();
    ASSERT_FALSE(phrase.empty());
    EXPECT_EQ(1, IsHiddenPhrase(phrase.c_str()));
    std::string variant = phrase;
    for (char& c : variant) c = (char)toupper((unsigned char)c);
    ASSERT_NE(phrase, variant);
    EXPECT_EQ(0, IsHiddenPhrase(variant.c_str()));
    EXPECT_EQ(0, IsHiddenPhrase((phrase + " ").c_str()));
    EXPECT_EQ(0, IsHiddenPhrase(""));
}

}  // namespace
