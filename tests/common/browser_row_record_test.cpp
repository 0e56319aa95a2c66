// The file list's row record: every column shows from it what it shows from the file's whole
// read, on crafted tags and on the real-world files, while it holds none of the tag's pictures
// or other frames; rereading a record and sharing a subfolder's text between rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "batch/field_codes.h"
#include "browser/row_record.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap bytes in use (its header does not come with every
// compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace vt;

namespace {

const int kScanMissLimit = 256;
const size_t kCoverBytes = 300 * 1024;
const size_t kRowBoundBeyondTexts = 2048;  // heap bytes a row may hold besides its tag texts

// Heap bytes in use by the whole process, where the platform can tell (AddressSanitizer);
// -1 elsewhere.
long long LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return (long long)__sanitizer_get_current_allocated_bytes();
#else
    return -1;
#endif
}

// The codes of the field-code table, each once.
std::string EveryCode() {
    std::string codes;
    for (int c = 1; c < 128; ++c)
        if (FindFieldCode((char)c)) codes += (char)c;
    return codes;
}

// A JPEG of the given pixel size, size bytes long: start of image, a baseline frame header,
// then filler.
Bytes Jpeg(uint16_t width, uint16_t height, size_t size) {
    auto be16 = [](uint16_t n) { return Bytes{(uint8_t)(n >> 8), (uint8_t)n}; };
    Bytes out = Cat({Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08}, be16(height), be16(width),
                     Bytes{0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}});
    Bytes filler = Noise(size - out.size(), 7);
    out.insert(out.end(), filler.begin(), filler.end());
    return out;
}

Bytes Apic(uint8_t type, const Bytes& picture) {
    return Cat({Bytes{0}, Str("image/jpeg"), Bytes{0, type, 0}, picture});
}

Bytes Comment(const std::string& description, const std::string& text) {
    return Cat({Bytes{0}, Str("eng"), Str(description), Bytes{0}, Str(text)});
}

Bytes Url(const std::string& description, const std::string& address) {
    return Cat({Bytes{0}, Str(description), Bytes{0}, Str(address)});
}

Bytes SongFile(const Bytes& tag, const Bytes& v1 = Bytes()) {
    return Cat({tag, MpegFrames(kMp3Header128, 12), v1});
}

// A tag as a tagger of a large collection leaves it: the usual texts and a 300 KB front cover.
Bytes CoveredFile() {
    return SongFile(
        Tag(3, 0,
            Cat({Frame23("TIT2", TextBody("A song of ordinary length")),
                 Frame23("TPE1", TextBody("Some Artist")), Frame23("TALB", TextBody("Some Album")),
                 Frame23("TYER", TextBody("2003")), Frame23("TRCK", TextBody("3/12")),
                 Frame23("TCON", TextBody("(17)Rock")),
                 Frame23("COMM", Comment("", "A comment of ordinary length")),
                 Frame23("APIC", Apic(3, Jpeg(600, 600, kCoverBytes)))}),
            (int64_t)kCoverBytes + 4096),
        Id3v1Block("A song", "Some Artist", "Some Album", "2003", "", 3, 17));
}

struct Sample {
    const char* name;
    Bytes bytes;
};

// Tags that put each rule of the record to work: repeated frames, comments and addresses with
// descriptions before the plain one, a recording time with and without a year, pictures (one
// unreadable), frames of other programs, ID3v1 alone, a 2.4 and a UTF-16 tag.
std::vector<Sample> Samples() {
    Bytes many;
    for (int i = 0; i < 40; ++i)
        many = Cat({many, Frame23("TXXX", Cat({Bytes{0}, Str("key" + std::to_string(i)), Bytes{0},
                                               Str("value")}))});
    return {
        {"cover and texts", CoveredFile()},
        {"repeated frames: the first counts",
         SongFile(Tag(3, 0,
                      Cat({Frame23("TIT2", TextBody("First")), Frame23("TIT2", TextBody("Second")),
                           Frame23("TPE1", TextBody("")), Frame23("TPE1", TextBody("Later"))})))},
        {"described comment and address before the plain ones",
         SongFile(Tag(
             3, 0,
             Cat({Frame23("COMM", Comment("iTunNORM", " 0000")),
                  Frame23("WXXX", Url("shop", "http://shop")),
                  Frame23("COMM", Comment("", "Plain")), Frame23("WXXX", Url("", "http://plain")),
                  Frame23("COMM", Comment("", "Another"))})))},
        {"only described comments", SongFile(Tag(3, 0, Frame23("COMM", Comment("iTunSMPB", "x"))),
                                             Id3v1Block("t", "a", "b", "1990", "v1 comment"))},
        {"recording time and no year (2.3)",
         SongFile(Tag(
             3, 0,
             Cat({Frame23("TDRC", TextBody("2001-05-01")), Frame23("TDRC", TextBody("1999"))})))},
        {"recording time without four digits (2.4)",
         SongFile(Tag(4, 0, Frame24("TDRC", TextBody("19"))))},
        {"year and recording time",
         SongFile(Tag(
             3, 0, Cat({Frame23("TDRC", TextBody("2001")), Frame23("TYER", TextBody("1988"))})))},
        {"pictures: a back cover first, an unreadable front cover",
         SongFile(Tag(
             3, 0,
             Cat({Frame23("APIC", Apic(4, Jpeg(20, 10, 4000))), Frame23("APIC", Bytes{0, 'i', 'm'}),
                  Frame23("TIT2", TextBody("Pictures"))})))},
        {"unreadable picture only", SongFile(Tag(3, 0, Frame23("APIC", Bytes(5000, 0x41))))},
        {"frames of other programs",
         SongFile(Tag(3, 0,
                      Cat({many, Frame23("PRIV", Noise(20000, 3)),
                           Frame23("TCON", TextBody("(13)")), Frame23("GEOB", Noise(9000, 4))})))},
        {"ID3v1 only",
         SongFile(Bytes(), Id3v1Block("Title", "Artist", "Album", "1977", "c", 9, 2))},
        {"UTF-16 tag", SongFile(UnicodeTag(false))},
        {"2.4 UTF-8 tag", SongFile(UnicodeTag(true))},
        {"no tag, no frames", Noise(3000, 9)},
        {"empty file", Bytes()},
    };
}

// The file read whole, as the list did before its rows kept only what they show.
struct FullRead {
    vt::Audio audio;
    explicit FullRead(const std::string& path) {
        if (Open(audio.get(), path.c_str(), 0)) {
            ReadId3v1(audio.get());
            ReadId3v2(audio.get());
            ScanFrames(audio.get(), 1, kScanMissLimit);
            Close(audio.get());
        }
    }
};

// Every code's text from the record equals its text from the whole read.
void ExpectSameColumns(const std::string& path, const char* subfolder, const std::string& what) {
    FullRead full(path);
    RowFolder* folder = NewRowFolder(subfolder);
    RowRecord* record = NewRowRecord(folder);
    ReleaseRowFolder(folder);
    ASSERT_TRUE(record);
    EXPECT_EQ(!full.audio->openFailed, ReadRowRecord(record, path.c_str(), kScanMissLimit, nullptr))
        << what;
    EXPECT_EQ(full.audio->openFailed ? 0u : full.audio->fileSize, record->size) << what;
    for (char code : EveryCode()) {
        char expected[kPathSize], got[kPathSize];
        ColumnText(subfolder, full.audio.get(), code, expected, sizeof expected);
        RowColumnText(record, code, got, sizeof got);
        EXPECT_STREQ(expected, got) << what << ", code " << code;
    }
    for (uint32_t i = 0; i < record->frameCount; ++i)
        EXPECT_NE(FrameId("APIC"), record->frames[i].identifier) << what;
    EXPECT_LE(RowRecordHeapBytes(record) - RowRecordTextBytes(record), kRowBoundBeyondTexts)
        << what;
    FreeRowRecord(record);
}

class RowRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
};

TEST_F(RowRecordTest, EveryColumnAsFromTheWholeRead) {
    TempDir dir;
    for (const Sample& sample : Samples()) {
        std::string path = dir.Path("song.mp3");
        WriteBytes(path, sample.bytes);
        ExpectSameColumns(path, "", sample.name);
        ExpectSameColumns(path, "Disc 1", sample.name);
    }
    ExpectSameColumns(dir.Path("missing.mp3"), "Gone", "a file that is not there");
}

TEST_F(RowRecordTest, EveryColumnAsFromTheWholeReadOfRealWorldFiles) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataDir())) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        ExpectSameColumns(entry.path().string(), "", entry.path().filename().string());
        files++;
    }
    EXPECT_GE(files, 40);
}

// The record keeps the known frames' texts and lets the cover go: the engine read all of it,
// yet the heap holds no more than the record counts, well under the cover's size.
TEST_F(RowRecordTest, HoldsTextsNotTheCover) {
    TempDir dir;
    std::string path = dir.Path("covered.mp3");
    WriteBytes(path, CoveredFile());
    // A first read, so that whatever the engine sets up once is there before the count.
    RowRecord* record = NewRowRecord(nullptr);
    ASSERT_TRUE(record);
    ReadRowRecord(record, path.c_str(), kScanMissLimit, nullptr);
    FreeRowRecord(record);
    record = NewRowRecord(nullptr);
    ASSERT_TRUE(record);
    long long before = LiveHeapBytes();
    size_t recordBytes = RowRecordHeapBytes(record);
    ASSERT_EQ(1, ReadRowRecord(record, path.c_str(), kScanMissLimit, nullptr));
    long long grown = LiveHeapBytes() - before;
    size_t held = RowRecordHeapBytes(record) - recordBytes;

    const uint32_t kept[] = {FrameId("TIT2"), FrameId("TPE1"), FrameId("TALB"), FrameId("TYER"),
                             FrameId("TRCK"), FrameId("TCON"), FrameId("COMM")};
    ASSERT_EQ(sizeof kept / sizeof kept[0], record->frameCount);
    for (uint32_t i = 0; i < record->frameCount; ++i)
        EXPECT_EQ(kept[i], record->frames[i].identifier);
    EXPECT_EQ(1, record->cover.present);
    EXPECT_EQ(600u, record->cover.width);
    EXPECT_EQ(kCoverBytes, record->cover.bytes);
    EXPECT_LE(RowRecordHeapBytes(record) - RowRecordTextBytes(record), kRowBoundBeyondTexts);
    if (before >= 0) {
        EXPECT_EQ((long long)held, grown) << "the heap grew by other than the record's frames";
    }
    FreeRowRecord(record);
}

// A reread replaces what the record shows and keeps its place and its folder; a file gone
// since shows as one that cannot be opened.
TEST_F(RowRecordTest, RereadKeepsPlaceAndFolder) {
    TempDir dir;
    std::string path = dir.Path("song.mp3");
    WriteBytes(path, CoveredFile());
    RowFolder* folder = NewRowFolder("Disc 2");
    RowRecord* record = NewRowRecord(folder);
    ReleaseRowFolder(folder);
    ASSERT_TRUE(record);
    record->sortIndex = 41;
    AudioFile work{};
    Reset(&work);
    ReadRowRecord(record, path.c_str(), kScanMissLimit, &work);

    WriteBytes(path, SongFile(Tag(3, 0, Frame23("TIT2", TextBody("Retitled")))));
    EXPECT_EQ(1, ReadRowRecord(record, path.c_str(), kScanMissLimit, &work));
    char text[kPathSize];
    RowColumnText(record, 't', text, sizeof text);
    EXPECT_STREQ("Retitled", text);
    RowColumnText(record, 'P', text, sizeof text);
    EXPECT_STREQ("", text);
    RowColumnText(record, 'f', text, sizeof text);
    EXPECT_STREQ("Disc 2", text);
    EXPECT_EQ(41, record->sortIndex);

    std::filesystem::remove(path);
    EXPECT_EQ(0, ReadRowRecord(record, path.c_str(), kScanMissLimit, &work));
    EXPECT_EQ(1, record->openFailed);
    EXPECT_EQ(0u, record->size);
    EXPECT_EQ(0u, record->frameCount);
    RowColumnText(record, 'f', text, sizeof text);
    EXPECT_STREQ("Disc 2", text);
    FreeRowRecord(record);
}

// Rows of one subfolder share its text; a row moved to another folder takes that one's, and
// the text lives as long as a row holds it.
TEST_F(RowRecordTest, RowsShareTheirFolder) {
    RowFolder* disc = NewRowFolder("Disc 1");
    EXPECT_EQ(nullptr, NewRowFolder(""));
    RowRecord* a = NewRowRecord(disc);
    RowRecord* b = NewRowRecord(disc);
    ReleaseRowFolder(disc);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->folder, b->folder);
    RowFolder* other = NewRowFolder("Disc 1\\Bonus");
    SetRowRecordFolder(a, other);
    ReleaseRowFolder(other);
    FreeRowRecord(b);  // the last row of Disc 1
    char text[kPathSize];
    RowColumnText(a, 'f', text, sizeof text);
    EXPECT_STREQ("Disc 1\\Bonus", text);
    SetRowRecordFolder(a, nullptr);
    RowColumnText(a, 'f', text, sizeof text);
    EXPECT_STREQ("", text);
    FreeRowRecord(a);
}

}  // namespace
