// Tag texts and the ANSI code page: the conversion (Windows' under Wine, the tables natively),
// the encodings the setters choose, and Cyrillic texts read and written under code page 1251.
#include <gtest/gtest.h>

#include <string>

#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "test_support.h"

using namespace vt;

namespace {

// Switches the engine's code page for one test.
struct CodePage {
    explicit CodePage(unsigned codePage) { SetTagCodePage(codePage); }
    ~CodePage() { SetTagCodePage(kSystemCodePage); }
};

struct Conversion {
    unsigned codePage;
    std::string ansi;
    std::u16string wide;
};

// Both ways, every byte of the upper half that the code page defines included.
TEST(CodePages, ConvertBothWays) {
    const Conversion cases[] = {
        {1252, "Caf\xE9 \x80 \x9F \xFF", u"Caf\u00E9 \u20AC \u0178 \u00FF"},
        {1251, "\xCA\xE8\xED\xEE \xA8\xB8 \xB9", u"\u041A\u0438\u043D\u043E \u0401\u0451 \u2116"},
        {1251, "\x80\xBF\xC0\xFF", u"\u0402\u0457\u0410\u044F"},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(c.wide, AnsiToUtf16(c.codePage, c.ansi.data(), c.ansi.size())) << c.codePage;
        int lossless = 0;
        EXPECT_EQ(c.ansi, Utf16ToAnsi(c.codePage, c.wide, &lossless)) << c.codePage;
        EXPECT_EQ(1, lossless);
    }
}

// What a code page lacks is "?", never a look-alike (A for A-macron, e for e-acute in 1251).
TEST(CodePages, NoBestFit) {
    int lossless = 1;
    EXPECT_EQ("?b?", Utf16ToAnsi(1252, u"\u0100b\u6771", &lossless));
    EXPECT_EQ(0, lossless);
    lossless = 1;
    EXPECT_EQ("Caf?", Utf16ToAnsi(1251, u"Caf\u00E9", &lossless));
    EXPECT_EQ(0, lossless);
}

Bytes Body(const AudioFile* a, int index) {
    const Id3v2Frame& f = a->frames[index];
    return f.data ? Bytes(f.data, f.data + f.size) : Bytes();
}

// Plain ASCII goes into encoding 0; anything else into UTF-16 with a byte-order mark, the
// comment's empty description included; an address stays bytes.
TEST(Setters, EncodingFollowsTheText) {
    Audio f;
    int t = AddFrame(f.get()), c = AddFrame(f.get()), u = AddFrame(f.get());
    SetTextFrame(f.get(), t, kFrameTIT2, "Caf\xE9");
    EXPECT_EQ((Bytes{1, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0}), Body(f.get(), t));
    SetCommentFrame(f.get(), c, "\xE9");
    EXPECT_EQ((Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0xE9, 0}), Body(f.get(), c));
    SetUrlFrame(f.get(), u, "http://\xE9");
    EXPECT_EQ(Cat({Bytes{0, 0}, Str("http://\xE9")}), Body(f.get(), u));
    SetTextFrame(f.get(), t, kFrameTIT2, "Cafe");
    EXPECT_EQ(TextBody("Cafe"), Body(f.get(), t));
    char text[64];
    EXPECT_EQ(1, FrameText(f.get(), c, text, sizeof text));
    EXPECT_STREQ("\xE9", text);
}

// Under the Russian code page a Cyrillic text goes out as UTF-16 and comes back as it was; a
// character the code page lacks reads as "?".
TEST(Setters, CyrillicUnderCodePage1251) {
    CodePage russian(1251);
    Audio f;
    int t = AddFrame(f.get());
    SetTextFrame(f.get(), t, kFrameTPE1, "\xCA\xE8\xED\xEE");  // the band Kino
    EXPECT_EQ((Bytes{1, 0xFF, 0xFE, 0x1A, 0x04, 0x38, 0x04, 0x3D, 0x04, 0x3E, 0x04}),
              Body(f.get(), t));
    char text[64];
    EXPECT_EQ(4, FrameText(f.get(), t, text, sizeof text));
    EXPECT_STREQ("\xCA\xE8\xED\xEE", text);
    EXPECT_EQ(4, FrameTextRoundTrips(f.get(), t, text, sizeof text));

    int other = AddFrame(f.get());
    SetTagCodePage(1252);
    SetTextFrame(f.get(), other, kFrameTIT2, "Bj\xF6rk");
    SetTagCodePage(1251);
    EXPECT_EQ(5, FrameText(f.get(), other, text, sizeof text));
    EXPECT_STREQ("Bj?rk", text);
    EXPECT_EQ(-1, FrameTextRoundTrips(f.get(), other, text, sizeof text));
}

}  // namespace
