// The AudioFile life cycle, ID3v1 read/write/remove, the field and track rules,
// and bad inputs (missing file, folder, zero-byte, short, read-only).
#include <gtest/gtest.h>

#include <cstring>

#include "tags/audio_file.h"
#include "test_support.h"

using namespace vt;

namespace {

// ---- life cycle -------------------------------------------------------------------------

TEST(AudioFileLifeCycle, ResetGivesTheEmptyRecord) {
    // Filling every byte with 0x5A means each field checked below must have been set by Reset
    // itself.
    AudioFile a;
    memset(&a, 0x5A, sizeof a);
    // Reset keeps the handle as it finds it, as the next test shows, so the handle is set to
    // nullptr here instead of keeping the fill bytes.
    a.handle = nullptr;
    EXPECT_EQ(1, Reset(&a));
    EXPECT_EQ(0u, a.frameCount);
    EXPECT_EQ(nullptr, a.frames);
    EXPECT_EQ(0u, a.fileSize);
    EXPECT_EQ(0, a.readOnly);
    EXPECT_EQ(0u, a.id3v2.tagSize);
    EXPECT_EQ(0u, a.mpeg.bitRate);
    // After Reset the 128-byte block is zeros except its last byte, 255; the "TAG" header appears
    // only after ReadId3v1 finds no block, as a later test shows.
    for (int i = 0; i < 127; ++i) EXPECT_EQ(0, a.id3v1[i]) << i;
    EXPECT_EQ(255, a.id3v1[127]);
}

TEST(AudioFileLifeCycle, ResetLeavesTheHandleAlone) {
    AudioFile a;
    a.handle = (FileHandle)0x1234;
    Reset(&a);
    EXPECT_EQ((FileHandle)0x1234, a.handle);
    a.handle = nullptr;
}

TEST(AudioFileLifeCycle, OpenMeasuresTheFileAndCloseKeepsWhatWasRead) {
    TempDir dir;
    // 300 bytes of padding plus the 128-byte block give the 428 bytes that fileSize must report.
    WriteBytes(dir.Path("a.mp3"), Cat({Repeat(1, 300), Id3v1Block("Title")}));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), dir.Path("a.mp3").c_str(), 1));
    EXPECT_EQ(428u, f->fileSize);
    EXPECT_EQ(0, f->readOnly);
    EXPECT_EQ(0, f->openFailed);
    EXPECT_EQ(1, ReadId3v1(f.get()));
    // Close drops the handle but keeps the block it read and fileSize; a second Close returns 0
    // because no handle is left.
    EXPECT_EQ(1, Close(f.get()));
    EXPECT_EQ(nullptr, f->handle);
    EXPECT_EQ(0, Close(f.get()));  // no handle any more
    char title[64];
    EXPECT_EQ(5, Id3v1Text(f.get(), kFieldTitle, title, sizeof title));
    EXPECT_STREQ("Title", title);
    EXPECT_EQ(428u, f->fileSize);
}

TEST(AudioFileLifeCycle, ReleaseFreesFramesClosesAndResets) {
    TempDir dir;
    WriteBytes(dir.Path("a.mp3"), Cat({Tag(3, 0, Frame23("TIT2", TextBody("x"))), Repeat(0, 10)}));
    AudioFile a;
    Reset(&a);
    ASSERT_EQ(1, Open(&a, dir.Path("a.mp3").c_str(), 1));
    ASSERT_EQ(1, ReadId3v2(&a));
    ASSERT_EQ(1u, a.frameCount);
    // Release frees the frame list, closes the file and resets the record. Calling it again on the
    // emptied record still returns 1.
    EXPECT_EQ(1, Release(&a));
    EXPECT_EQ(nullptr, a.handle);
    EXPECT_EQ(nullptr, a.frames);
    EXPECT_EQ(0u, a.frameCount);
    EXPECT_EQ(0u, a.fileSize);
    EXPECT_EQ(1, Release(&a));  // a second Release is harmless
}

// ---- bad input --------------------------------------------------------------------------

struct BadPathCase {
    const char* name;
    int requireWrite;
};

class OpenBadPath : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(OpenBadPath, GivesAClearZeroAndTouchesNothing) {
    TempDir dir;
    // A directory named like an audio file must fail to open both for reading and for writing.
    std::filesystem::create_directory(dir.Dir() / "folder.mp3");
    std::string path = dir.Path(GetParam().name);
    // Comparing the folder's names before and after shows that neither the failed Open nor the
    // calls that follow create any file.
    auto before = dir.Names();
    Audio f;
    EXPECT_EQ(0, Open(f.get(), path.c_str(), GetParam().requireWrite));
    EXPECT_EQ(nullptr, f->handle);
    EXPECT_EQ(0u, f->fileSize);
    EXPECT_EQ(1, f->openFailed);
    // Every operation on the unopened record answers 0 without a crash.
    EXPECT_EQ(0, ReadId3v1(f.get()));
    EXPECT_EQ(0, ReadId3v2(f.get()));
    EXPECT_EQ(0, ScanFrames(f.get(), 1, 256));
    EXPECT_EQ(0, WriteId3v1(f.get()));
    EXPECT_EQ(0, RemoveId3v1(f.get()));
    EXPECT_EQ(0, WriteId3v2(f.get()));
    EXPECT_EQ(0, RemoveId3v2(f.get()));
    EXPECT_EQ(0, MakeRoom(f.get(), 0, 10));
    EXPECT_EQ(before, dir.Names());
}

// Covers a missing file and a directory, each with and without write access, and an empty path.
INSTANTIATE_TEST_SUITE_P(Cases, OpenBadPath,
                         ::testing::Values(BadPathCase{"missing.mp3", 0},
                                           BadPathCase{"missing.mp3", 1},
                                           BadPathCase{"folder.mp3", 0},
                                           BadPathCase{"folder.mp3", 1}, BadPathCase{"", 0}));

TEST(AudioFileBadInput, OverlongPathIsRefused) {
    // A path of exactly kPathSize characters is already too long for Open.
    std::string path(kPathSize, 'a');
    Audio f;
    EXPECT_EQ(0, Open(f.get(), path.c_str(), 0));
}

TEST(AudioFileBadInput, ZeroByteFile) {
    TempDir dir;
    std::string path = dir.Path("empty.mp3");
    WriteBytes(path, {});
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(0u, f->fileSize);
    EXPECT_EQ(0, ReadId3v1(f.get()));
    EXPECT_EQ(0, ReadId3v2(f.get()));
    // ReadId3v2 returns 0 here but still leaves tagSize at 1158, so a failed read does not mean
    // tagSize is zero.
    EXPECT_EQ(1158u, f->id3v2.tagSize);
    EXPECT_EQ(0, ScanFrames(f.get(), 1, 10240));
    EXPECT_EQ(0u, PlayingSeconds(f.get()));
    EXPECT_EQ(0u, FrameTotal(f.get()));
    // Removing either tag from a file that has none succeeds, and the file stays at zero bytes.
    EXPECT_EQ(1, RemoveId3v1(f.get()));
    EXPECT_EQ(1, RemoveId3v2(f.get()));
    EXPECT_EQ(0u, ReadBytes(path).size());
}

TEST(AudioFileBadInput, ReadOnlyFileReadsButRefusesEveryWrite) {
    TempDir dir;
    std::string path = dir.Path("ro.mp3");
    // The file has an ID3v2 tag, three MPEG frames and an ID3v1 block, so each writer below has
    // something to change or remove.
    Bytes content = Cat({Tag(3, 0, Frame23("TIT2", TextBody("Keep")), 100),
                         MpegFrames(kMp3Header128, 3), Id3v1Block("Old")});
    WriteBytes(path, content);
    SetReadOnly(path, true);
    {
        Audio f;
        // Asking for write access makes Open fail on a read-only file; without it the same file
        // opens and reads normally.
        EXPECT_EQ(0, Open(f.get(), path.c_str(), 1));  // writers need write access
    }
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    EXPECT_EQ(1, f->readOnly);
    EXPECT_EQ(1, ReadId3v1(f.get()));
    EXPECT_EQ(1, ReadId3v2(f.get()));
    EXPECT_EQ("Keep", FrameTextOf(f.get(), "TIT2"));
    EXPECT_EQ(1, ScanFrames(f.get(), 1, 256));
    // These edits change only the record in memory. Each write or remove after them returns 0, and
    // the byte comparison at the end shows that nothing reached the file.
    SetId3v1Text(f.get(), kFieldTitle, "New");
    SetTextFrame(f.get(), FindFrame(f.get(), FrameId("TIT2"), 1), FrameId("TIT2"), "Changed");
    EXPECT_EQ(0, WriteId3v1(f.get()));
    EXPECT_EQ(0, RemoveId3v1(f.get()));
    EXPECT_EQ(0, WriteId3v2(f.get()));
    EXPECT_EQ(0, RemoveId3v2(f.get()));
    EXPECT_EQ(0, MakeRoom(f.get(), 0, 100));
    Release(f.get());
    SetReadOnly(path, false);
    EXPECT_EQ(content, ReadBytes(path));
    EXPECT_EQ(std::vector<std::string>{"ro.mp3"}, dir.Names());
}

// ---- ID3v1 read, write, remove ---------------------------------------------------------

TEST(Id3v1, FileWithoutBlockReadsAFreshOneAndWriteAppends) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    Bytes audio = MpegFrames(kMp3Header128, 2);
    WriteBytes(path, audio);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    // With no block in the file, ReadId3v1 returns 0 but leaves a fresh block in the record:
    // "TAG", then zeros, then 255 in the last byte.
    EXPECT_EQ(0, ReadId3v1(f.get()));
    Bytes fresh(128, 0);
    memcpy(fresh.data(), "TAG", 3);
    fresh[127] = 255;
    EXPECT_EQ(fresh, Bytes(f->id3v1, f->id3v1 + 128));
    SetId3v1Text(f.get(), kFieldTitle, "Song");
    ASSERT_EQ(1, WriteId3v1(f.get()));
    // Writing to a file without a block appends 128 bytes and grows fileSize by the same amount.
    EXPECT_EQ(audio.size() + 128, f->fileSize);
    Bytes now = ReadBytes(path);
    EXPECT_EQ(audio, Slice(now, 0, audio.size()));
    EXPECT_EQ(Bytes(f->id3v1, f->id3v1 + 128), Slice(now, audio.size()));
}

TEST(Id3v1, WriteOverAnExistingBlockKeepsTheSize) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    Bytes audio = MpegFrames(kMp3Header128, 2);
    // The block carries track 3 and genre byte 17, which the reads below check before the title is
    // replaced.
    WriteBytes(path, Cat({audio, Id3v1Block("Old", "Artist", "Album", "1999", "c", 3, 17)}));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    ASSERT_EQ(1, ReadId3v1(f.get()));
    EXPECT_EQ(3, Id3v1Track(f.get()));
    EXPECT_EQ(17, f->id3v1[kV1Genre]);
    SetId3v1Text(f.get(), kFieldTitle, "New");
    ASSERT_EQ(1, WriteId3v1(f.get()));
    EXPECT_EQ(audio.size() + 128, f->fileSize);
    Bytes now = ReadBytes(path);
    ASSERT_EQ(audio.size() + 128, now.size());
    EXPECT_EQ(audio, Slice(now, 0, audio.size()));
    EXPECT_EQ(Id3v1Block("New", "Artist", "Album", "1999", "c", 3, 17), Slice(now, audio.size()));
}

// Whether to overwrite or append is decided from the file when writing, not from the earlier read.
// After the removal the first write appends (500 + 128 = 628 bytes); the second finds that block
// and overwrites it, so the size stays 628.
TEST(Id3v1, OverwriteOrAppendIsDecidedFromTheFileAtWriteTime) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    WriteBytes(path, Cat({Repeat(7, 500), Id3v1Block("X")}));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    ASSERT_EQ(1, ReadId3v1(f.get()));
    ASSERT_EQ(1, RemoveId3v1(f.get()));  // the block is gone now
    EXPECT_EQ(500u, f->fileSize);
    ASSERT_EQ(1, WriteId3v1(f.get()));  // so this appends
    EXPECT_EQ(628u, ReadBytes(path).size());
    ASSERT_EQ(1, WriteId3v1(f.get()));  // and this overwrites
    EXPECT_EQ(628u, ReadBytes(path).size());
    EXPECT_EQ(628u, f->fileSize);
}

TEST(Id3v1, RemoveWithoutBlockLeavesTheFileAndSucceeds) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    Bytes content = Repeat(9, 1000);
    WriteBytes(path, content);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(1, RemoveId3v1(f.get()));
    EXPECT_EQ(content, ReadBytes(path));
}

TEST(Id3v1, RemoveCutsTheBlock) {
    TempDir dir;
    std::string path = dir.Path("a.mp3");
    Bytes audio = Repeat(9, 1000);
    WriteBytes(path, Cat({audio, Id3v1Block("T")}));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(1, RemoveId3v1(f.get()));
    EXPECT_EQ(1000u, f->fileSize);
    EXPECT_EQ(audio, ReadBytes(path));
}

// Files shorter than a block: no block, and a written one is appended.
class Id3v1ShortFile : public ::testing::TestWithParam<int> {};

TEST_P(Id3v1ShortFile, HasNoBlockAndGetsOneAppended) {
    TempDir dir;
    std::string path = dir.Path("short.mp3");
    // The content starts with "TAG" and is padded with 'x' or cut to the test size. Even with that
    // header, a file shorter than 128 bytes is never treated as having a block.
    Bytes content = Str("TAG");
    content.resize((size_t)GetParam(), 'x');
    WriteBytes(path, content);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(0, ReadId3v1(f.get()));
    EXPECT_EQ(1, RemoveId3v1(f.get()));
    EXPECT_EQ(content, ReadBytes(path));
    SetId3v1Text(f.get(), kFieldArtist, "Band");
    ASSERT_EQ(1, WriteId3v1(f.get()));
    Bytes now = ReadBytes(path);
    ASSERT_EQ(content.size() + 128, now.size());
    EXPECT_EQ(content, Slice(now, 0, content.size()));
    // The appended block holds an empty title and "Band" as its artist.
    EXPECT_EQ(Id3v1Block("", "Band"), Slice(now, content.size()));
    EXPECT_EQ(content.size() + 128, f->fileSize);
}

// Every size here is below the 128 bytes a block needs; 0 and 1 also cut the "TAG" header.
INSTANTIATE_TEST_SUITE_P(Sizes, Id3v1ShortFile, ::testing::Values(0, 1, 3, 100, 127));

TEST(Id3v1, ExactlyOneBlockIsAFileWithABlock) {
    TempDir dir;
    std::string path = dir.Path("only.mp3");
    // A file of exactly 128 bytes counts as a block, and removing it leaves an empty file.
    WriteBytes(path, Id3v1Block("Only"));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(1, ReadId3v1(f.get()));
    EXPECT_EQ(1, RemoveId3v1(f.get()));
    EXPECT_EQ(0u, ReadBytes(path).size());
}

// ---- text fields ------------------------------------------------------------------------

struct FieldCase {
    Id3v1Field field;
    int offset;
    int width;
};

class Id3v1Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Id3v1Fields, StoreCutZeroFillAndReadBack) {
    FieldCase c = GetParam();
    Audio f;
    EXPECT_EQ(c.width, Id3v1FieldWidth(c.field));
    // Filling the block with 'q' makes any write past the end of the field visible in the byte
    // after it.
    memset(f->id3v1, 'q', 128);
    std::string full(c.width, 'W');
    // Text longer than the field is cut at the field's width, with no terminator stored inside the
    // field.
    SetId3v1Text(f.get(), c.field, (full + "overflow").c_str());
    EXPECT_EQ(Str(full), Bytes(f->id3v1 + c.offset, f->id3v1 + c.offset + c.width));
    EXPECT_EQ('q', f->id3v1[c.offset + c.width]);  // the next field is untouched
    char out[64];
    // Id3v1Text returns the number of bytes copied out; a full field gives its whole width and is
    // still terminated in the output buffer.
    EXPECT_EQ(c.width, Id3v1Text(f.get(), c.field, out, sizeof out));  // no terminator needed
    EXPECT_EQ(full, out);
    SetId3v1Text(f.get(), c.field, "ab ");
    EXPECT_EQ(3, Id3v1Text(f.get(), c.field, out, sizeof out));
    EXPECT_STREQ("ab ", out);  // trailing spaces stay
    for (int i = 3; i < c.width; ++i) EXPECT_EQ(0, f->id3v1[c.offset + i]);
    SetId3v1Text(f.get(), c.field, "");
    EXPECT_EQ(0, Id3v1Text(f.get(), c.field, out, sizeof out));
    SetId3v1Text(f.get(), c.field, "abc");
    // The cap counts the terminator, so a cap of 3 keeps only "ab".
    EXPECT_EQ(2, Id3v1Text(f.get(), c.field, out, 3));  // cap 3 keeps 2 and a terminator
    EXPECT_STREQ("ab", out);
}

// Four fields are packed from offset 3 with no gaps: title 3 to 32, artist 33 to 62, album 63 to
// 92, year 93 to 96. The comment is only 28 bytes wide, from 97 to 124.
INSTANTIATE_TEST_SUITE_P(Fields, Id3v1Fields,
                         ::testing::Values(FieldCase{kFieldTitle, 3, 30},
                                           FieldCase{kFieldArtist, 33, 30},
                                           FieldCase{kFieldAlbum, 63, 30},
                                           FieldCase{kFieldYear, 93, 4},
                                           FieldCase{kFieldComment, 97, 28}));

// A 30-byte comment also fills the two bytes after the 28-byte field with 'c'. The marker byte is
// then non-zero, so Id3v1Track reports -1, and the comment still reads as 28 bytes.
TEST(Id3v1, ThirtyByteCommentOfAnOlderWriterShowsNoTrackAnd28Bytes) {
    Audio f;
    Bytes block = Id3v1Block("", "", "", "", std::string(30, 'c'));
    memcpy(f->id3v1, block.data(), 128);
    EXPECT_EQ(-1, Id3v1Track(f.get()));
    char out[64];
    EXPECT_EQ(28, Id3v1Text(f.get(), kFieldComment, out, sizeof out));
}

// ---- track numbers ----------------------------------------------------------------------

struct TrackCase {
    const char* text;
    uint8_t marker, track;
    int reads;
};

class Id3v1Tracks : public ::testing::TestWithParam<TrackCase> {};

TEST_P(Id3v1Tracks, FollowTheTextRule) {
    TrackCase c = GetParam();
    Audio f;
    SetId3v1Track(f.get(), c.text);
    EXPECT_EQ(c.marker, f->id3v1[kV1TrackMarker]) << c.text;
    EXPECT_EQ(c.track, f->id3v1[kV1Track]) << c.text;
    EXPECT_EQ(c.reads, Id3v1Track(f.get())) << c.text;
}

// Empty text stores spaces in both bytes and reads as -1. Any other text sets the marker to 0 and
// stores the leading number modulo 256, after blanks and a sign. For example "300" gives 300 - 256
// = 44, "-1" gives 255 and "256" gives 0. Digits stop at the first non-digit, so "3/12" gives 3,
// and text with no digits gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, Id3v1Tracks,
    ::testing::Values(TrackCase{"", 0x20, 0x20, -1}, TrackCase{"7", 0, 7, 7},
                      TrackCase{"300", 0, 44, 44}, TrackCase{"3/12", 0, 3, 3},
                      TrackCase{"0", 0, 0, 0}, TrackCase{"  12", 0, 12, 12},
                      TrackCase{"\t+5", 0, 5, 5}, TrackCase{"-1", 0, 255, 255},
                      TrackCase{"abc", 0, 0, 0}, TrackCase{"12abc", 0, 12, 12},
                      TrackCase{"99999999999999999999", 0, 255, 255},  // 10^20 - 1 = 255 mod 256
                      TrackCase{"256", 0, 0, 0}, TrackCase{"255", 0, 255, 255}));

// A zero marker makes track 0 a real track number, unlike the -1 of no track.
TEST(Id3v1, ZeroMarkerAndZeroTrackReadAsTrackZero) {
    Audio f;
    f->id3v1[kV1TrackMarker] = 0;
    f->id3v1[kV1Track] = 0;
    EXPECT_EQ(0, Id3v1Track(f.get()));
}

}  // namespace
