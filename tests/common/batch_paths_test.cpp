// Path operations: roots keep their one backslash, nothing is ever written past the buffer.
#include <gtest/gtest.h>

#include <string>

#include "batch/paths.h"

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
    std::string folder = "C:\\" + std::string(300, 'f');
    std::string name(210, 'n');  // 303 + 1 + 210 = 514 bytes
    char out[kPathSize + 16];
    memset(out, '#', sizeof out);
    EXPECT_EQ(0, JoinPath(out, folder.c_str(), name.c_str()));
    EXPECT_STREQ("", out);
    for (size_t k = kPathSize; k < sizeof out; ++k) ASSERT_EQ('#', out[k]);

    name.resize(207);  // exactly 511 bytes: the largest path that fits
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

}  // namespace
