// Rename: new names from the mask, the old extension and subfolder kept, the folder never left.
#include <gtest/gtest.h>

#include <string>

#include "batch/rename_logic.h"
#include "batch_records.h"
#include "test_support.h"

namespace {

// The file of the rename examples: ID3v2 track, artist and title, ID3v1 track 3.
void Tag(Record& r) {
    r.V1(kFieldArtist, "V1 Artist");
    r.V1(kFieldTitle, "V1 Title");
    SetId3v1Track(&r.audio, "3");
    r.Frame(kFrameTRCK, "01");
    r.Frame(kFrameTPE1, "Artist");
    r.Frame(kFrameTIT2, "Title");
    r.audio.fileSize = 4000000;
    r.audio.mpeg.bitRate = 128000;
}

TEST(BatchRenameTest, NamesFromTheMask) {
    struct Case {
        const char* mask;
        const char* oldPath;
        const char* name;
    } cases[] = {
        {">R. >A - >T", "C:\\Music\\track.MP3", "01. Artist - Title.MP3"},
        {">0 - >2", "C:\\Music\\track.mp3", "3 - V1 Title.mp3"},
        {">i", "C:\\Music\\track.mp3", "3906 KB.mp3"},
        {">h", "C:\\Music\\track.mp3", "250 s.mp3"},
        // Not rename codes: copied as they are (the file system then refuses the '>').
        {">H", "C:\\Music\\track.mp3", ">H.mp3"},
        {">f>N", "C:\\Music\\track.mp3", ">f>N.mp3"},
        {"x", "C:\\Music\\track.mp3", "x.mp3"},
        {"x>", "C:\\Music\\track.mp3", "x>.mp3"},
        // The extension comes from the file's own name, never from a dotted folder.
        {">T", "C:\\My.Music\\a.b.mp2", "Title.mp2"},
        {">T", "C:\\My.Music\\noext", "Title"},
    };
    Record r;
    Tag(r);
    for (const Case& c : cases) {
        char name[kRenameNameSize];
        EXPECT_EQ(kRenameReady, BuildRenameName(c.mask, &r.audio, c.oldPath, name, sizeof name))
            << c.mask;
        EXPECT_STREQ(c.name, name) << c.mask;
    }
}

TEST(BatchRenameTest, LengthOfAVariableBitRateFileFromItsHeader) {
    Record r;
    r.Scan(vt::FixturePath("info_headers/vbr-mpeg2-mono.mp3"));
    char name[kRenameNameSize];
    EXPECT_EQ(kRenameReady,
              BuildRenameName(">h", &r.audio, "C:\\Music\\track.mp3", name, sizeof name));
    EXPECT_STREQ("3 s.mp3", name);
}

TEST(BatchRenameTest, FullPathKeepsTheSubfolder) {
    Record r;
    Tag(r);
    char path[kPathSize];
    EXPECT_EQ(kRenameReady, BuildRenamePath(">R. >A - >T", &r.audio, "C:\\Music\\CD1\\track.mp3",
                                            "C:\\Music", "CD1", path));
    EXPECT_STREQ("C:\\Music\\CD1\\01. Artist - Title.mp3", path);
    EXPECT_EQ(kRenameReady,
              BuildRenamePath(">T", &r.audio, "C:\\track.mp3", "C:\\", nullptr, path));
    EXPECT_STREQ("C:\\Title.mp3", path);
    EXPECT_EQ(kRenameReady,
              BuildRenamePath(">T", &r.audio, "C:\\M\\A\\B\\t.mp3", "C:\\M", "A\\B", path));
    EXPECT_STREQ("C:\\M\\A\\B\\Title.mp3", path);
}

// Tag texts are outside input: whatever they hold, the file stays in its folder or below.
TEST(BatchRenameTest, NamesThatLeaveTheFolderAreRefused) {
    const char* outside[] = {
        "..\\evil", "..\\",   "a\\..\\..\\b", "x\\..\\..\\y", "C:evil", "C:\\Windows\\x",
        "\\root",   "/root",  "a/../b",       "...\\x",       ".. \\x", "\\\\server\\share\\x",
        "name:ads", ". .\\x",
    };
    for (const char* title : outside) {
        Record r;
        r.Frame(kFrameTIT2, title);
        char path[kPathSize] = "#";
        EXPECT_EQ(kRenameOutsideFolder,
                  BuildRenamePath(">t", &r.audio, "C:\\Music\\a.mp3", "C:\\Music", "CD1", path))
            << title;
        EXPECT_STREQ("", path) << title;
    }
    // Masks are checked like tag texts.
    Record r;
    r.Frame(kFrameTIT2, "Title");
    char path[kPathSize];
    EXPECT_EQ(kRenameOutsideFolder,
              BuildRenamePath("..\\>t", &r.audio, "C:\\Music\\a.mp3", "C:\\Music", nullptr, path));

    const struct {
        const char* title;
        const char* path;
    } inside[] = {
        {"Sub\\Title", "C:\\Music\\Sub\\Title.mp3"},
        {"a..b", "C:\\Music\\a..b.mp3"},
        {"..", "C:\\Music\\...mp3"},  // with the extension it is a plain name
        {".hidden", "C:\\Music\\.hidden.mp3"},
        {".\\Title", "C:\\Music\\.\\Title.mp3"},
        {"Title.", "C:\\Music\\Title..mp3"},
    };
    for (const auto& c : inside) {
        Record ok;
        ok.Frame(kFrameTIT2, c.title);
        EXPECT_EQ(kRenameReady,
                  BuildRenamePath(">t", &ok.audio, "C:\\Music\\a.mp3", "C:\\Music", nullptr, path))
            << c.title;
        EXPECT_STREQ(c.path, path);
    }
}

// A name that does not fit is reported, never cut, and nothing is written past the buffers.
TEST(BatchRenameTest, NamesThatDoNotFitAreReported) {
    struct Case {
        size_t titleLength;
        RenameStatus status;
    } cases[] = {
        {kRenameNameSize - 1 - 4, kRenameReady},  // 251 + ".mp3" = 255 bytes
        {kRenameNameSize - 4, kRenameTooLong},  // 256 bytes
        {600, kRenameTooLong},
    };
    for (const Case& c : cases) {
        Record r;
        r.Frame(kFrameTIT2, std::string(c.titleLength, 't').c_str());
        char name[kRenameNameSize + 8];
        memset(name, '#', sizeof name);
        EXPECT_EQ(c.status, BuildRenameName(">t", &r.audio, "C:\\a.mp3", name, kRenameNameSize))
            << c.titleLength;
        for (size_t k = kRenameNameSize; k < sizeof name; ++k) ASSERT_EQ('#', name[k]);
        if (c.status != kRenameReady) {
            EXPECT_STREQ("", name);
        }
    }
    // Each piece fits, the whole path does not.
    Record r;
    r.Frame(kFrameTIT2, std::string(200, 't').c_str());
    std::string folder = "C:\\" + std::string(250, 'f');
    std::string subfolder(60, 's');
    char path[kPathSize + 8];
    memset(path, '#', sizeof path);
    EXPECT_EQ(kRenameTooLong, BuildRenamePath(">t", &r.audio, "C:\\a.mp3", folder.c_str(),
                                              subfolder.c_str(), path));
    EXPECT_STREQ("", path);
    for (size_t k = kPathSize; k < sizeof path; ++k) ASSERT_EQ('#', path[k]);
}

// On Windows a '/' separates folders like a backslash: from a tag text it is refused, with the
// path it would have made kept for the prompt. A backslash in a tag, or a '/' the user typed
// into the mask, keeps its meaning.
TEST(BatchRenameTest, SlashFromATagTextIsRefused) {
    struct Case {
        const char* mask;
        const char* title;
        RenameStatus status;
        const char* path;
    } cases[] = {
        {">t", "AC/DC", kRenameSlashInTag, "C:\\Music\\AC/DC.mp3"},
        {"x >t", "Either/Or", kRenameSlashInTag, "C:\\Music\\x Either/Or.mp3"},
        {">t", "AC\\DC", kRenameReady, "C:\\Music\\AC\\DC.mp3"},
        {"Live/>t", "Song", kRenameReady, "C:\\Music\\Live/Song.mp3"},
    };
    for (const Case& c : cases) {
        Record r;
        r.Frame(kFrameTIT2, c.title);
        char path[kPathSize];
        EXPECT_EQ(c.status,
                  BuildRenamePath(c.mask, &r.audio, "C:\\Music\\a.mp3", "C:\\Music", nullptr, path))
            << c.title;
        EXPECT_STREQ(c.path, path) << c.title;
    }
    Record v1;
    v1.V1(kFieldArtist, "AC/DC");
    char name[kRenameNameSize];
    EXPECT_EQ(kRenameSlashInTag, BuildRenameName(">1", &v1.audio, "C:\\a.mp3", name, sizeof name));
    EXPECT_STREQ("AC/DC.mp3", name);
}

// A full path of 259 characters can be opened again; one more cannot, and is refused as too
// long while the path is kept for the prompt.
TEST(BatchRenameTest, FullPathsLongerThanTheSystemOpensAreRefused) {
    const std::string folder = "C:\\M";  // the path is folder, a backslash, the title, ".mp3"
    for (size_t length : {kRenameMaxPath - 9, kRenameMaxPath - 8}) {
        Record r;
        std::string title(length, 't');
        r.Frame(kFrameTIT2, title.c_str());
        char path[kPathSize];
        RenameStatus status =
            BuildRenamePath(">t", &r.audio, "C:\\M\\a.mp3", folder.c_str(), nullptr, path);
        EXPECT_EQ(length + 9 <= (size_t)kRenameMaxPath ? kRenameReady : kRenameTooLong, status)
            << length;
        EXPECT_EQ(folder + "\\" + title + ".mp3", path);
    }
}

}  // namespace
