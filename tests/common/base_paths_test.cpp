// Path operations: roots keep their one backslash, nothing is ever written past the buffer.
#include <gtest/gtest.h>

#include <string>

#include "base/paths.h"

namespace {

TEST(PathsTest, JoinPathAddsOneBackslash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"C:\\", "a.mp3", "C:\\a.mp3"},
        {"C:\\Music", "a.mp3", "C:\\Music\\a.mp3"},
        {"C:\\Music\\", "a.mp3", "C:\\Music\\a.mp3"},
        {"C:\\Music", "CD1\\a.mp3", "C:\\Music\\CD1\\a.mp3"},
        {"\\\\server\\share", "a.mp3", "\\\\server\\share\\a.mp3"},
    };
    for (const Case& c : cases) {
        char out[kPathSize];
        EXPECT_EQ(1, JoinPath(out, c.folder, c.name));
        EXPECT_STREQ(c.joined, out) << c.folder << " + " << c.name;
    }
}

TEST(PathsTest, JoinPathIntoItsOwnFolderBuffer) {
    char path[kPathSize] = "C:\\Music";
    ASSERT_EQ(1, JoinPath(path, path, "CD1"));
    ASSERT_EQ(1, JoinPath(path, path, "a.mp3"));
    EXPECT_STREQ("C:\\Music\\CD1\\a.mp3", path);
}

TEST(PathsTest, JoinPathRefusesWhatDoesNotFit) {
    std::string folder = "C:\\" + std::string(kPathSize - 212, 'f');
    std::string name(210, 'n');  // kPathSize - 209 + 1 + 210: two bytes too many
    char out[kPathSize + 16];
    memset(out, '#', sizeof out);
    EXPECT_EQ(0, JoinPath(out, folder.c_str(), name.c_str()));
    EXPECT_STREQ("", out);
    for (size_t k = kPathSize; k < sizeof out; ++k) ASSERT_EQ('#', out[k]);

    name.resize(207);  // exactly kPathSize - 1 bytes: the largest path that fits
    EXPECT_EQ(1, JoinPath(out, folder.c_str(), name.c_str()));
    EXPECT_EQ(size_t(kPathSize - 1), strlen(out));
}

TEST(PathsTest, FolderAndNameOfPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\Music\\a.mp3", "C:\\Music", "a.mp3"},
        {"C:\\a.mp3", "C:\\", "a.mp3"},
        {"C:\\Music\\", "C:\\Music", ""},
        {"C:\\Music\\CD1\\b.mp3", "C:\\Music\\CD1", "b.mp3"},
        {"a.mp3", "", "a.mp3"},
    };
    for (const Case& c : cases) {
        char folder[kPathSize], name[kPathSize];
        strcpy(folder, c.path);
        strcpy(name, c.path);
        FolderOfPath(folder);
        NameOfPath(name);
        EXPECT_STREQ(c.folder, folder) << c.path;
        EXPECT_STREQ(c.name, name) << c.path;
    }
}

// A row's subfolder after a move: the folder part of a path below the shown folder, with no
// drive-root rule, so that "CD" stays "CD" and not "CD\".
TEST(PathsTest, FolderOfRelativePath) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"CD\\a.mp3", "CD"}, {"01\\a.mp3", "01"},
        {"X\\a.mp3", "X"},   {"CD1\\Bonus\\a.mp3", "CD1\\Bonus"},
        {"a.mp3", ""},
    };
    for (const Case& c : cases) {
        char path[kPathSize];
        strcpy(path, c.path);
        FolderOfRelativePath(path);
        EXPECT_STREQ(c.folder, path) << c.path;
    }
}

// The names Windows refuses for a file or folder, and why (Wine takes some of them); a name of
// any script is none of them.
TEST(PathsTest, NamesWindowsRefuses) {
    struct Case {
        const char* name;
        NameRefusal refusal;
    } cases[] = {
        {"01. Artist - Title.mp3", kNameAccepted},
        {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xE5\x9D\x82\xE6\x9C\xAC \xF0\x9F\x8E\xB5.mp3",
         kNameAccepted},
        {".hidden", kNameAccepted},
        {"a..b.mp3", kNameAccepted},
        {"CONSOLE.mp3", kNameAccepted},
        {"COM10.mp3", kNameAccepted},
        {"LPT0", kNameAccepted},
        {"COM", kNameAccepted},
        {"xNUL.mp3", kNameAccepted},
        {"", kNameEmpty},
        {"a<b", kNameReservedCharacter},
        {"a>b", kNameReservedCharacter},
        {"a:b", kNameReservedCharacter},
        {"a\"b", kNameReservedCharacter},
        {"a|b", kNameReservedCharacter},
        {"a?b", kNameReservedCharacter},
        {"a*b", kNameReservedCharacter},
        {"AC/DC", kNameReservedCharacter},
        {"AC\\DC", kNameReservedCharacter},
        {"a\tb", kNameControlCharacter},
        {"\x01.mp3", kNameControlCharacter},
        {"a\x1F", kNameControlCharacter},
        {"CON", kNameDevice},
        {"con.mp3", kNameDevice},
        {"Nul.tar.gz", kNameDevice},
        {"NUL .mp3", kNameDevice},
        {"prn", kNameDevice},
        {"Aux.MP3", kNameDevice},
        {"COM1.mp3", kNameDevice},
        {"lpt9", kNameDevice},
        {"COM\xC2\xB9.mp3", kNameDevice},  // a superscript one counts as a digit
        {"Title.", kNameTrailingSpaceOrDot},
        {"Title ", kNameTrailingSpaceOrDot},
        {"Title.mp3 ", kNameTrailingSpaceOrDot},
        {"..", kNameTrailingSpaceOrDot},
    };
    for (const Case& c : cases) EXPECT_EQ(c.refusal, FileNameRefusal(c.name)) << c.name;
    EXPECT_EQ(kNameEmpty, FileNameRefusal(nullptr));
}

// Paths for messages: joined like JoinPath while they fit, cut with "..." when they do not,
// never past the buffer.
TEST(PathsTest, JoinPathShownCutsWithAnEllipsis) {
    char out[kPathSize + 16];
    JoinPathShown(out, "C:\\Music", "a.mp3");
    EXPECT_STREQ("C:\\Music\\a.mp3", out);

    std::string folder = "C:\\" + std::string(kPathSize - 212, 'f');
    std::string name(300, 'n');
    memset(out, '#', sizeof out);
    JoinPathShown(out, folder.c_str(), name.c_str());
    std::string shown = out;
    ASSERT_EQ(size_t(kPathSize - 1), shown.size());
    EXPECT_EQ(folder + "\\", shown.substr(0, folder.size() + 1));
    EXPECT_EQ("n...", shown.substr(shown.size() - 4));
    for (size_t k = kPathSize; k < sizeof out; ++k) ASSERT_EQ('#', out[k]);

    name.resize(207);  // exactly kPathSize - 1 bytes: shown whole
    JoinPathShown(out, folder.c_str(), name.c_str());
    EXPECT_EQ(folder + "\\" + name, std::string(out));

    char path[kPathSize] = "C:\\Music";  // the result may go into the folder's own buffer
    JoinPathShown(path, path, "a.mp3");
    EXPECT_STREQ("C:\\Music\\a.mp3", path);
}

}  // namespace
