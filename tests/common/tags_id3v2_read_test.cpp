// Reading ID3v2 tags, the frame list and frame text: crafted
// sizes, few reads, and the 2.2, 2.4 and unsynchronised tags.
#include <gtest/gtest.h>

#include <cstring>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"
#include "test_support.h"

using namespace vt;

namespace {

// Writes content to a file, opens it and reads its ID3v2 tag.
struct ReadTag {
    // Declared before f, so the directory is built first and outlives the Audio object, which
    // members destroy in reverse order.
    TempDir dir;
    Audio f;
    // Stays -1 when Open fails, so a test can tell a failed open from ReadId3v2's own results: 0
    // for no tag, 1 for a tag.
    int result = -1;
    // With alsoAudio the content is followed by two MPEG frames. The crafted cases pass false, so
    // the file holds only their bytes and the allocation bound they check rests on the content
    // alone.
    explicit ReadTag(const Bytes& content, bool alsoAudio = true) {
        std::string path = dir.Path("t.mp3");
        WriteBytes(path, alsoAudio ? Cat({content, MpegFrames(kMp3Header128, 2)}) : content);
        // ReadId3v2 runs only after a successful Open; otherwise result keeps its -1.
        if (Open(f.get(), path.c_str(), 1)) result = ReadId3v2(f.get());
    }
    uint32_t count() { return f->frameCount; }
    // Copies the frame's bytes as stored. A null data pointer gives an empty vector, which is how
    // size-0 frames compare equal to an empty body.
    Bytes body(uint32_t i) {
        const Id3v2Frame& fr = f->frames[i];
        return fr.data ? Bytes(fr.data, fr.data + fr.size) : Bytes();
    }
    // Takes the four bytes of the identifier field in memory order, so a frame read as TIT2 gives
    // the string "TIT2".
    std::string id(uint32_t i) { return std::string((const char*)&f->frames[i].identifier, 4); }
    // The buffer needs no clearing: FrameTextIsCutToTheBuffer shows that an index past the list
    // still yields an empty, terminated string.
    std::string text(int i) {
        char out[kPathSize];
        FrameText(f.get(), i, out, sizeof out);
        return out;
    }
};

// ---- basic cases ------------------------------------------------------------------------

TEST(Id3v2Read, EmptyTagOfSizeTen) {
    // The size bytes 0,0,0,0x0A give a tag of 10 bytes. That is exactly the ten zero bytes after
    // the header, and they yield no frames.
    ReadTag t(Cat({Str("ID3"), Bytes{3, 0, 0, 0, 0, 0, 0x0A}, Repeat(0, 10)}));
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(10u, t.f->id3v2.tagSize);
    EXPECT_EQ(0u, t.count());
    EXPECT_EQ(3, t.f->id3v2.version[0]);
}

TEST(Id3v2Read, NoTagGivesTheDefaults) {
    // Random bytes without the "ID3" mark give result 0, and the header fields keep the values the
    // test expects below.
    ReadTag t(Noise(100, 1));
    EXPECT_EQ(0, t.result);
    uint32_t id3 = 0;
    // Copies three bytes into a zeroed word, so the expected identifier holds "ID3" with a zero
    // fourth byte.
    memcpy(&id3, "ID3", 3);
    EXPECT_EQ(id3, t.f->id3v2.identifier);
    EXPECT_EQ(3, t.f->id3v2.version[0]);
    EXPECT_EQ(0, t.f->id3v2.version[1]);
    EXPECT_EQ(0, t.f->id3v2.flags);
    EXPECT_EQ(1158u, t.f->id3v2.tagSize);
    EXPECT_EQ(0u, t.count());
}

struct TextCase {
    const char* name;
    const char* id;
    Bytes body;
    // The UTF-8 that FrameText is expected to produce from body.
    std::string text;
    bool shown = true;  // FindFrame takes it for the frame the program shows
};

class FrameTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(FrameTexts, FollowTheEncodingUpToTheTerminator) {
    const TextCase& c = GetParam();
    // Each case is a 2.3 tag holding only the one frame under test.
    ReadTag t(Tag(3, 0, Frame23(c.id, c.body), 100));
    ASSERT_EQ(1, t.result);
    ASSERT_EQ(1u, t.count()) << c.name;
    // The body is kept byte for byte; decoding into UTF-8 happens only when the text is asked for.
    EXPECT_EQ(c.body, t.body(0));
    EXPECT_EQ(c.text, t.text(0)) << c.name;
    char out[kPathSize];
    // FindFrameText gives the text's length for the frame the program shows and -1 for one it
    // passes over. An example is a COMM frame with a non-empty description.
    EXPECT_EQ(c.shown ? (int)c.text.size() : -1,
              FindFrameText(t.f.get(), t.f->frames[0].identifier, out, sizeof out))
        << c.name;
}

Bytes Utf16Le(const std::u16string& text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back((uint8_t)unit);
        out.push_back((uint8_t)(unit >> 8));
    }
    return out;
}

Bytes Utf16Be(const std::u16string& text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back((uint8_t)(unit >> 8));
        out.push_back((uint8_t)unit);
    }
    return out;
}

// Texts as other programs write them, read into UTF-8: encoding 0 through the code page (1252
// natively, and under Wine's default locale), the others whatever it is.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FrameTexts,
    ::testing::Values(
        TextCase{"title", "TIT2", Cat({Bytes{0}, Str("Hello")}), "Hello"},
        TextCase{"ANSI bytes through the code page", "TIT2", Cat({Bytes{0}, Str("Bj\xF6rk")}),
                 "Bj\xC3\xB6rk"},
        TextCase{"UTF-16, little-endian mark", "TIT2",
                 Cat({Bytes{1, 0xFF, 0xFE}, Utf16Le(u"Bj\u00F6rk")}), "Bj\xC3\xB6rk"},
        TextCase{"UTF-16, big-endian mark", "TIT2",
                 Cat({Bytes{1, 0xFE, 0xFF}, Utf16Be(u"Bj\u00F6rk")}), "Bj\xC3\xB6rk"},
        TextCase{"UTF-16 without a mark is little-endian", "TIT2",
                 Cat({Bytes{1}, Utf16Le(u"Caf\u00E9")}), "Caf\xC3\xA9"},
        TextCase{"UTF-16 up to its two-byte terminator", "TIT2",
                 Cat({Bytes{1, 0xFF, 0xFE}, Utf16Le(u"\u0100a"), Bytes{0, 0}, Utf16Le(u"b")}),
                 "\xC4\x80"
                 "a"},
        TextCase{"UTF-16BE", "TIT2", Cat({Bytes{2}, Utf16Be(u"Caf\u00E9")}), "Caf\xC3\xA9"},
        TextCase{"UTF-8", "TIT2", Cat({Bytes{3}, Str("Bj\xC3\xB6rk")}), "Bj\xC3\xB6rk"},
        TextCase{"UTF-8 outside the code page, and malformed", "TIT2",
                 Cat({Bytes{3}, Str("\xE6\x9D\xB1\xF0\x9F\x8E\xB5x\xC3")}),
                 "\xE6\x9D\xB1\xF0\x9F\x8E\xB5x\xEF\xBF\xBD"},
        TextCase{"UTF-16 beyond U+FFFF, and half a pair", "TIT2",
                 Cat({Bytes{1, 0xFF, 0xFE}, Utf16Le(u"\U0001F3B5\xD800x")}),
                 "\xF0\x9F\x8E\xB5\xEF\xBF\xBDx"},
        TextCase{"an unknown encoding reads as no text", "TIT2", Cat({Bytes{4}, Str("abc")}), ""},
        TextCase{"comment", "COMM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("Nice")}), "Nice"},
        TextCase{"comment with a description: someone else's", "COMM",
                 Cat({Bytes{0}, Str("eng"), Str("d"), Bytes{0}, Str("Nice")}), "Nice", false},
        TextCase{
            "UTF-16 comment, empty description with its mark", "COMM",
            Cat({Bytes{1}, Str("eng"), Bytes{0xFF, 0xFE, 0, 0, 0xFF, 0xFE}, Utf16Le(u"Caf\u00E9")}),
            "Caf\xC3\xA9"},
        TextCase{"UTF-16 comment with a description", "COMM",
                 Cat({Bytes{1}, Str("eng"), Bytes{0xFF, 0xFE}, Utf16Le(u"iTunNORM"), Bytes{0, 0},
                      Bytes{0xFF, 0xFE}, Utf16Le(u" 0000")}),
                 " 0000", false},
        TextCase{"url", "WXXX", Cat({Bytes{0, 0}, Str("http://x")}), "http://x"},
        TextCase{"url after a UTF-16 description: the address stays bytes", "WXXX",
                 Cat({Bytes{1, 0xFF, 0xFE, 0, 0}, Str("http://x")}), "http://x"},
        TextCase{"text up to the zero", "TALB", Cat({Bytes{0}, Str("ab"), Bytes{0}, Str("cd")}),
                 "ab"},
        TextCase{"body too short for the language", "COMM", Bytes{0, 'e', 'n'}, "", false},
        TextCase{"body equal to the offset", "TPE1", Bytes{0}, ""},
        TextCase{"unknown frame, offset 1", "TXXX", Cat({Bytes{0}, Str("k")}), "k"}));

TEST(Id3v2Read, TodaysTagsReadIntoUtf8) {
    // Builds the same texts as a 2.3 tag and as a 2.4 tag. The << v24 on each check names the
    // round that failed.
    for (bool v24 : {false, true}) {
        ReadTag t(UnicodeTag(v24));
        EXPECT_EQ("Bj\xC3\xB6rk", FrameTextOf(t.f.get(), "TIT2")) << v24;
        EXPECT_EQ("Caf\xC3\xA9", FrameTextOf(t.f.get(), "TPE1")) << v24;
        EXPECT_EQ("1997", FrameTextOf(t.f.get(), "TYER")) << v24;
        EXPECT_EQ("Nice", FrameTextOf(t.f.get(), "COMM")) << v24;
    }
}

// A tag the first bytes hold is kept as one copy its frames point into; without memory for
// that copy each frame gets its own, and the tag reads whole either way. Frames set, deleted
// and freed after it give back only what they own (the sanitizers of the native suite check).
TEST(Id3v2Read, ATagReadInPlaceIsWholeWithOrWithoutItsKeptCopy) {
    // Three small text frames in one tag, written ahead of audio so the reader finds the tag at
    // the start of the file.
    const Bytes tag =
        Tag(3, 0,
            Cat({Frame23("TIT2", TextBody("Title")), Frame23("TPE1", TextBody("Artist")),
                 Frame23("TALB", TextBody("Album"))}),
            300);
    // Round 0 lets every allocation succeed. Round 1 fails the copy of the tag's bytes, so frames
    // must own their bodies.
    for (int fault : {0, 1}) {
        TempDir dir;
        const std::string path = dir.Path("t.mp3");
        WriteBytes(path, Cat({tag, MpegFrames(kMp3Header128, 2)}));
        Audio f;
        ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
        TagAllocFaultArm(fault);  // 1: the copy of the tag's bytes
        ASSERT_EQ(1, ReadId3v2(f.get()));
        // Disarmed before the edits, so only the read itself ran short of memory.
        TagAllocFaultArm(0);
        EXPECT_EQ(fault == 0, f->tagBytes != nullptr) << fault;
        EXPECT_EQ(0, f->tagIncomplete) << fault;
        ASSERT_EQ(3u, f->frameCount) << fault;
        EXPECT_EQ("Artist", FrameTextOf(f.get(), "TPE1")) << fault;
        // Replaces the text of frame 0 while its old body may still point into the kept copy.
        SetFrameText(f.get(), 0, FrameId("TIT2"), "Another title");
        // DeleteFrame returns the index it removed: 2, the TALB frame.
        EXPECT_EQ(2, DeleteFrame(f.get(), 2));
        EXPECT_EQ("Another title", FrameTextOf(f.get(), "TIT2")) << fault;
        EXPECT_EQ("Artist", FrameTextOf(f.get(), "TPE1")) << fault;
        // Writing and then reading the file again checks that the edits reached the file, not just
        // the in-memory list.
        ASSERT_EQ(1, WriteId3v2(f.get()));
        EXPECT_EQ(1, ReadId3v2(f.get()));
        EXPECT_EQ("Another title", FrameTextOf(f.get(), "TIT2")) << fault;
        EXPECT_EQ(2u, f->frameCount) << fault;
    }
}

TEST(Id3v2Read, FrameTextIsCutToTheBuffer) {
    ReadTag t(Tag(3, 0, Frame23("TIT2", TextBody("abcdef"))));
    // Four bytes hold three characters plus the terminator. So "abcdef" comes back as "abc", and
    // the return value of 3 counts the characters kept.
    char out[4];
    EXPECT_EQ(3, FrameText(t.f.get(), 0, out, sizeof out));
    EXPECT_STREQ("abc", out);
    // Index 5 is past the single frame. The call gives 0 and an empty string rather than reading
    // outside the list.
    EXPECT_EQ(0, FrameText(t.f.get(), 5, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_EQ(-1, FindFrameText(t.f.get(), FrameId("TALB"), out, sizeof out));
}

TEST(Id3v2Read, AFrameRunningPastTheTagEndStopsTheParse) {
    Bytes frames = Cat({Frame23("TIT2", TextBody("One")), Frame23("TPE1", TextBody("Two")),
                        Frame23("TALB", TextBody("Three"))});
    // the tag ends two bytes before the third frame's end
    ReadTag t(Cat({TagHeader(3, 0, (uint32_t)frames.size() - 2), frames}));
    ASSERT_EQ(1, t.result);
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ("One", t.text(0));
    EXPECT_EQ("Two", t.text(1));
}

TEST(Id3v2Read, ExtendedHeaderPutsTheFirstFrameAtOffset20) {
    // In 2.3 the size 6 leaves out the four size bytes themselves. So the extended header takes 4
    // + 6 = 10 bytes, and the first frame starts at 10 + 10 = 20.
    Bytes ext = {0, 0, 0, 6, 0x00, 0x00, 0, 0, 0, 0};  // size 6, flags 0, padding 0
    ReadTag t(Tag(3, 0x40, Cat({ext, Frame23("TIT2", TextBody("X"))}), 100));
    ASSERT_EQ(1u, t.count());
    EXPECT_EQ("X", t.text(0));
    EXPECT_EQ(6u, t.f->id3v2.extendedSize);
}

TEST(Id3v2Read, ExtendedHeaderWithCrcPutsTheFirstFrameAtOffset24) {
    // Flag 0x80 in the first flag byte asks for a CRC, which makes the size 10. The padding bytes
    // 0,0,1,0 read big-endian as 256, then come four CRC bytes. That is 4 + 10 = 14 bytes, so the
    // frame starts at 10 + 14 = 24.
    Bytes ext = {0, 0, 0, 10, 0x80, 0x00, 0, 0, 1, 0, 0xDE, 0xAD, 0xBE, 0xEF};
    ReadTag t(Tag(3, 0x40, Cat({ext, Frame23("TIT2", TextBody("Y"))}), 100));
    ASSERT_EQ(1u, t.count());
    EXPECT_EQ("Y", t.text(0));
    EXPECT_EQ(0x8000, t.f->id3v2.extendedFlags);
    EXPECT_EQ(256u, t.f->id3v2.paddingSize);
    EXPECT_EQ(0xDEADBEEFu, t.f->id3v2.crc);
}

TEST(Id3v2Read, RepeatedIdentifiersAllStayAndFindFrameGivesTheFirst) {
    ReadTag t(Tag(3, 0,
                  Cat({Frame23("TPE1", TextBody("a")), Frame23("TIT2", TextBody("first")),
                       Frame23("TIT2", TextBody("second"))})));
    ASSERT_EQ(3u, t.count());
    // With create set, an identifier already present is returned at its first index. Nothing is
    // added, as the unchanged count shows.
    EXPECT_EQ(1, FindFrame(t.f.get(), FrameId("TIT2"), 0));
    EXPECT_EQ(1, FindFrame(t.f.get(), FrameId("TIT2"), 1));
    EXPECT_EQ(3u, t.count());
    EXPECT_EQ("first", FrameTextOf(t.f.get(), "TIT2"));
}

TEST(Id3v2Read, FlagsAndUnknownFramesAreKeptRaw) {
    Bytes odd = {1, 2, 3, 0xFF, 0, 9};
    // An unknown identifier with flags 0x00C0, followed by a TIT2 frame with an empty body.
    ReadTag t(Tag(3, 0, Cat({Frame23("XYZ1", odd, 0x00C0), Frame23("TIT2", {}, 0)})));
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ("XYZ1", t.id(0));
    // Frame flags are stored as read, not cleared for an identifier the reader doesn't know.
    EXPECT_EQ(0x00C0, t.f->frames[0].flags);
    EXPECT_EQ(odd, t.body(0));
    EXPECT_EQ(0u, t.f->frames[1].size);  // a frame of size 0 is read (and not written back)
    EXPECT_EQ(nullptr, t.f->frames[1].data);
}

TEST(Id3v2Read, ReadingAgainFreesTheOldList) {
    ReadTag t(Tag(3, 0, Frame23("TIT2", TextBody("x"))));
    // A second read of the same object yields one frame, not two, so the earlier list is replaced
    // rather than appended to.
    ASSERT_EQ(1, ReadId3v2(t.f.get()));
    EXPECT_EQ(1u, t.count());
}

// ---- crafted sizes --------------------------------------------------------

struct CraftedCase {
    const char* name;
    Bytes content;
    // How many frames the parse must still recover from the crafted bytes.
    int frames;  // frames read
};

class CraftedTags : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedTags, NeitherCrashNorAllocateBeyondTheFile) {
    const CraftedCase& c = GetParam();
    // Resets the statistics so that TagLargestAllocation covers only this read.
    TagResetAllocationStats();
    ReadTag t(c.content, false);
    EXPECT_EQ((uint32_t)c.frames, t.count()) << c.name;
    // The largest single allocation may be four times the file or 4096 bytes, whichever is more.
    // For the five-byte "header cut short" the bound is 4096. No crafted size may make the reader
    // reserve memory the file can't fill.
    EXPECT_LE(TagLargestAllocation(), std::max<size_t>(c.content.size() * 4, 4096)) << c.name;
    // ScanFrames must not fail with a negative result after a crafted tag, even though these files
    // hold no audio.
    EXPECT_EQ(0, ScanFrames(t.f.get(), 1, 10240) < 0);
}

std::vector<CraftedCase> CraftedCases() {
    Bytes title = Frame23("TIT2", TextBody("ok"));
    // Builds an APIC frame header whose four size bytes are big-endian, with two zero flag bytes.
    // Only 50 body bytes follow, so any size above 50 claims more than the file holds.
    auto frameClaiming = [](uint32_t size) {
        Bytes f = Str("APIC");
        f.push_back((uint8_t)(size >> 24));
        f.push_back((uint8_t)(size >> 16));
        f.push_back((uint8_t)(size >> 8));
        f.push_back((uint8_t)size);
        f.push_back(0);
        f.push_back(0);
        return Cat({f, Repeat(1, 50)});
    };
    return {
        {"frame of 4 GiB - 1", Cat({TagHeader(3, 0, 1000), title, frameClaiming(0xFFFFFFFF)}), 1},
        {"frame larger than the file",
         Cat({TagHeader(3, 0, 0x0FFFFFFF), title, frameClaiming(100000)}), 1},
        {"tag of 256 MiB in a small file", Cat({TagHeader(3, 0, 0x0FFFFFFF), title, title}), 2},
        {"size bytes with the top bits set",
         Cat({Str("ID3"), Bytes{3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, title}), 1},
        {"2.4 frame of 256 MiB",
         Cat({TagHeader(4, 0, 0x0FFFFFFF), Frame24("TIT2", TextBody("x")), Str("APIC"),
              Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0, 0}}),
         1},
        {"2.2 frame of 16 MiB",
         Cat({TagHeader(2, 0, 0x0FFFFFFF), Frame22("TT2", TextBody("x")), Str("PIC"),
              Bytes{0xFF, 0xFF, 0xFF}, Repeat(2, 20)}),
         1},
        {"2.4 extended header larger than the tag",
         Cat({TagHeader(4, 0x40, 100), Bytes{0x7F, 0x7F, 0x7F, 0x7F, 1, 0}, title}), 0},
        {"2.3 extended header in a tiny tag", Cat({TagHeader(3, 0x40, 4), Bytes{0, 0, 0, 6}}), 0},
        {"header cut short", Str("ID3\x03\x00"), 0},
        {"tag of ten thousand empty frames",
         Tag(3, 0,
             [] {
                 // Ten thousand TXXX frames with empty bodies. The case expects every one read, so
                 // an empty frame must not end the parse.
                 Bytes b;
                 for (int i = 0; i < 10000; ++i) {
                     Bytes f = Frame23("TXXX", {});
                     b.insert(b.end(), f.begin(), f.end());
                 }
                 return b;
             }()),
         10000},
        {"2.2 PIC of three bytes", Tag(2, 0, Frame22("PIC", Bytes{0, 'J', 'P'})), 1},
        {"unsynchronised tag of 0xFF bytes", Tag(3, 0x80, Repeat(0xFF, 300)), 0},
    };
}

// ValuesIn takes the vector built once by CraftedCases at registration.
INSTANTIATE_TEST_SUITE_P(Files, CraftedTags, ::testing::ValuesIn(CraftedCases()));

TEST(Id3v2Read, ATagBeyondTheFileKeepsTheFramesThatFit) {
    Bytes frames = Cat({Frame23("TIT2", TextBody("One")), Frame23("TPE1", TextBody("Two"))});
    // Without audio after it, the tag claims 5000 bytes but the file ends after the two frames.
    // Both frames are kept, and tagSize keeps the value from the header.
    ReadTag t(Cat({TagHeader(3, 0, 5000), frames}), false);
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(2u, t.count());
    EXPECT_EQ(5000u, t.f->id3v2.tagSize);
}

// ---- the frame list ---------------------------------------------------------------------

TEST(FrameList, AddFrameAppendsAZeroFilledRecord) {
    Audio f;
    for (int i = 0; i < 100; ++i) {
        // AddFrame returns the new record's index, here 0 through 99 in order.
        ASSERT_EQ(i, AddFrame(f.get()));
        EXPECT_EQ(0u, f->frames[i].identifier);
        EXPECT_EQ(0u, f->frames[i].size);
        EXPECT_EQ(0, f->frames[i].flags);
        EXPECT_EQ(nullptr, f->frames[i].data);
        // Marks each record so that the loop after can check that growing the array kept every
        // earlier record and its value.
        f->frames[i].identifier = (uint32_t)i + 1;
    }
    EXPECT_EQ(100u, f->frameCount);
    for (int i = 0; i < 100; ++i) EXPECT_EQ((uint32_t)i + 1, f->frames[i].identifier);
}

TEST(FrameList, AddFrameReportsMemoryRunningOut) {
    Audio f;
    // The first allocation fails. AddFrame reports -1 and leaves the count at 0, and the list
    // stays usable for the next call.
    TagAllocFaultArm(1);
    EXPECT_EQ(-1, AddFrame(f.get()));
    TagAllocFaultArm(0);
    EXPECT_EQ(0u, f->frameCount);
    EXPECT_EQ(0, AddFrame(f.get()));
}

TEST(FrameList, FindFrameWithCreateReportsMemoryRunningOut) {
    Audio f;
    // Either allocation failing, the body's or the array's, must give -1 and leave no half-made
    // frame in the list.
    TagAllocFaultArm(1);  // the body
    EXPECT_EQ(-1, FindFrame(f.get(), FrameId("COMM"), 1));
    TagAllocFaultArm(2);  // the array
    EXPECT_EQ(-1, FindFrame(f.get(), FrameId("COMM"), 1));
    TagAllocFaultArm(0);
    EXPECT_EQ(0u, f->frameCount);
}

TEST(FrameList, DeleteFrame) {
    Audio f;
    for (const char* id : {"AAAA", "BBBB", "CCCC", "DDDD"}) {
        int i = AddFrame(f.get());
        memcpy(&f->frames[i].identifier, id, 4);
        // Each frame owns a three-byte body from TagAlloc, so deleting it has something of its own
        // to free.
        f->frames[i].data = (uint8_t*)TagAlloc(3);
        f->frames[i].size = 3;
    }
    // Index 4 equals the count and -2 is below -1, so both are refused and the list is untouched.
    EXPECT_EQ(-1, DeleteFrame(f.get(), 4));
    EXPECT_EQ(-1, DeleteFrame(f.get(), -2));
    EXPECT_EQ(4u, f->frameCount);
    // The list AAAA BBBB CCCC DDDD loses BBBB; the later frames move down, leaving CCCC at index
    // 1.
    EXPECT_EQ(1, DeleteFrame(f.get(), 1));
    EXPECT_EQ(3u, f->frameCount);
    EXPECT_EQ(FrameId("CCCC"), f->frames[1].identifier);
    // -1 names the last frame. DDDD at index 2 goes, and the return is the index removed.
    EXPECT_EQ(2, DeleteFrame(f.get(), -1));  // the last
    EXPECT_EQ(2u, f->frameCount);
    EXPECT_EQ(FrameId("CCCC"), f->frames[1].identifier);
    // From AAAA CCCC, index 0 removes AAAA. Then -1 removes CCCC and returns 0, leaving the list
    // empty.
    EXPECT_EQ(0, DeleteFrame(f.get(), 0));
    EXPECT_EQ(0, DeleteFrame(f.get(), -1));
    EXPECT_EQ(-1, DeleteFrame(f.get(), -1));  // empty list
    EXPECT_EQ(-1, DeleteFrame(f.get(), 0));
}

struct InitialCase {
    const char* id;
    Bytes body;
};

class InitialBodies : public ::testing::TestWithParam<InitialCase> {};

TEST_P(InitialBodies, FindFrameCreates) {
    Audio f;
    // Without create, a missing identifier gives -1. The cast lets the case's const char* pass as
    // the five-char array that a four-letter literal with its terminator fills.
    EXPECT_EQ(-1, FindFrame(f.get(), FrameId(*(const char(*)[5])GetParam().id), 0));
    uint32_t id = 0;
    memcpy(&id, GetParam().id, 4);
    ASSERT_EQ(0, FindFrame(f.get(), id, 1));
    ASSERT_EQ(1u, f->frameCount);
    EXPECT_EQ(id, f->frames[0].identifier);
    // A created frame starts with a body fit for its kind. Text frames get one encoding byte, COMM
    // gets encoding, "eng" and an empty description terminator, WXXX gets encoding and a
    // terminator, and APIC and TXXX get no body.
    EXPECT_EQ(GetParam().body.size(), f->frames[0].size);
    Bytes body = f->frames[0].data ? Bytes(f->frames[0].data, f->frames[0].data + f->frames[0].size)
                                   : Bytes();
    EXPECT_EQ(GetParam().body, body);
    EXPECT_EQ(0, FindFrame(f.get(), id, 1));  // found now, not created again
    EXPECT_EQ(1u, f->frameCount);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, InitialBodies,
                         ::testing::Values(InitialCase{"TPE1", {0}}, InitialCase{"TIT2", {0}},
                                           InitialCase{"TALB", {0}}, InitialCase{"TRCK", {0}},
                                           InitialCase{"TCON", {0}}, InitialCase{"TENC", {0}},
                                           InitialCase{"TOPE", {0}}, InitialCase{"TCOM", {0}},
                                           InitialCase{"TCOP", {0}}, InitialCase{"TYER", {0}},
                                           InitialCase{"COMM", {0, 'e', 'n', 'g', 0}},
                                           InitialCase{"WXXX", {0, 0}}, InitialCase{"APIC", {}},
                                           InitialCase{"TXXX", {}}));

// ---- ID3v2.4 --------------------------------------------------------------

// A 2.4 footer at a tag's end gives the whole tag's length; anything else is no footer.
TEST(Id3v24, FooterGivesTheWholeTagsLength) {
    uint64_t length = 0;
    // "3DI" marks a footer. Its syncsafe size bytes 0,0,2,1 give 2 × 128 + 1 = 257.
    const uint8_t footer[] = {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0x02, 0x01};  // size 257
    EXPECT_EQ(1, DecodeTagFoot(footer, sizeof footer, &length));
    EXPECT_EQ(10u + 257u + 10u, length);
    const uint8_t header[] = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x02, 0x01};
    // The same bytes starting "ID3" are a header, not a footer, so they give 0.
    EXPECT_EQ(0, DecodeTagFoot(header, sizeof header, &length));
    EXPECT_EQ(0, DecodeTagFoot(footer, sizeof footer - 1, &length));  // cut short
}

TEST(Id3v24, SyncsafeFrameSizesAbove127ReadEveryFrame) {
    // The body is 1 + 9 + 3 + 300 = 313 bytes, above 127. A syncsafe size then differs from a
    // plain big-endian one, and reading it wrongly would lose TPE1 after it.
    Bytes big = Cat({Bytes{0}, Str("image/png"), Bytes{0, 3, 0}, Noise(300, 9)});
    ReadTag t(Tag(4, 0,
                  Cat({Frame24("TIT2", TextBody("Before")), Frame24("APIC", big),
                       Frame24("TPE1", TextBody("After"))}),
                  600));
    ASSERT_EQ(3u, t.count());
    EXPECT_EQ(big, t.body(1));
    EXPECT_EQ("After", t.text(2));
    EXPECT_EQ(4, t.f->id3v2.version[0]);
}

TEST(Id3v24, ExtendedHeaderSkippedByItsOwnSize) {
    // In 2.4 the size 12 counts its own four bytes, unlike the 2.3 size 6 above, which left them
    // out. The frame therefore starts at 10 + 12.
    Bytes ext = {0, 0, 0, 12, 1, 0x20, 5, 1, 2, 3, 4, 5};  // with a CRC, 12 bytes in all
    ReadTag t(Tag(4, 0x40, Cat({ext, Frame24("TIT2", TextBody("T"))}), 100));
    ASSERT_EQ(1u, t.count());
    EXPECT_EQ("T", t.text(0));
    EXPECT_EQ(12u, t.f->id3v2.extendedSize);
}

TEST(Id3v24, ExtendedFlagWithoutAnExtendedHeader) {
    // The flag promises an extended header, but a frame follows at once. Both frames are still
    // read.
    ReadTag t(
        Tag(4, 0x40, Cat({Frame24("TIT2", TextBody("T")), Frame24("TALB", TextBody("A"))}), 100));
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ("A", t.text(1));
}

TEST(Id3v24, FrameFlagsMoveToTheir23Places) {
    ReadTag t(
        Tag(4, 0,
            Cat({Frame24("TIT2", TextBody("T"), 0x4000), Frame24("TALB", TextBody("A"), 0x2000),
                 Frame24("TPE1", TextBody("P"), 0x1000)}),
            100));
    ASSERT_EQ(3u, t.count());
    // Each 2.4 status flag moves one bit left to its 2.3 place: 0x4000 becomes 0x8000, 0x2000
    // becomes 0x4000, and 0x1000 becomes 0x2000.
    EXPECT_EQ(0x8000, t.f->frames[0].flags);
    EXPECT_EQ(0x4000, t.f->frames[1].flags);
    EXPECT_EQ(0x2000, t.f->frames[2].flags);
}

TEST(Id3v24, UnsynchronisedFramesAreRestored) {
    // The pairs 0xFF 0xE0 and 0xFF 0x00 are what unsynchronisation must escape, so the round trip
    // is tested on them.
    Bytes body = {0, 'a', 0xFF, 0xE0, 0xFF, 0x00, 'z'};
    ReadTag frameFlag(Tag(4, 0, Frame24("TXXX", Unsynchronise(body), 0x0002), 100));
    ASSERT_EQ(1u, frameFlag.count());
    EXPECT_EQ(body, frameFlag.body(0));
    // Once the body is restored, the 2.4 frame flag 0x0002 no longer applies and is cleared.
    EXPECT_EQ(0, frameFlag.f->frames[0].flags);
    // The same body, unsynchronised through the tag's flag 0x80 instead of the frame's flag.
    ReadTag tagFlag(Tag(4, 0x80, Frame24("TXXX", Unsynchronise(body)), 100));
    ASSERT_EQ(1u, tagFlag.count());
    EXPECT_EQ(body, tagFlag.body(0));
}

TEST(Id3v24, DataLengthIndicatorIsDroppedOrMovedForCompression) {
    Bytes plain = TextBody("hello");
    // Flag 0x0001 adds a four-byte data length. It is dropped from the body and the flag is
    // cleared, since the frame isn't compressed.
    ReadTag dli(Tag(4, 0, Frame24("TIT2", Cat({Bytes{0, 0, 0, 6}, plain}), 0x0001), 100));
    ASSERT_EQ(1u, dli.count());
    EXPECT_EQ(plain, dli.body(0));
    EXPECT_EQ(0, dli.f->frames[0].flags);
    Bytes packed = {0x78, 0x9C, 1, 2, 3};
    // 2.4: data length 200 (syncsafe 01 48); 2.3: compressed, 4-byte plain size first
    ReadTag zip(Tag(4, 0, Frame24("APIC", Cat({Bytes{0, 0, 1, 0x48}, packed}), 0x0009), 100));
    ASSERT_EQ(1u, zip.count());
    EXPECT_EQ(Cat({Bytes{0, 0, 0, 200}, packed}), zip.body(0));
    EXPECT_EQ(0x0080, zip.f->frames[0].flags);
    // grouping (id 7) and encryption (method 3): 2.4 order group, method; 2.3 method, group
    ReadTag both(Tag(4, 0, Frame24("PRIV", Cat({Bytes{7, 3}, packed}), 0x0044), 100));
    ASSERT_EQ(1u, both.count());
    EXPECT_EQ(Cat({Bytes{3, 7}, packed}), both.body(0));
    EXPECT_EQ(0x0060, both.f->frames[0].flags);
}

// ---- unsynchronisation in 2.3 ---------------------------------------------

TEST(Id3v23, UnsynchronisedTagIsRestoredBeforeParsing) {
    // This body has 0xFF before 0xFE and 0xFB, and a trailing 0xFF, all of which unsynchronisation
    // escapes.
    Bytes body = {1, 0xFF, 0xFE, 'H', 0, 0xFF, 0xFB, 0xFF};
    Bytes frames = Cat({Frame23("TIT2", body), Frame23("TALB", TextBody("al"))});
    // The whole frame list, headers included, is unsynchronised. Parsing before restoring it would
    // misplace the frames, because the sizes in their headers count the original bytes.
    ReadTag t(Tag(3, 0x80, Unsynchronise(frames), 100));
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ(body, t.body(0));
    EXPECT_EQ("al", t.text(1));
}

// ---- ID3v2.2 --------------------------------------------------------------

struct V22Case {
    const char* v22;
    const char* v23;
};

class Id3v22Names : public ::testing::TestWithParam<V22Case> {};

TEST_P(Id3v22Names, KnownFramesTakeTheir23Identifiers) {
    // The body names its own 2.2 identifier. A TT2 frame after it checks that the parse goes on
    // past the converted frame.
    Bytes body = TextBody(std::string("v-") + GetParam().v22);
    ReadTag t(
        Tag(2, 0, Cat({Frame22(GetParam().v22, body), Frame22("TT2", TextBody("next"))}), 100));
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ(GetParam().v23, t.id(0));
    EXPECT_EQ(body, t.body(0));
    // A 2.2 frame has no flags, so the converted frame carries 0.
    EXPECT_EQ(0, t.f->frames[0].flags);
    EXPECT_EQ("next", FrameTextOf(t.f.get(), "TIT2") == "next" ? std::string("next") : t.text(1));
}

INSTANTIATE_TEST_SUITE_P(Twelve, Id3v22Names,
                         ::testing::Values(V22Case{"TRK", "TRCK"}, V22Case{"TT2", "TIT2"},
                                           V22Case{"TP1", "TPE1"}, V22Case{"TAL", "TALB"},
                                           V22Case{"TYE", "TYER"}, V22Case{"TCO", "TCON"},
                                           V22Case{"COM", "COMM"}, V22Case{"TCM", "TCOM"},
                                           V22Case{"TOA", "TOPE"}, V22Case{"TCR", "TCOP"},
                                           V22Case{"WXX", "WXXX"}, V22Case{"TEN", "TENC"},
                                           V22Case{"TDA", "TDAT"}, V22Case{"TXX", "TXXX"},
                                           V22Case{"ULT", "USLT"}, V22Case{"TCP", "TCMP"}));

// COM and WXX are found under their 2.3 identifiers, and their text follows the same offsets as
// 2.3 frames.
TEST(Id3v22, TextOfTheKnownFrames) {
    ReadTag t(Tag(2, 0,
                  Cat({Frame22("TT2", TextBody("Title")),
                       Frame22("COM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("Words")})),
                       Frame22("WXX", Cat({Bytes{0, 0}, Str("http://v")}))}),
                  200));
    EXPECT_EQ("Title", FrameTextOf(t.f.get(), "TIT2"));
    EXPECT_EQ("Words", FrameTextOf(t.f.get(), "COMM"));
    EXPECT_EQ("http://v", FrameTextOf(t.f.get(), "WXXX"));
}

TEST(Id3v22, PictureBecomesAPIC) {
    Bytes jpeg = Noise(40, 3);
    ReadTag t(Tag(
        2, 0,
        Cat({Frame22("PIC", Cat({Bytes{0}, Str("JPG"), Bytes{3}, Str("cover"), Bytes{0}, jpeg})),
             Frame22("PIC", Cat({Bytes{0}, Str("PNG"), Bytes{4, 0}, jpeg}))}),
        300));
    ASSERT_EQ(2u, t.count());
    EXPECT_EQ("APIC", t.id(0));
    // Converted to APIC, the format becomes a MIME type with its own terminator before the type
    // byte: "JPG" becomes "image/jpeg" and "PNG" becomes "image/png".
    EXPECT_EQ(Cat({Bytes{0}, Str("image/jpeg"), Bytes{0, 3}, Str("cover"), Bytes{0}, jpeg}),
              t.body(0));
    EXPECT_EQ(Cat({Bytes{0}, Str("image/png"), Bytes{0, 4, 0}, jpeg}), t.body(1));
}

TEST(Id3v22, FramesWithoutA23EquivalentAreDropped) {
    ReadTag t(Tag(2, 0,
                  Cat({Frame22("CRM", Str("owner")), Frame22("XYZ", Str("private")),
                       Frame22("LNK", Str("TT2http://")), Frame22("TT2", TextBody("kept"))}),
                  200));
    ASSERT_EQ(1u, t.count());
    EXPECT_EQ("kept", FrameTextOf(t.f.get(), "TIT2"));
}

TEST(Id3v22, UnsynchronisedTag) {
    Bytes body = {1, 0xFF, 0xFE, 'a', 0, 0xFF, 0xF0};
    // The 2.2 tag flag 0x80 restores the frame before it is parsed, as in 2.3.
    ReadTag t(Tag(2, 0x80, Unsynchronise(Frame22("TT2", body)), 100));
    ASSERT_EQ(1u, t.count());
    EXPECT_EQ(body, t.body(0));
}

TEST(Id3v22, CompressedTagHasNoReadableFrames) {
    // In 2.2, flag 0x40 marks a compressed tag. The read succeeds, but it gives no frames.
    ReadTag t(Tag(2, 0x40, Frame22("TT2", TextBody("x")), 100));
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(0u, t.count());
}

TEST(Id3v22, AFrameRunningPastTheTagEndStopsTheParse) {
    Bytes frames = Cat({Frame22("TT2", TextBody("one")), Frame22("TP1", TextBody("two"))});
    // One byte short cuts TP1, so only TT2 is kept.
    ReadTag t(Cat({TagHeader(2, 0, (uint32_t)frames.size() - 1), frames}));
    EXPECT_EQ(1u, t.count());
}

// ---- few reads ------------------------------------------------------------

int CallsToReadEverything(const Bytes& content) {
    TempDir dir;
    std::string path = dir.Path("f.mp3");
    WriteBytes(path, content);
    Audio f;
    // Arms no fault. The function returns FileFaultCalls, the count that the tests below hold to a
    // budget.
    FileFaultArm(0);
    EXPECT_EQ(1, Open(f.get(), path.c_str(), 0));
    // Its result is not checked; only the calls it makes count.
    ReadId3v1(f.get());
    EXPECT_EQ(1, ReadId3v2(f.get()));
    EXPECT_EQ(1, ScanFrames(f.get(), 1, 256));
    EXPECT_EQ(1, Close(f.get()));
    return FileFaultCalls();
}

Bytes UsualFrames() {
    // Ten common text frames, then a COMM and a WXXX.
    Bytes frames;
    for (const char* id :
         {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCON", "TCOM", "TOPE", "TCOP", "TENC"}) {
        Bytes f = Frame23(id, TextBody(std::string("value of ") + id));
        frames.insert(frames.end(), f.begin(), f.end());
    }
    return Cat({frames, Frame23("COMM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("comment")})),
                Frame23("WXXX", Cat({Bytes{0, 0}, Str("http://example.com")}))});
}

TEST(FewReads, AnOrdinaryFileCostsAHandfulOfCalls) {
    // A usual 2.3 tag followed by audio and an ID3v1 block, so each reader has something to find.
    Bytes file =
        Cat({Tag(3, 0, UsualFrames(), 1158), MpegFrames(kMp3Header128, 20), Id3v1Block("t")});
    // open + size, ID3v1 seek + read, ID3v2 seek + read, scan seek + read (+ a second
    // window when the tag is larger than the first one), close
    EXPECT_LE(CallsToReadEverything(file), 11);
}

TEST(FewReads, ALargeTagCostsOneMoreRead) {
    // A cover of about 60000 bytes makes the tag larger than the first read window. That costs one
    // more read than the ordinary file.
    Bytes cover =
        Frame23("APIC", Cat({Bytes{0}, Str("image/jpeg"), Bytes{0, 3, 0}, Noise(60000, 4)}));
    Bytes file = Cat({Tag(3, 0, Cat({UsualFrames(), cover}), 70000), MpegFrames(kMp3Header128, 20),
                      Id3v1Block("t")});
    EXPECT_LE(CallsToReadEverything(file), 12);
}

}  // namespace
