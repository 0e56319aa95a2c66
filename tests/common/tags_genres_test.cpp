// The genre table, names by number and back, the numbered text.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tags/genres.h"

namespace {

// The loop asks GenreNumber for the name of each number below kGenreCount and expects that number
// back, so names and numbers map both ways; the set's final size shows the table holds 148
// different names.
TEST(Genres, TableHas148DistinctNames) {
    std::set<std::string> names;
    for (int n = 0; n < kGenreCount; ++n) {
        ASSERT_NE(nullptr, GenreName(n)) << n;
        names.insert(GenreName(n));
        EXPECT_EQ(n, GenreNumber(GenreName(n))) << n;
    }
    EXPECT_EQ(148u, names.size());
}

struct NameCase {
    int number;
    const char* name;  // nullptr: none
};

class GenreNames : public ::testing::TestWithParam<NameCase> {};

// A case with no name expects GenreName to return nullptr, never an empty string, for a number the
// table does not cover.
TEST_P(GenreNames, ByNumber) {
    NameCase c = GetParam();
    if (c.name) EXPECT_STREQ(c.name, GenreName(c.number));
    else EXPECT_EQ(nullptr, GenreName(c.number));
}

// Names are compared byte for byte as the table stores them, spelling included. Every number the
// table does not cover gives nullptr, from 148 upwards and also -1.
INSTANTIATE_TEST_SUITE_P(
    Table, GenreNames,
    ::testing::Values(NameCase{0, "Blues"}, NameCase{17, "Rock"}, NameCase{19, "Industrial"},
                      NameCase{20, "Alternative"}, NameCase{79, "Hard Rock"},
                      NameCase{99, "Acoustic"}, NameCase{136, "Christian Gangs"},
                      NameCase{140, "Contemporary Ch?"}, NameCase{141, "Cristian Rock"},
                      NameCase{147, "Synthpop"}, NameCase{148, nullptr}, NameCase{200, nullptr},
                      NameCase{254, nullptr}, NameCase{255, nullptr}, NameCase{-1, nullptr}));

struct LookupCase {
    const char* text;
    int number;
};

class GenreLookup : public ::testing::TestWithParam<LookupCase> {};

// GenreNumber matches only the exact stored name: "rock" in lower case, "Rock " with a trailing
// space and the empty string each give 255, which these tests use for no genre.
TEST_P(GenreLookup, ByExactName) { EXPECT_EQ(GetParam().number, GenreNumber(GetParam().text)); }

INSTANTIATE_TEST_SUITE_P(Texts, GenreLookup,
                         ::testing::Values(LookupCase{"Rock", 17}, LookupCase{"rock", 255},
                                           LookupCase{"Rock ", 255}, LookupCase{"", 255},
                                           LookupCase{"R&B", 14}, LookupCase{"Synthpop", 147},
                                           LookupCase{"Blues", 0}));

struct NumberedCase {
    int number;
    const char* text;
};

class GenreNumbered : public ::testing::TestWithParam<NumberedCase> {};

// The 64-byte buffer holds every expected text, so these cases test the format and not the cut.
TEST_P(GenreNumbered, TextOfNumber) {
    char out[64];
    GenreNumberedText(GetParam().number, out, sizeof out);
    EXPECT_STREQ(GetParam().text, out);
}

// The text is the number in parentheses followed by its name; a number without a name, such as
// 200, gives only "(200)".
INSTANTIATE_TEST_SUITE_P(Numbers, GenreNumbered,
                         ::testing::Values(NumberedCase{17, "(17)Rock"},
                                           NumberedCase{0, "(0)Blues"},
                                           NumberedCase{147, "(147)Synthpop"},
                                           NumberedCase{200, "(200)"}));

// With a 5-byte buffer, "(17)Rock" keeps its first four characters plus a terminator. Filling the
// buffer with 'x' first means a missing terminator would make the string comparison fail.
TEST(Genres, NumberedTextIsAlwaysTerminated) {
    char out[5];
    memset(out, 'x', sizeof out);
    GenreNumberedText(17, out, sizeof out);
    EXPECT_STREQ("(17)", out);
}

class GenreRecognised : public ::testing::TestWithParam<LookupCase> {};

// Only the exact text GenreNumberedText would produce is recognised; anything else gives 255.
TEST_P(GenreRecognised, OnlyTheExactNumberedText) {
    EXPECT_EQ(GetParam().number, GenreOfNumberedText(GetParam().text)) << GetParam().text;
}

// Each rejected text differs from the produced form in one way: no name, no number, a different
// case, a trailing space, a leading zero in "(017)", a name that belongs to another number as in
// "(18)Rock", a number past the table, a number too long for any genre, or brackets without
// digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, GenreRecognised,
    ::testing::Values(LookupCase{"(17)Rock", 17}, LookupCase{"(0)Blues", 0},
                      LookupCase{"(147)Synthpop", 147}, LookupCase{"(17)", 255},
                      LookupCase{"Rock", 255}, LookupCase{"(17)rock", 255},
                      LookupCase{"(17)Rock ", 255}, LookupCase{"(017)Rock", 255},
                      LookupCase{"(18)Rock", 255}, LookupCase{"(148)", 255},
                      LookupCase{"(99999999999)Rock", 255}, LookupCase{"", 255},
                      LookupCase{"(", 255}, LookupCase{"()Rock", 255}));

}  // namespace
