// The message-pair table, the language switch and the conversion the wide API depends on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "tags/text_convert.h"

namespace {

// Leaves the process-wide language as every other test expects it: English.
class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageEnglish); }
};

bool HasCyrillic(const std::u16string& text) {
    for (char16_t unit : text) {
        if (unit >= 0x0400 && unit <= 0x04FF) return true;
    }
    return false;
}

bool HasAsciiLetter(const char* text) {
    for (const char* p = text; *p; ++p) {
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) return true;
    }
    return false;
}

// The printf conversions of a format in order ("%ld", "%02d", "%s"...); "%%" is not one.
std::vector<std::string> Conversions(const char* format) {
    std::vector<std::string> found;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char* end = p + 1;
        while (*end && std::strchr("-+ #0123456789.hlLzjt", *end)) ++end;
        if (!*end) break;
        found.emplace_back(p, end + 1);
        p = end;
    }
    return found;
}

int CountLineBreaks(const char* text) {
    int count = 0;
    for (const char* p = std::strstr(text, "\r\n"); p; p = std::strstr(p + 2, "\r\n")) ++count;
    return count;
}

TEST_F(MessagesTest, LanguageIndexChoosesTheText) {
    struct Case {
        MessageId id;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {kMsgTabMakeTags, "Make Tags", "Создание тэгов"},
        {kMsgColumnFile, "File", "Файл"},
        {kMsgTipSubfolders, "Look in subfolders", "Просмотреть вложенные папки"},
        {kMsgSelectedKilobytes, "Selected: %d Files - %d,%02d KB",
         "Выделено: %d Файлов - %d,%02d КБ"},
        {kMsgRenameFailed, "Failed to rename file.\r\nFrom: \"%s\"\r\nTo: \"%s\"",
         "Не удается переименовать файл.\r\nИз: \"%s\"\r\nВ: \"%s\""},
    };
    EXPECT_EQ(LanguageIndex(), kLanguageEnglish);
    for (const Case& c : cases) {
        SetLanguageIndex(kLanguageEnglish);
        EXPECT_STREQ(Msg(c.id), c.english) << c.id;
        SetLanguageIndex(kLanguageRussian);
        EXPECT_EQ(LanguageIndex(), kLanguageRussian);
        EXPECT_STREQ(Msg(c.id), c.russian) << c.id;
    }

    // A stored language other than 0 or 1 must not select a text beyond the pair.
    for (int damaged : {2, -1, 50}) {
        SetLanguageIndex(kLanguageRussian);
        SetLanguageIndex(damaged);
        EXPECT_EQ(LanguageIndex(), kLanguageEnglish) << damaged;
        EXPECT_STREQ(Msg(kMsgYes), "Yes");
    }

    EXPECT_STREQ(Msg(kMsgCount), "");
    EXPECT_STREQ(MsgPair(static_cast<MessageId>(-1)).russian, "");
}

TEST_F(MessagesTest, ResourceNumberFollowsTheLanguage) {
    const int bases[] = {1, 7, 11, 12};
    for (int base : bases) {
        SetLanguageIndex(kLanguageEnglish);
        EXPECT_EQ(ResourceNumber(base), base);
        SetLanguageIndex(kLanguageRussian);
        EXPECT_EQ(ResourceNumber(base), base + 50);
    }
    SetLanguageIndex(kLanguageRussian);
    EXPECT_EQ(ResourceNumber(0xFFFF), 49);  // kept to 16 bits, as MAKEINTRESOURCE takes it
}

// Every pair must be usable in both languages: a missing or mangled Russian text, an English
// text pasted into the Russian column, or a format whose arguments differ between the two
// languages would only show up on screen, or crash a printf, after a language switch.
TEST_F(MessagesTest, EveryPairIsCompleteInBothLanguages) {
    // Texts that Russian writes in Latin letters too.
    const std::set<int> latinInRussian = {kMsgTitleCopyright};
    std::set<std::string> englishSeen;
    for (int i = 0; i < kMsgCount; ++i) {
        const LangPair& pair = MsgPair(static_cast<MessageId>(i));
        ASSERT_NE(pair.english, nullptr) << i;
        ASSERT_NE(pair.russian, nullptr) << i;
        EXPECT_STRNE(pair.english, "") << i;
        EXPECT_STRNE(pair.russian, "") << i;

        std::u16string english = Utf8ToUtf16(pair.english);
        std::u16string russian = Utf8ToUtf16(pair.russian);
        EXPECT_EQ(russian.find(u'\uFFFD'), std::u16string::npos) << "not UTF-8: " << i;
        EXPECT_EQ(english.find(u'\uFFFD'), std::u16string::npos) << "not UTF-8: " << i;
        EXPECT_FALSE(HasCyrillic(english)) << "Russian in the English column: " << i;
        if (HasAsciiLetter(pair.english) && !latinInRussian.count(i)) {
            EXPECT_TRUE(HasCyrillic(russian)) << "untranslated: " << pair.russian;
        }

        EXPECT_EQ(Conversions(pair.english), Conversions(pair.russian)) << pair.english;
        EXPECT_EQ(CountLineBreaks(pair.english), CountLineBreaks(pair.russian)) << pair.english;
        EXPECT_TRUE(englishSeen.insert(pair.english).second)
            << "pair listed twice: " << pair.english;
    }
}

TEST(TextConvertTest, Utf8ToUtf16) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"ID3v1 Тэг", u"ID3v1 Тэг"},
        {"Ёлка ёж", u"\u0401\u043B\u043A\u0430 \u0451\u0436"},
        {"%d Файлов - %d,%02d МБ",
         u"%d \u0424\u0430\u0439\u043B\u043E\u0432 - %d,%02d \u041C\u0411"},
        {"Из: \"%s\"\r\nВ:", u"\u0418\u0437: \"%s\"\r\n\u0412:"},
        {"\xE2\x80\x94", u"\u2014"},  // three-byte form (em dash)
        {"\xF0\x9F\x8E\xB5!", u"\xD83C\xDFB5!"},  // beyond the BMP: surrogate pair
        // Malformed input: one replacement per offending byte, the rest still converted.
        {"a\x80z", u"a\uFFFDz"},  // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xD0", u"\uFFFD"},  // cut short by the end
        {"\xD0"
         "A",
         u"\uFFFD"
         "A"},  // cut short by an ASCII byte
        {"\xCF"
         "1252 \xE0\xEB",
         u"\uFFFD"
         "1252 \uFFFD\uFFFD"},  // cp1251 bytes, not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    }
    EXPECT_EQ(Utf8ToUtf16(nullptr), u"");
}

#ifdef _WIN32
TEST(TextConvertTest, WideTextForTheWApi) {
    EXPECT_EQ(Utf8ToWide(MsgPair(kMsgTipFavourites).russian), L"Избранное");
}
#endif

}  // namespace
