// Tag texts: UTF-8 and UTF-16 both ways, the ANSI code page (Windows' under Wine, the tables and
// iconv natively) for the ID3v1 block and encoding 0, the encodings the setters choose, and texts
// in any script whatever the code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/text_convert.h"
#include "test_support.h"

using namespace vt;

namespace {

// Switches the engine's code page for one test.
struct CodePage {
    explicit CodePage(unsigned codePage) { SetTagCodePage(codePage); }
    ~CodePage() { SetTagCodePage(kSystemCodePage); }
};

// ---- UTF-8 and UTF-16 ------------------------------------------------------------------------

// Well-formed texts go both ways unchanged, whatever their script and length per character.
TEST(TextConvert, WellFormedTextsGoBothWays) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"Sigur R\xC3\xB3s - Hopp\xC3\xADpolla", u"Sigur R\u00F3s - Hopp\u00EDpolla"},
        {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", u"\u041A\u0438\u043D\u043E"},
        {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", u"\u03A9\u03BC\u03AD\u03B3\u03B1"},
        {"\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80", u"\u5742\u672C\u9F8D\u4E00"},
        {"\xEF\xBF\xBF", u"\uFFFF"},  // the last character of the first plane
        {"\xF0\x9F\x8E\xB5 \xF0\x9F\x98\x80", u"\xD83C\xDFB5 \xD83D\xDE00"},  // emoji: pairs
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},  // the first, the last
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8)) << c.utf8;
        EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16.data(), c.utf16.size())) << c.utf8;
        EXPECT_EQ(c.utf16.size(), Utf16Length(c.utf8)) << c.utf8;
        EXPECT_EQ(1, Utf8Valid(c.utf8, strlen(c.utf8))) << c.utf8;
    }
}

// Half of a surrogate pair has no UTF-8 form: one U+FFFD each, the rest of the text kept.
TEST(TextConvert, UnpairedSurrogatesBecomeReplacements) {
    const struct {
        std::u16string utf16;
        const char* utf8;
    } cases[] = {
        {u"a\xD800z", "a\xEF\xBF\xBDz"},  // a high half alone
        {u"a\xDC00z", "a\xEF\xBF\xBDz"},  // a low half alone
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // in the wrong order
        {u"\xD83C", "\xEF\xBF\xBD"},  // a high half cut off by the end
        {u"\xD83C\xD83C\xDFB5", "\xEF\xBF\xBD\xF0\x9F\x8E\xB5"},  // then a whole pair
    };
    for (const auto& c : cases) EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16.data(), c.utf16.size()));
}

// Malformed UTF-8 is told apart from well-formed, and counted as Windows would take the
// converted path: one unit per replaced byte.
TEST(TextConvert, InvalidUtf8IsNotValid) {
    const char* bad[] = {
        "\x80",     "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
        "\xE6\x9D", "\xFF"};
    for (const char* text : bad) {
        EXPECT_EQ(0, Utf8Valid(text, strlen(text))) << text;
        EXPECT_EQ(Utf8ToUtf16(text).size(), Utf16Length(text)) << text;
    }
    EXPECT_EQ(1, Utf8Valid("a\0b", 3));  // a NUL character is a character
}

// A copy into a fixed buffer never ends inside a character.
TEST(TextConvert, CopiesNeverSplitACharacter) {
    const std::string text = "a\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x8E\xB5";  // 1, 2, 3 and 4 bytes
    const size_t boundaries[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};  // the fit at each cap - 1
    for (size_t limit = 0; limit <= text.size(); ++limit) {
        EXPECT_EQ(boundaries[limit], Utf8Fit(text.data(), text.size(), limit)) << limit;
        char out[16];
        memset(out, 'x', sizeof out);
        EXPECT_EQ(boundaries[limit], CopyUtf8(out, limit + 1, text.c_str())) << limit;
        EXPECT_EQ(text.substr(0, boundaries[limit]), out) << limit;
    }
    // The bytes of a malformed sequence are characters of their own: a cut between them loses
    // nothing more.
    EXPECT_EQ(2u, Utf8Fit("\xBB\xBB\xBB\xBB", 4, 2));
    EXPECT_EQ(2u, Utf8Fit("a\xE6\x9Dz", 4, 2));
    EXPECT_EQ(1u, Utf8Fit("a\xE6\x9D\xB1", 4, 2));
}

// ---- the ANSI code page ----------------------------------------------------------------------

struct Conversion {
    unsigned codePage;
    std::string ansi;
    std::u16string wide;
};

// Both ways, every byte of the upper half that the code page defines included, and the two
// bytes of a double-byte code page's characters.
TEST(CodePages, ConvertBothWays) {
    const Conversion cases[] = {
        {1252, "Caf\xE9 \x80 \x9F \xFF", u"Caf\u00E9 \u20AC \u0178 \u00FF"},
        {1251, "\xCA\xE8\xED\xEE \xA8\xB8 \xB9", u"\u041A\u0438\u043D\u043E \u0401\u0451 \u2116"},
        {1251, "\x80\xBF\xC0\xFF", u"\u0402\u0457\u0410\u044F"},
        {932, "\x8D\xE2\x96\x7B\x97\xB4\x88\xEA - Energy", u"\u5742\u672C\u9F8D\u4E00 - Energy"},
        {932, "\xB1\x5C\x84\x4B", u"\uFF71\\\u041A"},  // half-width katakana, Cyrillic
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(c.wide, AnsiToUtf16(c.codePage, c.ansi.data(), c.ansi.size())) << c.codePage;
        int lossless = 0;
        EXPECT_EQ(c.ansi, Utf16ToAnsi(c.codePage, c.wide, &lossless)) << c.codePage;
        EXPECT_EQ(1, lossless);
        std::string utf8 = Utf16ToUtf8(c.wide.data(), c.wide.size());
        EXPECT_EQ(utf8, AnsiToUtf8(c.codePage, c.ansi.data(), c.ansi.size())) << c.codePage;
        EXPECT_EQ(c.ansi, Utf8ToAnsi(c.codePage, utf8.data(), utf8.size(), &lossless));
        EXPECT_EQ(1, lossless);
    }
}

// What a code page lacks is "?", never a look-alike (A for A-macron, e for e-acute in 1251, the
// backslash for the yen sign in 932); a character beyond U+FFFF is one "?".
TEST(CodePages, NoBestFit) {
    const struct {
        unsigned codePage;
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {1252,
         "\xC4\x80"
         "b\xE6\x9D\xB1",
         "?b?"},
        {1251, "Caf\xC3\xA9", "Caf?"},
        {932,
         "\xC2\xA5"
         "1 \xC3\xA9",
         "?1 ?"},
        {1252, "\xF0\x9F\x8E\xB5!", "?!"},
        {932, "\xF0\x9F\x8E\xB5!", "?!"},
    };
    for (const auto& c : cases) {
        int lossless = 1;
        EXPECT_EQ(c.ansi, Utf8ToAnsi(c.codePage, c.utf8, strlen(c.utf8), &lossless)) << c.utf8;
        EXPECT_EQ(0, lossless) << c.utf8;
    }
    int lossless = 1;
    EXPECT_EQ("?b?", Utf16ToAnsi(1252, u"\u0100b\u6771", &lossless));
    EXPECT_EQ(0, lossless);
}

// A cut at a field's width falls between characters: never between the two bytes of one.
TEST(CodePages, FitNeverEndsInsideADoubleByteCharacter) {
    const std::string mixed = "a\x93\x8C\xB1\x8B\x9E";  // a, 東, half-width ｱ, 京
    const size_t fits[] = {0, 1, 1, 3, 4, 4, 6};
    for (size_t limit = 0; limit <= mixed.size(); ++limit)
        EXPECT_EQ(fits[limit], AnsiFit(932, mixed.data(), mixed.size(), limit)) << limit;
    EXPECT_EQ(3u, AnsiFit(1252, "\x93\x8C\xB1", 3, 3));  // one byte a character there
    EXPECT_EQ(2u, AnsiFit(1252, "\x93\x8C\xB1", 3, 2));
}

// ---- the ID3v1 block in the code page ---------------------------------------------------------

std::string FieldBytes(const AudioFile* audio, int offset, int width) {
    return std::string((const char*)audio->id3v1 + offset, (size_t)width);
}

// A field holds the code page's form of the text, "?" for what it lacks, as many characters as
// fit its width in that form (not in UTF-8), and reads back as UTF-8.
TEST(Id3v1Text, TheBlockHoldsTheCodePagesForm) {
    std::string eAcutes;  // sixty bytes of UTF-8, thirty of 1252
    for (int i = 0; i < 30; ++i) eAcutes += "\xC3\xA9";
    const struct {
        unsigned codePage;
        std::string typed;
        std::string stored;  // the 30 bytes of the title
        std::string shown;
    } cases[] = {
        {1252, "Bj\xC3\xB6rk \xC4\x80 \xF0\x9F\x8E\xB5",
         std::string("Bj\xF6rk ? ?") + std::string(21, 0), "Bj\xC3\xB6rk ? ?"},
        {1251, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE Caf\xC3\xA9",
         std::string("\xCA\xE8\xED\xEE Caf?") + std::string(21, 0),
         "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE Caf?"},
        {932, "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80 - Energy Flow \xC3\xA9",
         std::string("\x8D\xE2\x96\x7B\x97\xB4\x88\xEA - Energy Flow ?") + std::string(6, 0),
         "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80 - Energy Flow ?"},
        {1252, eAcutes, std::string(30, '\xE9'), eAcutes},  // all thirty kept
    };
    for (const auto& c : cases) {
        CodePage page(c.codePage);
        Audio f;
        SetId3v1Text(f.get(), kFieldTitle, c.typed.c_str());
        EXPECT_EQ(c.stored, FieldBytes(f.get(), kV1Title, 30)) << c.codePage;
        char out[128];
        Id3v1Text(f.get(), kFieldTitle, out, sizeof out);
        EXPECT_EQ(c.shown, out) << c.codePage;
    }
}

// A double-byte character that would end past the field's width is left out whole: the field
// ends one byte short, zero-filled, and reads back without a broken character.
TEST(Id3v1Text, ADoubleByteCharacterIsNeverCutAtTheWidth) {
    CodePage japanese(932);
    std::string east;  // 東 fifteen times: thirty bytes in 932
    for (int i = 0; i < 15; ++i) east += "\xE6\x9D\xB1";
    Audio f;
    SetId3v1Text(f.get(), kFieldTitle, ("a" + east).c_str());  // 31 bytes: the last 東 is out
    std::string stored = "a";
    for (int i = 0; i < 14; ++i) stored += "\x93\x8C";
    EXPECT_EQ(stored + std::string(1, 0), FieldBytes(f.get(), kV1Title, 30));
    char out[128];
    EXPECT_EQ(1 + 14 * 3, Id3v1Text(f.get(), kFieldTitle, out, sizeof out));
    EXPECT_EQ("a" + east.substr(0, 14 * 3), out);

    SetId3v1Text(f.get(), kFieldComment, "x");
    SetId3v1Text(f.get(), kFieldYear,
                 "\xE6\x9D\xB1\xE6\x9D\xB1"
                 "1");  // the first four bytes
    EXPECT_EQ("\x93\x8C\x93\x8C", FieldBytes(f.get(), kV1Year, 4));
    SetId3v1Text(f.get(), kFieldYear, "1\xE6\x9D\xB1\xE6\x9D\xB1");  // 1 and one 東 fit
    EXPECT_EQ(std::string("1\x93\x8C", 3) + std::string(1, 0), FieldBytes(f.get(), kV1Year, 4));
    EXPECT_EQ('x', f->id3v1[kV1Comment]);  // the field after it stays
}

// The text read back is cut to the caller's buffer between characters too.
TEST(Id3v1Text, ReadingIntoASmallBufferCutsBetweenCharacters) {
    CodePage russian(1251);
    Audio f;
    memcpy(f->id3v1 + kV1Artist, "\xCA\xE8\xED\xEE", 4);  // Кино
    char out[6];
    EXPECT_EQ(4, Id3v1Text(f.get(), kFieldArtist, out, sizeof out));
    EXPECT_STREQ("\xD0\x9A\xD0\xB8", out);
}

// ---- frame texts -------------------------------------------------------------------------------

Bytes Body(const AudioFile* a, int index) {
    const Id3v2Frame& f = a->frames[index];
    return f.data ? Bytes(f.data, f.data + f.size) : Bytes();
}

// Plain ASCII goes into encoding 0; anything else into UTF-16 with a byte-order mark, the
// comment's empty description included; an address goes into the code page.
TEST(Setters, EncodingFollowsTheText) {
    Audio f;
    int t = AddFrame(f.get()), c = AddFrame(f.get()), u = AddFrame(f.get());
    SetTextFrame(f.get(), t, kFrameTIT2, "Caf\xC3\xA9");
    EXPECT_EQ((Bytes{1, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0}), Body(f.get(), t));
    SetCommentFrame(f.get(), c, "\xC3\xA9");
    EXPECT_EQ((Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0xE9, 0}), Body(f.get(), c));
    SetUrlFrame(f.get(), u, "http://\xC3\xA9");
    EXPECT_EQ(Cat({Bytes{0, 0}, Str("http://\xE9")}), Body(f.get(), u));
    SetTextFrame(f.get(), t, kFrameTIT2, "Cafe");
    EXPECT_EQ(TextBody("Cafe"), Body(f.get(), t));
    char text[64];
    EXPECT_EQ(2, FrameText(f.get(), c, text, sizeof text));
    EXPECT_STREQ("\xC3\xA9", text);
    EXPECT_EQ(9, FrameText(f.get(), u, text, sizeof text));
    EXPECT_STREQ("http://\xC3\xA9", text);
}

// Texts of every script and beyond the first plane go out as UTF-16 and come back as they were,
// whatever the code page: Cyrillic under 1252, Latin under 1251, Japanese and an emoji under
// both.
TEST(Setters, EveryScriptRoundTripsUnderAnyCodePage) {
    const char* texts[] = {
        "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0",
        "Bj\xC3\xB6rk", "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80",
        "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x8E\xB5"};
    for (unsigned codePage : {1252u, 1251u, 932u}) {
        CodePage page(codePage);
        for (const char* typed : texts) {
            Audio f;
            int t = AddFrame(f.get());
            SetTextFrame(f.get(), t, kFrameTPE1, typed);
            EXPECT_EQ(1, f->frames[t].data[0]) << typed;
            char text[128];
            EXPECT_EQ((int)strlen(typed), FrameText(f.get(), t, text, sizeof text));
            EXPECT_STREQ(typed, text);
            EXPECT_EQ((int)strlen(typed), FrameTextRoundTrips(f.get(), t, text, sizeof text));
        }
    }
    // The Cyrillic body in bytes: UTF-16 little-endian after its mark.
    CodePage russian(1251);
    Audio f;
    int t = AddFrame(f.get());
    SetTextFrame(f.get(), t, kFrameTPE1, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE");  // the band Kino
    EXPECT_EQ((Bytes{1, 0xFF, 0xFE, 0x1A, 0x04, 0x38, 0x04, 0x3D, 0x04, 0x3E, 0x04}),
              Body(f.get(), t));
}

// Encoding 0 is read through the code page in force, as its writer meant it.
TEST(Setters, EncodingZeroFollowsTheCodePage) {
    Audio f;
    int t = AddFrame(f.get());
    f->frames[t].identifier = kFrameTIT2;
    f->frames[t].data = (uint8_t*)malloc(5);
    memcpy(f->frames[t].data, "\0\xCA\xE8\xED\xEE", 5);
    f->frames[t].size = 5;
    char text[64];
    {
        CodePage russian(1251);
        EXPECT_EQ(8, FrameTextRoundTrips(f.get(), t, text, sizeof text));
        EXPECT_STREQ("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", text);
    }
    CodePage western(1252);
    FrameText(f.get(), t, text, sizeof text);
    EXPECT_STREQ("\xC3\x8A\xC3\xA8\xC3\xAD\xC3\xAE", text);
}

// A text cut to the caller's buffer is cut between characters, and does not round-trip.
TEST(Setters, AFrameTextIsCutBetweenCharacters) {
    Audio f;
    int t = AddFrame(f.get());
    SetTextFrame(f.get(), t, kFrameTIT2, "\xE6\x9D\xB1\xE4\xBA\xAC");  // 東京
    char text[6];
    EXPECT_EQ(3, FrameText(f.get(), t, text, sizeof text));
    EXPECT_STREQ("\xE6\x9D\xB1", text);
    EXPECT_EQ(-1, FrameTextRoundTrips(f.get(), t, text, sizeof text));
}

}  // namespace
