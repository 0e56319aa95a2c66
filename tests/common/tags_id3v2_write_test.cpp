// The setters, WriteId3v2 (in place or through a new file), RemoveId3v2 and
// MakeRoom; write-back of other versions; truncated tags; no stray files.
#include <gtest/gtest.h>

#include <cstring>

#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/id3v2_convert.h"
#include "tags/tag_internal.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace vt;

namespace {

// Each Fixture owns its own temporary directory holding one file, w.mp3, with the given content.
// It opens the record with flag 1, as the writing tests do; the separate re-reads elsewhere open
// with 0. Pass read = 0 to skip ReadId3v2 when a test needs the record before any tag is read,
// such as the MakeRoom and overlong-tag read tests.
struct Fixture {
    TempDir dir;
    std::string path;
    Audio f;
    // The path is set in the initialiser list from dir, which is declared first, so dir already
    // exists when Path is called.
    explicit Fixture(const Bytes& content, int read = 1) : path(dir.Path("w.mp3")) {
        WriteBytes(path, content);
        EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
        if (read) ReadId3v2(f.get());
    }
    // Reads the whole file again on every call, so a test sees what the last write left on disk.
    Bytes disk() { return ReadBytes(path); }
    // A write that goes through a new file must leave no temporary or backup file behind; the
    // directory has to hold exactly the one name.
    void ExpectOnlyTheFile() { EXPECT_EQ(std::vector<std::string>{"w.mp3"}, dir.Names()); }
};

// A frame with null data yields an empty byte string, so frames without a body compare equal to
// {}.
Bytes Body(const Id3v2Frame& f) { return f.data ? Bytes(f.data, f.data + f.size) : Bytes(); }

// Re-reads a file and gives its frames as (id, flags, body) in a byte string for comparing.
Bytes FramesOnDisk(const std::string& path, int* version = nullptr) {
    // A second, separate record opened with flag 0 shows what a fresh reader gets from the file,
    // not what the record under test still holds in memory.
    Audio r;
    EXPECT_EQ(1, Open(r.get(), path.c_str(), 0));
    EXPECT_EQ(1, ReadId3v2(r.get()));
    // version[0] is the major version read from the header, for example 3 after a 2.4 tag was
    // converted and written.
    if (version) *version = r->id3v2.version[0];
    Bytes all;
    // Each frame is re-encoded with Frame23 using its four identifier bytes, body and flags, so
    // every expected value in these tests is built in that same 2.3 layout, even for tags read as
    // 2.2 or 2.4.
    for (uint32_t i = 0; i < r->frameCount; ++i) {
        const Id3v2Frame& fr = r->frames[i];
        Bytes one =
            Frame23(std::string((const char*)&fr.identifier, 4).c_str(), Body(fr), fr.flags);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// ---- setters ----------------------------------------------------------------------------

TEST(Setters, Bodies) {
    Audio f;
    // Three empty frames are appended, and their indices are kept for the three setters.
    int t = AddFrame(f.get()), c = AddFrame(f.get()), u = AddFrame(f.get());
    SetTextFrame(f.get(), t, FrameId("TALB"), "Album");
    SetCommentFrame(f.get(), c, "abc");
    SetUrlFrame(f.get(), u, "http://a");
    EXPECT_EQ(FrameId("TALB"), f->frames[t].identifier);
    EXPECT_EQ(TextBody("Album"), Body(f->frames[t]));
    EXPECT_EQ(FrameId("COMM"), f->frames[c].identifier);
    // The COMM body is encoding 0, the language "eng", an empty description ended by 0, and then
    // the text.
    EXPECT_EQ((Bytes{0, 'e', 'n', 'g', 0, 'a', 'b', 'c'}), Body(f->frames[c]));
    EXPECT_EQ(FrameId("WXXX"), f->frames[u].identifier);
    // The WXXX body is encoding 0, an empty description ended by 0, and then the address bytes
    // with no terminator.
    EXPECT_EQ(Cat({Bytes{0, 0}, Str("http://a")}), Body(f->frames[u]));
    // Setting an empty text also replaces the identifier: the body shrinks to the encoding byte
    // alone.
    SetTextFrame(f.get(), t, FrameId("TIT2"), "");
    EXPECT_EQ(Bytes{0}, Body(f->frames[t]));
    EXPECT_EQ(FrameId("TIT2"), f->frames[t].identifier);
}

TEST(Setters, AddressTheCodePageCannotHoldIsPercentEscapedNotLost) {
    // A WXXX address is code-page bytes; one with characters the code page lacks goes in as the
    // escaped bytes of its UTF-8 form, which reads back as the same address everywhere.
    SetTagCodePage(1252);
    Audio f;
    int u = AddFrame(f.get());
    SetUrlFrame(f.get(), u, "http://кино.example/Björk?q=a b");
    EXPECT_EQ(Cat({Bytes{0, 0},
                   Str("http://%D0%BA%D0%B8%D0%BD%D0%BE.example/Bj%C3%B6rk?q=a b")}),
              Body(f->frames[u]));
    char text[kPathSize];
    // The escaped form is plain ASCII, so reading the frame text back gives exactly the stored
    // bytes.
    ASSERT_GT(FrameTextRoundTrips(f.get(), u, text, sizeof text), 0);
    EXPECT_STREQ("http://%D0%BA%D0%B8%D0%BD%D0%BE.example/Bj%C3%B6rk?q=a b", text);
    SetUrlFrame(f.get(), u, "http://Björk.example/");  // all in 1252: its bytes, as before
    // "ö" is in code page 1252, so it is stored as the single byte 0xF6 with no escaping.
    EXPECT_EQ(Cat({Bytes{0, 0}, Str("http://Bj\xF6rk.example/")}), Body(f->frames[u]));
    SetTagCodePage(kSystemCodePage);
}

TEST(Setters, IndexPastTheListChangesNothing) {
    Audio f;
    int t = AddFrame(f.get());
    SetTextFrame(f.get(), t, FrameId("TALB"), "x");
    // frameCount is one past the last valid index; this call, and the calls with 5 and -1, must
    // neither add a frame nor touch frame 0.
    SetTextFrame(f.get(), (int)f->frameCount, FrameId("TIT2"), "y");
    SetCommentFrame(f.get(), 5, "y");
    SetUrlFrame(f.get(), -1, "y");
    EXPECT_EQ(1u, f->frameCount);
    EXPECT_EQ(TextBody("x"), Body(f->frames[0]));
}

// The allocation fault is armed only around the second setter call and disarmed right after, so
// the failed allocation must leave the earlier body "old" in place.
TEST(Setters, MemoryRunningOutKeepsTheOldBody) {
    Audio f;
    int t = AddFrame(f.get());
    SetTextFrame(f.get(), t, FrameId("TALB"), "old");
    TagAllocFaultArm(1);
    SetTextFrame(f.get(), t, FrameId("TALB"), "new");
    TagAllocFaultArm(0);
    EXPECT_EQ(TextBody("old"), Body(f->frames[0]));
}

// ---- WriteId3v2: basic cases ------------------------------------------------------------

TEST(WriteId3v2, FirstTagOnA1000ByteFile) {
    Bytes audio = Noise(1000, 11);
    Fixture x(audio);
    // The file has no tag yet; FindFrame with 1 still returns an index that SetTextFrame can fill.
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), FrameId("TIT2"), 1), FrameId("TIT2"), "Hi");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    // Worked sizes: the 10-byte header, the 10-byte TIT2 frame header, the 3-byte body and 1145
    // padding bytes make 1168 bytes. That is tagSize 1158 plus the header, and the syncsafe size
    // bytes 9, 6 give 9*128 + 6 = 1158. Adding the 1000 audio bytes gives 2168.
    Bytes expect = Cat({Str("ID3"), Bytes{3, 0, 0, 0, 0, 9, 6}, Str("TIT2"),
                        Bytes{0, 0, 0, 3, 0, 0}, Bytes{0, 'H', 'i'}, Repeat(0, 1145), audio});
    EXPECT_EQ(2168u, expect.size());
    EXPECT_EQ(expect, x.disk());
    EXPECT_EQ(2168u, x.f->fileSize);
    EXPECT_EQ(1158u, x.f->id3v2.tagSize);
    EXPECT_NE(nullptr, x.f->handle);  // the record goes on with the new file
    x.ExpectOnlyTheFile();
}

TEST(WriteId3v2, FittingTagIsWrittenInPlace) {
    // Frame23 adds a 10-byte frame header to the body of one zero byte and 490 noise bytes.
    Bytes frames = Frame23("TXXX", Cat({Bytes{0}, Noise(490, 2)}));  // 500 bytes
    Bytes audio = MpegFrames(kMp3Header128, 3);
    Fixture x(Cat({Tag(3, 0, Frame23("TIT2", TextBody("old")), 2000), audio}));
    ASSERT_EQ(1u, x.f->frameCount);
    DeleteFrame(x.f.get(), 0);
    int i = AddFrame(x.f.get());
    x.f->frames[i].identifier = FrameId("TXXX");
    x.f->frames[i].size = 490 + 1;
    x.f->frames[i].data = (uint8_t*)TagAlloc(491);
    // The copy skips the 10-byte frame header of frames, so the record holds exactly the 491-byte
    // body.
    memcpy(x.f->frames[i].data, frames.data() + 10, 491);
    FileFaultArm(0);
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    // FileFaultArm(0) is called just before the write, so the file-call count covers the write
    // alone; a small count shows that no new file was made.
    EXPECT_EQ(0, FileFaultCalls() > 8);  // in place: no new file
    Bytes now = x.disk();
    ASSERT_EQ(2010 + audio.size(), now.size());
    // The new frame fits within the old 2000 bytes, so the tag keeps its size and the audio stays
    // at offset 2010.
    EXPECT_EQ(Cat({Tag(3, 0, frames, 2000), audio}), now);
    EXPECT_EQ(2000u, x.f->id3v2.tagSize);
}

TEST(WriteId3v2, GrownTagGetsFramesPlus256) {
    Bytes audio = MpegFrames(kMp3Header128, 3);
    Fixture x(Cat({Tag(3, 0, Frame23("TIT2", TextBody("old")), 2000), audio}));
    // frames totalling 2100: one frame with a 2090-byte body
    SetTextFrame(x.f.get(), 0, FrameId("TIT2"), std::string(2089, 'x').c_str());
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(2356u, x.f->id3v2.tagSize);
    Bytes now = x.disk();
    ASSERT_EQ(2010 + 356 + audio.size(), now.size());
    EXPECT_EQ(audio, Slice(now, 2366));
    EXPECT_EQ(Tag(3, 0, Frame23("TIT2", TextBody(std::string(2089, 'x'))), 2356),
              Slice(now, 0, 2366));
    x.ExpectOnlyTheFile();
}

TEST(WriteId3v2, EmptyAndNamelessFramesAreNotWritten) {
    Bytes audio = Noise(300, 1);
    Fixture x(
        Cat({Tag(3, 0, Cat({Frame23("TIT2", {}), Frame23("TALB", TextBody("A"))}), 100), audio}));
    ASSERT_EQ(2u, x.f->frameCount);
    // The record keeps the two frames read, including the empty TIT2, plus this one with a body
    // but no identifier.
    int i = AddFrame(x.f.get());  // identifier 0
    x.f->frames[i].size = 3;
    x.f->frames[i].data = (uint8_t*)TagAlloc(3);
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    // Only TALB is written, and the tag keeps its declared size of 100 because the remaining space
    // is padding.
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TALB", TextBody("A")), 100), audio}), x.disk());
    EXPECT_EQ(3u, x.f->frameCount);  // the list stays as it was
}

TEST(WriteId3v2, OldTagIsWrittenBackAs230WithoutFlags) {
    Bytes audio = Noise(300, 1);
    // A 2.3 extended header: a 4-byte size counting the 6 bytes that follow. The 0x40 flag below
    // announces it.
    Bytes ext = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    Fixture x(Cat({Tag(3, 0x40, Cat({ext, Frame23("TIT2", TextBody("T"))}), 100), audio}));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 100), audio}), x.disk());
    // Besides the disk, the record itself now describes a plain 2.3 header with no extended part.
    EXPECT_EQ(3, x.f->id3v2.version[0]);
    EXPECT_EQ(0, x.f->id3v2.flags);
    EXPECT_EQ(0u, x.f->id3v2.extendedSize);
}

TEST(WriteId3v2, ARecordTagSizeBelowTheFilesIsPaddedToTheOldEnd) {
    Bytes audio = Noise(300, 1);
    Fixture x(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 500), audio}));
    // The record claims a smaller tag than the 500 bytes on disk; the write must still fill to the
    // real end of the old tag so no stale bytes sit in front of the audio.
    x.f->id3v2.tagSize = 100;  // as if read from another file
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 500), audio}), x.disk());
}

TEST(WriteId3v2, UnknownFramesSurviveByteForByte) {
    Bytes audio = MpegFrames(kMp3Header128, 2);
    Bytes unknown =
        Cat({Frame23("PRIV", Cat({Str("owner"), Bytes{0}, Noise(100, 7)}), 0x0000),
             Frame23("XXXX", Bytes{0xFF, 0, 0xFF, 0xE0}, 0xE0E0),
             Frame23("GEOB", Noise(1000, 8), 0x0080), Frame23("TIT2", TextBody("change me"))});
    Fixture x(Cat({Tag(3, 0, unknown, 2000), audio}));
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), FrameId("TIT2"), 1), FrameId("TIT2"), "changed");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    Bytes expect =
        Cat({Slice(unknown, 0, unknown.size() - 20), Frame23("TIT2", TextBody("changed"))});
    // unknown.size() - 20 drops the old TIT2 frame: a 10-byte header plus the encoding byte and
    // the 9 letters of "change me". Everything before it must come back in the same order with the
    // same flags.
    EXPECT_EQ(expect, Slice(x.disk(), 10, expect.size()));
    EXPECT_EQ(audio, Slice(x.disk(), 2010));
}

// ---- write-back of other versions -----------------------------------------

// A 2.4 tag converted to 2.3 keeps every frame, its flags moved to their 2.3 places.
TEST(WriteBack, Version24ConvertedBecomesA23TagWithEveryFrame) {
    Bytes audio = MpegFrames(kMp3Header128, 2);
    Bytes big = Cat({Bytes{0}, Str("image/png"), Bytes{0, 3, 0}, Noise(3000, 9)});
    // A 2.4 extended header of 6 bytes in all, its size field counting itself.
    Bytes ext = {0, 0, 0, 6, 1, 0};
    Fixture x(Cat({Tag(4, 0x40,
                       Cat({ext, Frame24("TIT2", TextBody("T")), Frame24("APIC", big, 0x4000),
                            Frame24("TDRC", TextBody("2024"))}),
                       4000),
                   audio}));
    ASSERT_EQ(3u, x.f->frameCount);
    ASSERT_EQ(1, ConvertId3v2(x.f.get(), 3));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    int version = 0;
    // Per ID3v2, the 2.4 flag 0x4000 becomes the 2.3 flag 0x8000, and TDRC becomes TYER holding
    // only the year.
    EXPECT_EQ(Cat({Frame23("TIT2", TextBody("T")), Frame23("APIC", big, 0x8000),
                   Frame23("TYER", TextBody("2024"))}),
              FramesOnDisk(x.path, &version));
    EXPECT_EQ(3, version);
    // The audio stays at 4010, that is 10 + 4000, so the converted frames fit within the old tag
    // size.
    EXPECT_EQ(audio, Slice(x.disk(), 4010));
}

Bytes Utf16Body(uint8_t encoding, const std::u16string& text) {
    Bytes out = {encoding, 0xFF, 0xFE};
    for (char16_t unit : text) {
        out.push_back((uint8_t)unit);
        out.push_back((uint8_t)(unit >> 8));
    }
    return out;
}

// Encodings 2 and 3 do not exist in 2.3: a tag converted to 2.3 has their texts in UTF-16 with
// a byte-order mark, without loss (characters of no code page included), several values joined;
// the rest of each body stays.
TEST(WriteBack, Version24TextsOfEncodings2And3BecomeUtf16) {
    Bytes jpeg = Noise(200, 4);
    struct {
        const char* id;
        Bytes v24, v23;
    } cases[] = {
        {"TIT2", Cat({Bytes{3}, Str("Bj\xC3\xB6rk \xE6\x9D\xB1")}),
         Utf16Body(1, u"Bj\u00F6rk \u6771")},
        {"TPE1", Cat({Bytes{2, 0, 'C', 0, 'a', 0, 'f', 0, 0xE9}}), Utf16Body(1, u"Caf\u00E9")},
        {"TPE2", Cat({Bytes{3}, Str("A"), Bytes{0}, Str("B")}), TextBody("A; B")},
        {"TPE3", Cat({Bytes{3}, Str("\xC3\xA9"), Bytes{0}, Str("B")}), Utf16Body(1, u"\u00E9; B")},
        {"COMM", Cat({Bytes{3}, Str("eng"), Str("d"), Bytes{0}, Str("\xC3\xA9")}),
         Cat({Bytes{1}, Str("eng"), Bytes{0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 0xE9, 0}})},
        {"APIC", Cat({Bytes{3}, Str("image/jpeg"), Bytes{0, 3}, Str("\xC3\xA9"), Bytes{0}, jpeg}),
         Cat({Bytes{1}, Str("image/jpeg"), Bytes{0, 3, 0xFF, 0xFE, 0xE9, 0, 0, 0}, jpeg})},
        {"WXXX", Cat({Bytes{3}, Bytes{0}, Str("http://x")}),
         Cat({Bytes{1, 0xFF, 0xFE, 0, 0}, Str("http://x")})},
    };
    for (const auto& c : cases) {
        // Every case gets its own Fixture and directory, so one case's file never feeds the next.
        Fixture x(Cat({Tag(4, 0, Frame24(c.id, c.v24), 600), MpegFrames(kMp3Header128, 2)}));
        ASSERT_EQ(1, ConvertId3v2(x.f.get(), 3));
        ASSERT_EQ(1, WriteId3v2(x.f.get()));
        EXPECT_EQ(Frame23(c.id, c.v23), FramesOnDisk(x.path)) << c.id;
    }
}

// What cannot be read or is no text stays byte for byte: an unknown encoding, a compressed
// body, frames of other layouts.
TEST(WriteBack, Version24FramesThatAreNoReadableTextStayAsTheyCame) {
    // Encoding byte 5 is none of the ID3v2 encodings 0 to 3, so the body cannot be read as text.
    Bytes unknown = Cat({Bytes{5}, Str("abc")});
    Bytes packed = Cat({Bytes{0x78, 0x9C}, Noise(20, 1)});
    Bytes priv = Cat({Str("owner"), Bytes{0, 3}, Str("\xC3\xA9")});
    Fixture x(Cat({Tag(4, 0,
                       Cat({Frame24("TIT2", unknown),
                            Frame24("TALB", Cat({Bytes{0, 0, 0, 30}, packed}), 0x0009),
                            Frame24("PRIV", priv)}),
                       600),
                   MpegFrames(kMp3Header128, 2)}));
    // Unlike the tests above, there is no ConvertId3v2 call before this write.
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(
        Cat({Frame23("TIT2", unknown), Frame23("TALB", Cat({Bytes{0, 0, 0, 30}, packed}), 0x0080),
             Frame23("PRIV", priv)}),
        FramesOnDisk(x.path));
}

// Converted to 2.3, TDRC gives TYER, with TDAT and TIME when it holds a day and a time; TDOR
// gives TORY. A tag that has the 2.3 frame keeps the 2.4 one as it is.
TEST(WriteBack, Version24DatesBecomeTheFramesOf23) {
    struct {
        const char* name;
        Bytes v24, v23;
        const char* year;
    } cases[] = {
        {"full date and time",
         Cat({Frame24("TDRC", Cat({Bytes{3}, Str("2004-05-06T07:08:09")})),
              Frame24("TIT2", TextBody("T"))}),
         Cat({Frame23("TYER", TextBody("2004")), Frame23("TDAT", TextBody("0605")),
              Frame23("TIME", TextBody("0708")), Frame23("TIT2", TextBody("T"))}),
         "2004"},
        {"day only", Frame24("TDRC", TextBody("1999-12-31")),
         Cat({Frame23("TYER", TextBody("1999")), Frame23("TDAT", TextBody("3112"))}), "1999"},
        {"year only, UTF-16", Frame24("TDRC", Utf16Body(1, u"1987")),
         Frame23("TYER", TextBody("1987")), "1987"},
        {"original release", Frame24("TDOR", TextBody("1971-03")),
         Frame23("TORY", TextBody("1971")), ""},
        {"no year in it", Frame24("TDRC", TextBody("soon")), Frame23("TDRC", TextBody("soon")), ""},
        {"a TYER already there",
         Cat({Frame24("TYER", TextBody("2001")), Frame24("TDRC", TextBody("2004-05-06"))}),
         Cat({Frame23("TYER", TextBody("2001")), Frame23("TDRC", TextBody("2004-05-06"))}), "2001"},
    };
    for (const auto& c : cases) {
        // Each case becomes a 2.4 tag of 600 bytes in front of two MPEG frames, converted to 2.3
        // before the write.
        Fixture x(Cat({Tag(4, 0, c.v24, 600), MpegFrames(kMp3Header128, 2)}));
        ASSERT_EQ(1, ConvertId3v2(x.f.get(), 3));
        // The year seen after conversion, before any write, is what the expected year column
        // gives, and it is empty where neither TDRC nor TYER gives one.
        EXPECT_EQ(c.year, FrameTextOf(x.f.get(), "TYER")) << c.name;
        ASSERT_EQ(1, WriteId3v2(x.f.get()));
        EXPECT_EQ(c.v23, FramesOnDisk(x.path)) << c.name;
    }
}

// A 2.3 tag with a TDRC frame (written by a tagger that mixed the versions) gives its year to
// the year field, and a TYER made for it starts from that year.
TEST(WriteBack, Version23TdrcGivesTheYear) {
    Fixture x(Cat(
        {Tag(3, 0, Frame23("TDRC", TextBody("2010-01-02")), 600), MpegFrames(kMp3Header128, 2)}));
    char text[16];
    // The return value 4 is the length of "2010", so the year comes from the TDRC text even though
    // no TYER frame exists.
    EXPECT_EQ(4, FindFrameText(x.f.get(), kFrameTYER, text, sizeof text));
    EXPECT_STREQ("2010", text);
    // With 0 as the last argument, FindFrame reports the missing TYER as -1; with 1 it supplies an
    // index, and that frame then holds the year.
    EXPECT_EQ(-1, FindFrame(x.f.get(), kFrameTYER, 0));
    int index = FindFrame(x.f.get(), kFrameTYER, 1);
    EXPECT_EQ("2010", FrameTextOf(x.f.get(), "TYER"));
    EXPECT_EQ(TextBody("2010"), Body(x.f->frames[index]));
}

TEST(WriteBack, Version24FooterIsCoveredByTheNewTag) {
    Bytes audio = MpegFrames(kMp3Header128, 2);
    // The 0x10 flag announces a footer; the footer is the first 10 bytes of the tag with "3DI" in
    // place of "ID3".
    Bytes tag = Tag(4, 0x10, Frame24("TIT2", TextBody("T")), 100);
    Bytes footer = tag;
    footer.resize(10);
    memcpy(footer.data(), "3DI", 3);
    Fixture x(Cat({tag, footer, audio}));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    // The tag of 100 and the 10-byte footer are covered by one new tag of 110 bytes with no footer
    // flag, so the audio stays where it was.
    EXPECT_EQ(Cat({Tag(4, 0, Frame24("TIT2", TextBody("T")), 110), audio}), x.disk());
}

TEST(WriteBack, Version22KeepsMappedFramesAndDropsTheRest) {
    Bytes audio = MpegFrames(kMp3Header128, 2);
    Bytes jpeg = Noise(50, 3);
    Fixture x(Cat({Tag(2, 0,
                       Cat({Frame22("TT2", TextBody("Title")), Frame22("CRM", Str("x")),
                            Frame22("PIC", Cat({Bytes{0}, Str("JPG"), Bytes{3, 0}, jpeg})),
                            Frame22("TDA", TextBody("0101"))}),
                       500),
                   audio}));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    // The 2.2 frames come back under 2.3 identifiers; PIC's "JPG" becomes a MIME type, and CRM is
    // not written.
    EXPECT_EQ(Cat({Frame23("TIT2", TextBody("Title")),
                   Frame23("APIC", Cat({Bytes{0}, Str("image/jpeg"), Bytes{0, 3, 0}, jpeg})),
                   Frame23("TDAT", TextBody("0101"))}),
              FramesOnDisk(x.path));
    // 510 is 10 + 500: the write keeps the old tag size.
    EXPECT_EQ(audio, Slice(x.disk(), 510));
}

TEST(WriteBack, UnsynchronisedTagIsWrittenWithTheTrueBodies) {
    Bytes audio = MpegFrames(kMp3Header128, 2);
    Bytes body = {1, 0xFF, 0xFE, 'a', 0, 0xFF, 0xE7};
    // Flag 0x80 marks the tag as unsynchronised; the bytes on disk hold the escaped frame, while
    // the expected output holds the plain body with the flag cleared.
    Fixture x(Cat({Tag(3, 0x80, Unsynchronise(Frame23("TIT2", body)), 100), audio}));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TIT2", body), 100), audio}), x.disk());
}

// ---- truncated tags: a clear 0, nothing written -----------------------------------------

TEST(TruncatedTag, WriteAndRemoveRefuse) {
    // The three contents are a header declaring 5000 bytes in front of far fewer, a 5-byte stub,
    // and the bare "ID3". In each case both calls must return 0, and the file and directory must
    // be unchanged.
    for (const Bytes& content :
         {Cat({TagHeader(3, 0, 5000), Frame23("TIT2", TextBody("x")), Noise(100, 1)}),
          Str("ID3\x03\x00"), Str("ID3")}) {
        Fixture x(content);
        SetTextFrame(x.f.get(), FindFrame(x.f.get(), FrameId("TIT2"), 1), FrameId("TIT2"), "y");
        EXPECT_EQ(0, WriteId3v2(x.f.get()));
        EXPECT_EQ(0, RemoveId3v2(x.f.get()));
        EXPECT_EQ(content, x.disk());
        x.ExpectOnlyTheFile();
    }
}

// ---- a declared size holding more than the tag --------------------------------------------

// The first frame of the audio, found with a miss limit of 1: exactly where the scan starts.
bool FirstFrameFoundWhereTheAudioStarts(AudioFile* audio) {
    // ScanFrames with both limits at 1 finds a frame only at the spot where the scan begins, and
    // that frame must be layer III at 128000 bit/s.
    return ScanFrames(audio, 1, 1) == 1 && audio->mpeg.layer == 3 && audio->mpeg.bitRate == 128000;
}

bool PlaysFromTheDisk(const std::string& path) {
    Audio r;
    return Open(r.get(), path.c_str(), 0) && FirstFrameFoundWhereTheAudioStarts(r.get());
}

// Each OverlongTagFile gives the whole file, the audio bytes at its end and a name; the tag's
// declared size reaches past its frames and padding.
class OverlongTags : public ::testing::TestWithParam<OverlongTagFile> {};

TEST_P(OverlongTags, ReadEndsTheTagWhereItsFramesAndPaddingEnd) {
    const OverlongTagFile& c = GetParam();
    // Opened without reading the tag, so the first check sees where the audio starts before
    // ReadId3v2 could adjust it.
    Fixture x(c.file, 0);
    EXPECT_TRUE(FirstFrameFoundWhereTheAudioStarts(x.f.get())) << "before any read of the tag";
    ASSERT_EQ(1, ReadId3v2(x.f.get()));
    // The size read ends right before the audio: the file size minus the audio minus the 10-byte
    // header.
    EXPECT_EQ(c.file.size() - c.audio.size() - 10, x.f->id3v2.tagSize);
    EXPECT_EQ(0, FindFrame(x.f.get(), kFrameTIT2, 0));
    EXPECT_TRUE(FirstFrameFoundWhereTheAudioStarts(x.f.get())) << "after ReadId3v2";
}

TEST_P(OverlongTags, SaveKeepsTheAudioAfterTheNewTag) {
    const OverlongTagFile& c = GetParam();
    Fixture x(c.file);
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), kFrameTCOM, 1), kFrameTCOM, "Bach");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    Bytes now = x.disk();
    ASSERT_GE(now.size(), c.audio.size());
    EXPECT_EQ(c.audio, Slice(now, now.size() - c.audio.size())) << "audio bytes changed";
    // The audio must follow the new tag directly, with no leftover bytes of the old declared size
    // in between.
    EXPECT_EQ(now.size() - c.audio.size(), 10 + x.f->id3v2.tagSize) << "something between";
    EXPECT_TRUE(PlaysFromTheDisk(x.path));
    EXPECT_TRUE(FirstFrameFoundWhereTheAudioStarts(x.f.get())) << "the record after the write";
    Audio r;
    ASSERT_EQ(1, Open(r.get(), x.path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(r.get()));
    EXPECT_EQ("Bach", FrameTextOf(r.get(), "TCOM"));
    x.ExpectOnlyTheFile();
    // A second save fits in place.
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), kFrameTCOM, 1), kFrameTCOM, "Bach, J. S.");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(now.size(), x.disk().size());
    EXPECT_EQ(c.audio, Slice(x.disk(), now.size() - c.audio.size()));
}

// Each fixture starts from a fresh copy of the file; x is used for the removal and y for the
// rewrite.
TEST_P(OverlongTags, RemovalAndReWriteTakeOnlyTheFramesAndThePadding) {
    const OverlongTagFile& c = GetParam();
    Fixture x(c.file);
    ASSERT_EQ(1, RemoveId3v2(x.f.get()));
    EXPECT_EQ(c.audio, x.disk());
    EXPECT_TRUE(FirstFrameFoundWhereTheAudioStarts(x.f.get()));
    // ReWrite: the frames read go back as a fresh tag in front of the same audio.
    Fixture y(c.file);
    ASSERT_EQ(1, RewriteId3v2(y.f.get()));
    Bytes now = y.disk();
    EXPECT_EQ(c.audio, Slice(now, now.size() - c.audio.size()));
    EXPECT_TRUE(PlaysFromTheDisk(y.path));
    EXPECT_TRUE(FirstFrameFoundWhereTheAudioStarts(y.f.get()));
}

INSTANTIATE_TEST_SUITE_P(Files, OverlongTags, ::testing::ValuesIn(OverlongTagFiles()),
                         [](const ::testing::TestParamInfo<OverlongTagFile>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return name;
                         });

TEST(OverlongTag, ZeroBytesUpToTheDeclaredEndAreStillPadding) {
    Bytes audio = EncoderAudio(3);
    // Here, unlike the overlong files, the zero bytes after the frame run up to the declared 500,
    // so all of them count as padding and the size stays.
    Fixture x(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 500), audio}));
    EXPECT_EQ(500u, x.f->id3v2.tagSize);
    SetTextFrame(x.f.get(), 0, kFrameTIT2, "Title");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TIT2", TextBody("Title")), 500), audio}), x.disk());
}

// ---- frames the engine does not interpret -------------------------------------------------

TEST(Setters, ANewBodyDropsTheCompressionEncryptionAndGroupFlags) {
    Audio f;
    int t = AddFrame(f.get());
    // The three low flag bits are dropped with the new body, and 0x2000 is kept, as the check
    // below shows.
    f->frames[t].flags = 0x20E0;  // read-only status kept; compressed, encrypted, grouped
    SetTextFrame(f.get(), t, kFrameTIT2, "plain");
    EXPECT_EQ(0x2000, f->frames[t].flags);
    EXPECT_EQ(TextBody("plain"), Body(f->frames[t]));
}

TEST(WriteId3v2, FramesThatCannotBeReadAsTextGoBackByteForByte) {
    Bytes audio = EncoderAudio(3);
    // These frames sit first in the tag, so they must come back unchanged at offset 10.
    Bytes odd = UninterpretableFrames();
    Fixture x(Cat({Tag(3, 0, Cat({odd, Frame23("TIT2", TextBody("T"))}), 400), audio}));
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), kFrameTCOM, 1), kFrameTCOM, "Bach");
    // The comment the program shows and writes is not the one it cannot read.
    EXPECT_EQ(-1, FindFrame(x.f.get(), kFrameCOMM, 0));
    SetCommentFrame(x.f.get(), FindFrame(x.f.get(), kFrameCOMM, 1), "Nice");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(odd, Slice(x.disk(), 10, odd.size()));
    Bytes comment = Frame23("COMM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("Nice")}));
    // After the odd frames come TIT2 (a 10-byte header plus a 2-byte body, 12 bytes) and TCOM with
    // "Bach" (10 + 5 = 15 bytes); the new COMM follows them.
    EXPECT_EQ(comment, Slice(x.disk(), 10 + odd.size() + 12 + 15, comment.size()));
    // 410 is 10 + 400: everything fits in the old tag.
    EXPECT_EQ(audio, Slice(x.disk(), 410));
}

// ---- RemoveId3v2 ------------------------------------------------------------------------

TEST(RemoveId3v2, CutsTheWholeTag) {
    // The ID3v1 block at the end is part of what must survive the removal.
    Bytes audio = Cat({MpegFrames(kMp3Header128, 3), Id3v1Block("v1")});
    Fixture x(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 1158), audio}));
    ASSERT_EQ(1, RemoveId3v2(x.f.get()));
    EXPECT_EQ(audio, x.disk());
    EXPECT_EQ(audio.size(), x.f->fileSize);
    x.ExpectOnlyTheFile();
    // the record goes on with the new file
    EXPECT_EQ(1, ReadId3v1(x.f.get()));
    // After the removal, the MPEG frame is found exactly at offset 0 of the shortened file.
    EXPECT_EQ(1, ScanFrames(x.f.get(), 1, 1));
}

TEST(RemoveId3v2, WithoutATagChangesNothing) {
    Bytes audio = MpegFrames(kMp3Header128, 3);
    Fixture x(audio);
    ASSERT_EQ(1, RemoveId3v2(x.f.get()));
    EXPECT_EQ(audio, x.disk());
}

TEST(RemoveId3v2, ATagFillingTheWholeFileLeavesItEmpty) {
    // The file is the tag and nothing else.
    Fixture x(Tag(3, 0, Frame23("TIT2", TextBody("T")), 100));
    ASSERT_EQ(1, RemoveId3v2(x.f.get()));
    EXPECT_EQ(0u, x.disk().size());
    EXPECT_EQ(0u, x.f->fileSize);
}

// ---- RewriteId3v2 -----------------------------------------------------------------------

// The ReWrite of the ID3v2 page in one swap gives the file that removing the tag and then
// writing the frames read gave: a fresh 2.3 tag at least as large as the size read (grown by
// its frames when they outgrew it), and the audio behind it, whatever the old tag carried
// besides its frames.
TEST(RewriteId3v2, GivesWhatRemovalThenAWriteGave) {
    const Bytes audio = Cat({MpegFrames(kMp3Header128, 3), Id3v1Block("v1")});
    Bytes footed = Tag(4, 0x10, Frame24("TIT2", TextBody("T")), 100);
    Bytes footer(footed.begin(), footed.begin() + 10);
    memcpy(footer.data(), "3DI", 3);
    struct Case {
        const char* what;
        Bytes file;
        std::string title;
    };
    const Case cases[] = {
        {"a tag with room", Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 2000), audio}), "New"},
        {"frames that outgrow the tag", Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 40), audio}),
         std::string(300, 'x')},
        {"a 2.4 tag with a footer", Cat({footed, footer, audio}), "Foot"},
        {"an extended header", Cat({Tag(3, 0x40, Cat({Bytes{0, 0, 0, 6}, Bytes(6, 0),
                                                      Frame23("TIT2", TextBody("e"))}), 200),
                                    audio}),
         "Ext"},
        {"no tag", audio, "First"},
    };
    for (const Case& c : cases) {
        // Two copies of the same file: two is removed and then written, one is rewritten in a
        // single call, and their disks and tag sizes must match.
        Fixture two(c.file), one(c.file);
        for (AudioFile* a : {two.f.get(), one.f.get()})
            SetTextFrame(a, FindFrame(a, kFrameTIT2, 1), kFrameTIT2, c.title.c_str());
        ASSERT_EQ(1, RemoveId3v2(two.f.get())) << c.what;
        ASSERT_EQ(1, WriteId3v2(two.f.get())) << c.what;
        ASSERT_EQ(1, RewriteId3v2(one.f.get())) << c.what;
        EXPECT_EQ(two.disk(), one.disk()) << c.what;
        EXPECT_EQ(two.f->id3v2.tagSize, one.f->id3v2.tagSize) << c.what;
        EXPECT_EQ(one.disk().size(), one.f->fileSize) << c.what;
        one.ExpectOnlyTheFile();
    }
}

// A tag that fits is still written afresh through a new file: nothing of the old tag stays,
// not even in its padding.
TEST(RewriteId3v2, NothingOfTheOldTagStaysInItsPadding) {
    const Bytes audio = MpegFrames(kMp3Header128, 3);
    Fixture x(Cat({Tag(3, 0, Cat({Frame23("TIT2", TextBody("t")), Frame23("TPE1", TextBody("gone"))}),
                       500),
                   audio}));
    // The deleted frame's old bytes would lie in the padding if the tag were patched in place; the
    // expected file shows only zeros there.
    DeleteFrame(x.f.get(), FindFrame(x.f.get(), kFrameTPE1, 0));
    ASSERT_EQ(1, RewriteId3v2(x.f.get()));
    EXPECT_EQ(Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 500), audio}), x.disk());
}

// Where the audio of a truncated tag starts cannot be told: nothing is written.
TEST(RewriteId3v2, RefusesATruncatedTag) {
    Bytes cut = Tag(3, 0, Frame23("TIT2", TextBody("T")), 5000);
    // The header still declares 5000 bytes, but only 300 remain.
    cut.resize(300);
    Fixture x(cut);
    EXPECT_EQ(0, RewriteId3v2(x.f.get()));
    EXPECT_EQ(cut, x.disk());
    x.ExpectOnlyTheFile();
}

// ---- MakeRoom ---------------------------------------------------------------------------

TEST(MakeRoom, InsertsZeroBytesAtStart) {
    Bytes content = Noise(5000, 5);
    Fixture x(content, 0);
    // 300 zero bytes go in at offset 1000, and the bytes from 1000 onward shift by 300, giving
    // 5300.
    ASSERT_EQ(1, MakeRoom(x.f.get(), 1000, 300));
    EXPECT_EQ(Cat({Slice(content, 0, 1000), Repeat(0, 300), Slice(content, 1000)}), x.disk());
    EXPECT_EQ(5300u, x.f->fileSize);
    x.ExpectOnlyTheFile();
}

TEST(MakeRoom, StartAtOrBeyondTheEndDoesNothing) {
    Bytes content = Noise(500, 5);
    Fixture x(content, 0);
    // A start equal to the file size, or past it, returns 1 and leaves the file untouched.
    EXPECT_EQ(1, MakeRoom(x.f.get(), 500, 100));
    EXPECT_EQ(1, MakeRoom(x.f.get(), 9999, 100));
    EXPECT_EQ(content, x.disk());
}

TEST(MakeRoom, MovesAnAudioTailLargerThanItsBuffer) {
    // 700000 bytes are more than the 256 KiB limit checked below, so the tail has to move in
    // pieces through a bounded buffer.
    Bytes content = Noise(700000, 6);
    Fixture x(content, 0);
    TagResetAllocationStats();
    ASSERT_EQ(1, MakeRoom(x.f.get(), 0, 100));
    EXPECT_EQ(Cat({Repeat(0, 100), content}), x.disk());
    EXPECT_LE(TagLargestAllocation(), 256u * 1024);
}

// ---- the record goes on after a write ---------------------------------------------------

TEST(WriteId3v2, ThenWriteId3v1OnTheSameRecord) {
    Bytes audio = MpegFrames(kMp3Header128, 3);
    // The file has no tag; FindFrame with 1 supplies frame 0, which the setter fills.
    Fixture x(audio);
    ReadId3v1(x.f.get());
    FindFrame(x.f.get(), FrameId("TIT2"), 1);
    SetTextFrame(x.f.get(), 0, FrameId("TIT2"), "T");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    SetId3v1Text(x.f.get(), kFieldTitle, "T");
    ASSERT_EQ(1, WriteId3v1(x.f.get()));
    Bytes now = x.disk();
    // A fresh tag of 1168 bytes with its header, as in FirstTagOnA1000ByteFile, goes in front; the
    // 128-byte ID3v1 block is appended after the audio.
    EXPECT_EQ(1168 + audio.size() + 128, now.size());
    EXPECT_EQ(audio, Slice(now, 1168, audio.size()));
    EXPECT_EQ(Id3v1Block("T"), Slice(now, 1168 + audio.size()));
    // a second write fits in place now
    SetTextFrame(x.f.get(), 0, FrameId("TIT2"), "Longer title");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(now.size(), x.disk().size());
    EXPECT_EQ("Longer title", [&] {
        Audio r;
        Open(r.get(), x.path.c_str(), 0);
        ReadId3v2(r.get());
        return FrameTextOf(r.get(), "TIT2");
    }());
}

#ifdef _WIN32
// Windows only: another program holding the file without delete sharing makes the swap
// fail; the file must stay as it was.
TEST(WindowsSharing, AnotherOpenerWithoutDeleteSharingBlocksTheSwapCleanly) {
    Bytes audio = MpegFrames(kMp3Header128, 3);
    Fixture x(audio);
    // The second handle shares reading and writing but not deletion, so the new file cannot take
    // the old one's place.
    HANDLE other = CreateFileA(x.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    SetTextFrame(x.f.get(), FindFrame(x.f.get(), FrameId("TIT2"), 1), FrameId("TIT2"), "T");
    EXPECT_EQ(0, WriteId3v2(x.f.get()));
    CloseHandle(other);
    // After the handle closes, the file must hold exactly the original audio, and no temporary
    // file may be left behind.
    EXPECT_EQ(audio, x.disk());
    x.ExpectOnlyTheFile();
    EXPECT_NE(nullptr, x.f->handle);  // reopened after the failed swap
    // With the other handle gone, the same record can write successfully.
    EXPECT_EQ(1, WriteId3v2(x.f.get()));
}

TEST(WindowsSharing, ALockedFileCannotBeOpened) {
    TempDir dir;
    std::string path = dir.Path("locked.mp3");
    WriteBytes(path, Noise(200, 1));
    // Share mode 0 lets no one else open the file, so Open fails with either flag, and the content
    // stays as written.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    Audio f;
    EXPECT_EQ(0, Open(f.get(), path.c_str(), 1));
    EXPECT_EQ(0, Open(f.get(), path.c_str(), 0));
    CloseHandle(lock);
    EXPECT_EQ(Noise(200, 1), ReadBytes(path));
}
#endif

}  // namespace
