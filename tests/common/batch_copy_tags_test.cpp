// Copy tags between the ID3v1 block and the ID3v2 frames of one record, both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/copy_tags_logic.h"
#include "batch_records.h"
#include "tags/genres.h"

namespace {

TEST(BatchCopyTagsTest, FromId3v1EnsuresTheTwelveFramesEvenWithNothingChosen) {
    Record r;
    r.V1(kFieldTitle, "Unchosen");
    ASSERT_EQ(1, CopyId3v1ToId3v2(&r.audio, 0));
    ASSERT_EQ((uint32_t)kKnownFrameCount, r.audio.frameCount);
    for (int k = 0; k < kKnownFrameCount; ++k) {
        EXPECT_EQ(kKnownFrames[k], r.audio.frames[k].identifier);
        EXPECT_EQ("", r.FrameOf(kKnownFrames[k]));
    }
}

TEST(BatchCopyTagsTest, FromId3v1AllFields) {
    Record r;
    r.V1(kFieldTitle, "Title");
    r.V1(kFieldArtist, "Artist");
    r.V1(kFieldAlbum, "Album");
    r.V1(kFieldYear, "2003");
    r.V1(kFieldComment, "A comment of 28 bytes, full!");
    SetId3v1Track(&r.audio, "7");
    r.audio.id3v1[kV1Genre] = 17;
    r.Frame(kFrameTCOM, "Kept composer");
    ASSERT_EQ(1, CopyId3v1ToId3v2(&r.audio, kCopyAllFields));
    EXPECT_EQ("7", r.FrameOf(kFrameTRCK));
    EXPECT_EQ("Title", r.FrameOf(kFrameTIT2));
    EXPECT_EQ("Artist", r.FrameOf(kFrameTPE1));
    EXPECT_EQ("Album", r.FrameOf(kFrameTALB));
    EXPECT_EQ("2003", r.FrameOf(kFrameTYER));
    EXPECT_EQ("(17)Rock", r.FrameOf(kFrameTCON));
    EXPECT_EQ("A comment of 28 bytes, full!", r.FrameOf(kFrameCOMM));
    EXPECT_EQ("Kept composer", r.FrameOf(kFrameTCOM));
}

TEST(BatchCopyTagsTest, FromId3v1TrackAndGenreRules) {
    // The fresh block of a file without ID3v1 holds track 0.
    Record noBlock;
    noBlock.MarkV1();
    CopyId3v1ToId3v2(&noBlock.audio, kCopyTrack);
    EXPECT_EQ("0", noBlock.FrameOf(kFrameTRCK));

    // A block without a track number empties TRCK; a genre without a name keeps TCON.
    for (int genre : {kGenreNone, 200}) {
        Record r;
        r.MarkV1();
        SetId3v1Track(&r.audio, "");
        r.audio.id3v1[kV1Genre] = (uint8_t)genre;
        r.Frame(kFrameTRCK, "05");
        r.Frame(kFrameTCON, "My Style");
        CopyId3v1ToId3v2(&r.audio, kCopyTrack | kCopyGenre);
        EXPECT_EQ("", r.FrameOf(kFrameTRCK)) << genre;
        EXPECT_EQ("My Style", r.FrameOf(kFrameTCON)) << genre;
    }
}

TEST(BatchCopyTagsTest, ToId3v1CutsToTheFieldsAndKeepsNeighbours) {
    const std::string title40 = "A title of forty characters, cut at 30!!";
    ASSERT_EQ(40u, title40.size());
    Record r;
    r.V1(kFieldArtist, "Artist stays");
    r.V1(kFieldComment, "Old comment");
    SetId3v1Track(&r.audio, "9");
    r.Frame(kFrameTIT2, title40.c_str());
    r.Frame(kFrameTYER, "2003");
    r.Frame(kFrameCOMM, "A comment of thirty characters");
    CopyId3v2ToId3v1(&r.audio, kCopyTitle | kCopyYear);
    EXPECT_EQ(title40.substr(0, 30), r.Column('2'));
    EXPECT_EQ("Artist stays", r.Column('1'));
    EXPECT_EQ("2003", r.Column('4'));
    EXPECT_EQ("Old comment", r.Column('5'));

    CopyId3v2ToId3v1(&r.audio, kCopyComment);
    EXPECT_EQ("A comment of thirty characte", r.Column('5'));
    EXPECT_EQ(9, Id3v1Track(&r.audio));
}

TEST(BatchCopyTagsTest, ToId3v1TrackAndGenreRules) {
    struct Case {
        const char* trck;  // nullptr: no frame
        int track;
        const char* tcon;
        int genre;
    } cases[] = {
        {"3/12", 3, "(17)Rock", 17},       {"300", 44, "Rock", kGenreNone},
        {"", -1, "(17)", kGenreNone},      {nullptr, -1, nullptr, kGenreNone},
        {"x", 0, "(17)Rock ", kGenreNone},
    };
    for (const Case& c : cases) {
        Record r;
        r.MarkV1();
        SetId3v1Track(&r.audio, "5");
        r.audio.id3v1[kV1Genre] = 8;
        if (c.trck) r.Frame(kFrameTRCK, c.trck);
        if (c.tcon) r.Frame(kFrameTCON, c.tcon);
        CopyId3v2ToId3v1(&r.audio, kCopyTrack | kCopyGenre);
        EXPECT_EQ(c.track, Id3v1Track(&r.audio)) << (c.trck ? c.trck : "no TRCK");
        EXPECT_EQ(c.genre, r.audio.id3v1[kV1Genre]) << (c.tcon ? c.tcon : "no TCON");
    }
}

// A UTF-16 title reaches the block in the code page and comes back as UTF-16; the comment is
// the plain one both ways, and iTunes' described comment stays as it was.
TEST(BatchCopyTagsTest, UnicodeTextsAndTheDescribedCommentOfAnotherProgram) {
    Record r;
    r.MarkV1();
    const std::string normalisation(
        "\0eng"
        "iTunNORM\0 00000A2B",
        22);
    r.RawFrame(kFrameCOMM, normalisation);
    r.RawFrame(kFrameCOMM, std::string("\0eng\0Plain", 10));
    r.RawFrame(kFrameTIT2, std::string("\x01\xFF\xFE"
                                       "B\0j\0\xF6\0r\0k\0",
                                       13));
    CopyId3v2ToId3v1(&r.audio, kCopyTitle | kCopyComment);
    // The block holds the code page's form (1252 natively and under Wine's default locale).
    EXPECT_EQ(0, memcmp(r.audio.id3v1 + kV1Title, "Bj\xF6rk\0", 6));
    EXPECT_EQ("Bj\xC3\xB6rk", r.Column('2'));
    EXPECT_EQ("Plain", r.Column('5'));
    r.V1(kFieldComment, "From the block");
    r.V1(kFieldTitle, "Caf\xC3\xA9");
    ASSERT_EQ(1, CopyId3v1ToId3v2(&r.audio, kCopyTitle | kCopyComment));
    EXPECT_EQ("From the block", r.FrameOf(kFrameCOMM));
    EXPECT_EQ("Caf\xC3\xA9", r.FrameOf(kFrameTIT2));
    EXPECT_EQ(1, r.audio.frames[2].data[0]);  // UTF-16: not plain ASCII
    EXPECT_EQ(normalisation,
              std::string((const char*)r.audio.frames[0].data, r.audio.frames[0].size));
}

TEST(BatchCopyTagsTest, ToId3v1WithoutId3v2EmptiesTheChosenFields) {
    Record r;
    r.V1(kFieldTitle, "Old title");
    r.V1(kFieldAlbum, "Album stays");
    CopyId3v2ToId3v1(&r.audio, kCopyTitle);
    EXPECT_EQ("", r.Column('2'));
    EXPECT_EQ("Album stays", r.Column('3'));
}

}  // namespace
