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
        // Not rename codes: copied as they are (the path is then refused for the '>').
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
        {kRenameNameSize - 1 - 4, kRenameReady},  // with ".mp3": kRenameNameSize - 1 bytes
        {kRenameNameSize - 4, kRenameTooLong},  // kRenameNameSize bytes
        {2 * kRenameNameSize, kRenameTooLong},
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
    r.Frame(kFrameTIT2, std::string(300, 't').c_str());
    std::string folder = "C:\\" + std::string(kPathSize / 2, 'f');
    std::string subfolder(kPathSize / 4, 's');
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

// Names in any script are made whole; a part of the name Windows refuses fails the rename
// before any move, with the path it would have made kept for the prompt. Nothing in it is
// replaced or dropped.
TEST(BatchRenameTest, NamesInAnyScriptAndNamesWindowsRefuses) {
    struct Case {
        const char* mask;
        const char* title;
        RenameStatus status;
        const char* path;
    } cases[] = {
        {">t",
         "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
         "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8",
         kRenameReady,
         "C:\\Music\\\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
         "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8.mp3"},
        {">t - x", "\xCE\xA9\xCE\xB4\xCE\xAE \xE6\x9D\xB1 \xF0\x9F\x8E\xB5", kRenameReady,
         "C:\\Music\\\xCE\xA9\xCE\xB4\xCE\xAE \xE6\x9D\xB1 \xF0\x9F\x8E\xB5 - x.mp3"},
        {">t", "Who?", kRenameRefusedName, "C:\\Music\\Who?.mp3"},
        {">t", "a\"b\"", kRenameRefusedName, "C:\\Music\\a\"b\".mp3"},
        {">t", "Tab\there", kRenameRefusedName, "C:\\Music\\Tab\there.mp3"},
        {">t", "CON", kRenameRefusedName, "C:\\Music\\CON.mp3"},
        {">t", "Live.\\Song", kRenameRefusedName, "C:\\Music\\Live.\\Song.mp3"},
        {">t", "Live \\Song", kRenameRefusedName, "C:\\Music\\Live \\Song.mp3"},
        {">t", "a\\\\b", kRenameReady, "C:\\Music\\a\\\\b.mp3"},  // two separators are one
        {">H", "x", kRenameRefusedName, "C:\\Music\\>H.mp3"},
        {"nul>t", "", kRenameRefusedName, "C:\\Music\\nul.mp3"},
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
}

// A full path of 259 UTF-16 units (as Windows counts it) can be opened again; one more cannot,
// and is refused as too long while the path is kept for the prompt. Letters of two and three
// bytes of UTF-8 count one unit each, a character beyond U+FFFF two.
TEST(BatchRenameTest, FullPathsLongerThanTheSystemOpensAreRefused) {
    const std::string folder = "C:\\M";  // the path is folder, a backslash, the title, ".mp3"
    const size_t around = kRenameMaxPath - 9;  // the units of the longest title
    const struct {
        const char* letter;
        size_t units;
    } letters[] = {{"t", 1}, {"\xD0\xB6", 1}, {"\xE6\x9D\xB1", 1}, {"\xF0\x9F\x8E\xB5", 2}};
    for (const auto& l : letters) {
        for (size_t units : {around - 1, around, around + 1, around + 2}) {
            if (units % l.units) continue;
            Record r;
            std::string title;
            for (size_t i = 0; i < units / l.units; ++i) title += l.letter;
            r.Frame(kFrameTIT2, title.c_str());
            char path[kPathSize];
            RenameStatus status =
                BuildRenamePath(">t", &r.audio, "C:\\M\\a.mp3", folder.c_str(), nullptr, path);
            EXPECT_EQ(units <= around ? kRenameReady : kRenameTooLong, status)
                << l.letter << " " << units;
            EXPECT_EQ(folder + "\\" + title + ".mp3", path);
        }
    }
}

// The failure prompt names the full path a refused name would have given: a name leading out
// of the folder with its folder and subfolder, a name too long whole, a path too long cut with
// "..." to fit.
TEST(BatchRenameTest, RefusedTargetsAreShownAsFullPaths) {
    struct Case {
        std::string title;
        std::string shown;
    } cases[] = {
        {"..\\evil", "C:\\Music\\CD1\\..\\evil.mp3"},
        {std::string(kRenameNameSize, 't'),
         "C:\\Music\\CD1\\" + std::string(kRenameNameSize, 't') + ".mp3"},
    };
    for (const Case& c : cases) {
        Record r;
        r.Frame(kFrameTIT2, c.title.c_str());
        char path[kPathSize];
        EXPECT_NE(kRenameReady, BuildRenamePath(">t", &r.audio, "C:\\Music\\CD1\\a.mp3",
                                                "C:\\Music", "CD1", path));
        char shown[kPathSize];
        RenameTargetShown(">t", &r.audio, "C:\\Music\\CD1\\a.mp3", "C:\\Music", "CD1", shown);
        EXPECT_EQ(c.shown, std::string(shown));
    }
    Record r;
    r.Frame(kFrameTIT2, std::string(kPathSize - 2, 't').c_str());
    char shown[kPathSize + 8];
    memset(shown, '#', sizeof shown);
    RenameTargetShown(">t", &r.audio, "C:\\Music\\CD1\\a.mp3", "C:\\Music", "CD1", shown);
    std::string text = shown;
    ASSERT_EQ(size_t(kPathSize - 1), text.size());
    EXPECT_EQ("C:\\Music\\CD1\\ttt", text.substr(0, 16));
    EXPECT_EQ("t...", text.substr(text.size() - 4));
    for (size_t k = kPathSize; k < sizeof shown; ++k) ASSERT_EQ('#', shown[k]);
}

}  // namespace
