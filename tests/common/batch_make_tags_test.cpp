// Make tags: the mask matcher, the choice of tags, and the values stored in a record.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "batch/make_tags_logic.h"
#include "batch/text_compare.h"
#include "batch_records.h"
#include "tags/code_page.h"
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
        EXPECT_EQ(c.matched, MatchMask(c.mask, c.stem, SystemEqualsNoCase, Collect, &values))
            << c.mask << " on " << c.stem;
        EXPECT_EQ(c.values, values) << c.mask << " on " << c.stem;
    }
}

// Names and literals in any script match character by character, without regard to case: the
// system's comparison (Windows' own under Wine, the portable fold natively).
TEST(BatchMakeTagsTest, MatcherOverEveryScript) {
    const MatchCase cases[] = {
        // Cyrillic, the literal in the other case, E with diaeresis included.
        {">A - >T (\xD0\x96\xD0\x98\xD0\x92\xD0\xAC\xD0\x81\xD0\x9C)",
         "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x97\xD0\xB2\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xB0 "
         "(\xD0\xB6\xD0\xB8\xD0\xB2\xD1\x8C\xD1\x91\xD0\xBC)",
         1,
         "A=\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE|T=\xD0\x97\xD0\xB2\xD0\xB5\xD0\xB7\xD0\xB4\xD0\xB0"},
        // Greek with tonos, the literal in capitals.
        {">A - >T \xCE\x9F\xCE\x94\xCE\x89 >N",
         "\xCE\x92\xCE\xB1\xCE\xB3\xCE\xB3\xCE\xAD\xCE\xBB\xCE\xB7\xCF\x82 - "
         "\xCE\xA9\xCE\xB4\xCE\xAE \xCE\xBF\xCE\xB4\xCE\xAE 2",
         1,
         "A=\xCE\x92\xCE\xB1\xCE\xB3\xCE\xB3\xCE\xAD\xCE\xBB\xCE\xB7\xCF\x82|"
         "T=\xCE\xA9\xCE\xB4\xCE\xAE|N=2"},
        // Accented Latin, the literal in capitals.
        {">A - >T (\xC3\x89"
         "DIT)",
         "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla (\xC3\xA9"
         "dit)",
         1, "A=Sigur R\xC3\xB3s|T=Hopp\xC3\xADpolla"},
        // Japanese names and literals.
        {">A - >T", "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80 - Energy Flow", 1,
         "A=\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80|T=Energy Flow"},
        {">A\xE3\x80\x8C>T\xE3\x80\x8D",
         "\xE5\x9D\x82\xE6\x9C\xAC\xE3\x80\x8C\xE6\x88\xA6\xE5\xA0\xB4\xE3\x80\x8D", 1,
         "A=\xE5\x9D\x82\xE6\x9C\xAC|T=\xE6\x88\xA6\xE5\xA0\xB4"},
        // A literal is passed over when the name has fewer characters left, whatever the bytes:
        // " - " (three) before two Cyrillic letters (four bytes).
        {">R - >T", "\xD0\x96\xD0\xB6", 1, "T=\xD0\x96\xD0\xB6"},
        // A literal never matches half a character: the last byte of one and the first of the
        // next are no letter.
        {">A\xB6\xD0>T", "\xD0\xB6\xD0\xB6", 0, ""},
        {">A - >T (Live)",
         "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
         "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8",
         0, "A=\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
    };
    for (const MatchCase& c : cases) {
        std::string values;
        EXPECT_EQ(c.matched, MatchMask(c.mask, c.stem, SystemEqualsNoCase, Collect, &values))
            << c.mask << " on " << c.stem;
        EXPECT_EQ(c.values, values) << c.mask << " on " << c.stem;
    }
}

// The portable comparison folds the letters of the scripts it knows and nothing else.
TEST(BatchMakeTagsTest, FoldedComparison) {
    const struct {
        const char* a;
        const char* b;
        int equal;
    } cases[] = {
        {"ABC xyz", "abc XYZ", 1},
        {"\xC3\x89\xC3\x98\xC3\x9E", "\xC3\xA9\xC3\xB8\xC3\xBE", 1},  // ÉØÞ éøþ
        {"\xC3\x97", "\xC3\xB7", 0},  // the multiplication and division signs are no pair
        {"\xC5\xB8", "\xC3\xBF", 1},  // Ÿ ÿ
        {"\xC4\x80\xC5\x81\xC5\xBD", "\xC4\x81\xC5\x82\xC5\xBE", 1},  // ĀŁŽ āłž
        {"\xC4\xB0", "i", 1},  // İ i: a letter and its other case in fewer bytes
        {"\xC3\x9F", "SS", 0},  // one letter is never two
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82",
         1},  // ΣΟΦΟΣ σοφος
        {"\xCE\x86\xCE\x8E\xCE\x8F", "\xCE\xAC\xCF\x8D\xCF\x8E", 1},  // ΆΎΏ άύώ
        {"\xD0\x81\xD0\x84\xD2\x90\xD3\x81\xD0\xAF", "\xD1\x91\xD1\x94\xD2\x91\xD3\x82\xD1\x8F",
         1},  // ЁЄҐӁЯ ёєґӂя
        {"\xD0\x95", "\xD0\x81", 0},  // Е and Ё are two letters
        {"\xE6\x9D\xB1", "\xE6\x9D\xB1", 1},
        {"\xE6\x9D\xB1", "\xE4\xBA\xAC", 0},
        {"ab", "abc", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, FoldedEqualsNoCase(c.a, strlen(c.a), c.b, strlen(c.b)))
            << c.a << " " << c.b;
        EXPECT_EQ(c.equal, FoldedEqualsNoCase(c.b, strlen(c.b), c.a, strlen(c.a)))
            << c.b << " " << c.a;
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
    return MakeTagsFromStem(&r.audio, mask, stem, TargetsOfMask(mask), SystemEqualsNoCase);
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

// A letter and its accent stored apart (names written on macOS) match the letter typed whole
// in the mask, and the other way round; what is stored is the composed text. Windows' own
// normalisation in the Windows suite, the portable table natively.
TEST(BatchMakeTagsTest, AccentsStoredApartMatchTheLetterTypedWhole) {
    const char* cafe = "Caf\xC3\xA9";  // é whole
    const char* cafeApart = "Cafe\xCC\x81";  // e and U+0301
    const char* moi = "\xD0\x9C\xD0\xBE\xD0\xB9";  // Мой, й whole
    const char* moiApart = "\xD0\x9C\xD0\xBE\xD0\xB8\xCC\x86";  // и and U+0306
    const struct {
        std::string mask, stem, artist, title;
    } cases[] = {
        {std::string(">A - ") + cafe + " >T", std::string("Bob - ") + cafeApart + " Song", "Bob",
         "Song"},
        {std::string(">A - ") + cafeApart + " >T", std::string("Bob - ") + cafe + " Song", "Bob",
         "Song"},
        // In another letter case too.
        {std::string(">A - CAF\xC3\x89 >T"), std::string("Bob - ") + cafeApart + " Song", "Bob",
         "Song"},
        {std::string(moi) + " >A - >T", std::string(moiApart) + " Kino - Track", "Kino", "Track"},
        // A value keeps its letters, composed.
        {">A - >T", std::string("Bob - ") + cafeApart, "Bob", cafe},
        // A marker's code letter never takes the accent that starts the literal after it.
        {">A\xCC\x81>T", "Bob\xCC\x81Song", "Bob", "Song"},
    };
    for (const auto& c : cases) {
        Record r;
        EXPECT_EQ(1, Make(r, c.mask.c_str(), c.stem.c_str())) << c.mask << " on " << c.stem;
        EXPECT_EQ(c.artist, r.FrameOf(kFrameTPE1)) << c.mask << " on " << c.stem;
        EXPECT_EQ(c.title, r.FrameOf(kFrameTIT2)) << c.mask << " on " << c.stem;
    }
}

// The composed form as the system gives it: the same on Windows and in the portable table for
// the scripts the table knows.
TEST(BatchMakeTagsTest, ComposedFormOfLettersAndMarks) {
    const struct {
        const char* text;
        const char* composed;
    } cases[] = {
        {"Cafe\xCC\x81", "Caf\xC3\xA9"},
        {"A\xCC\x8A and c\xCC\xA7 and Z\xCC\x8C", "\xC3\x85 and \xC3\xA7 and \xC5\xBD"},
        {"\xD0\x95\xCC\x88\xD0\xB6", "\xD0\x81\xD0\xB6"},  // Ё: Е and diaeresis
        // Iota, diaeresis and tonos: two marks, one character.
        {"\xCE\xB9\xCC\x88\xCC\x81", "\xCE\x90"},
        // A mark with no letter to go with stays, and so does what is already composed.
        {"q\xCC\x81", "q\xCC\x81"},
        {"\xCC\x81x", "\xCC\x81x"},
        {"Caf\xC3\xA9 \xE6\x9D\xB1", "Caf\xC3\xA9 \xE6\x9D\xB1"},
        {"", ""},
        // Not UTF-8: left as it is.
        {"e\xCC", "e\xCC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.composed, SystemComposed(c.text, strlen(c.text))) << c.text;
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

// A name in any script fills ID3v2 whole, and the ID3v1 block with the code page's form of as
// many characters as fit: "?" for those the code page lacks.
TEST(BatchMakeTagsTest, NamesInEveryScriptFillBothTags) {
    const char* kino = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";
    std::string title;  // forty Cyrillic letters
    for (int i = 0; i < 40; ++i) title += "\xD0\x96";
    const std::string stem = std::string(kino) + " - " + title;
    const struct {
        unsigned codePage;
        std::string artist, title;  // the ID3v1 fields as shown
    } cases[] = {
        {1251, kino, title.substr(0, 30 * 2)},
        {1252, "????", std::string(30, '?')},
    };
    for (const auto& c : cases) {
        SetTagCodePage(c.codePage);
        Record r;
        r.MarkV1();
        EXPECT_EQ(1, Make(r, ">A - >T", stem.c_str()));
        EXPECT_EQ(kino, r.FrameOf(kFrameTPE1)) << c.codePage;
        EXPECT_EQ(title, r.FrameOf(kFrameTIT2)) << c.codePage;
        EXPECT_EQ(c.artist, r.Column('1')) << c.codePage;
        EXPECT_EQ(c.title, r.Column('2')) << c.codePage;
        SetTagCodePage(kSystemCodePage);
    }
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
