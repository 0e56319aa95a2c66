// A tag read only in part (memory ran out, or a read failed, while its frames were loaded)
// must never be written back: the frames it lacks would be gone from the file. Every
// allocation and every file-layer call of ReadId3v2 is made to fail in turn; whenever the
// frame list lacks frames the tag has, the record must say so, both writers of the tag must
// refuse it and leave the file as it was, and removing the tag must still work.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"
#include "test_support.h"

using namespace vt;

namespace {

struct TagCase {
    const char* name;
    Bytes file;
};

std::vector<TagCase> Tags() {
    const Bytes audio = Cat({MpegFrames(kMp3Header128, 4), Id3v1Block("v1")});
    const Bytes frames23 = Cat({Frame23("TIT2", TextBody("Title")), Frame23("TPE1", TextBody("Artist")),
                                Frame23("TXXX", Cat({Bytes{0}, Str("mood"), Bytes{0}, Str("calm")})),
                                Frame23("PRIV", Noise(6000, 3))});
    const Bytes dated = Cat({Frame24("TIT2", TextBody("Title")),
                             Frame24("TDRC", TextBody("2001-02-03T04:05")),
                             Frame24("TXXX", Cat({Bytes{0}, Str("k"), Bytes{0}, Str("v")}))});
    const Bytes frames22 = Cat({Frame22("TT2", TextBody("Title")), Frame22("TP1", TextBody("A")),
                                Frame22("PIC", Cat({Bytes{0}, Str("PNG"), Bytes{3, 0}, Noise(40, 4)}))});
    return {
        // Larger than the first read of the file's head: the rest takes a read of its own.
        {"2.3 tag of 6 KB", Cat({Tag(3, 0, frames23, 7000), audio})},
        {"2.4 tag with a recording time", Cat({Tag(4, 0, dated, 300), audio})},
        {"2.2 tag with a picture", Cat({Tag(2, 0, frames22, 200), audio})},
        {"unsynchronised 2.3 tag", Cat({Tag(3, 0x80, Unsynchronise(frames23)), audio})},
    };
}

// How many frames a read of path finds with nothing failing.
uint32_t WholeFrameCount(const std::string& path) {
    Audio f;
    EXPECT_EQ(1, Open(f.get(), path.c_str(), 0));
    EXPECT_EQ(1, ReadId3v2(f.get()));
    EXPECT_EQ(0, f->tagIncomplete);
    return f->frameCount;
}

// One read of the file with the nth allocation (alloc) or file-layer call failing, then the
// writers on what it read. Returns whether frames were missing; counts the points into *calls
// when given.
bool ReadWithFault(const TagCase& c, bool alloc, int nth, int* calls) {
    TempDir dir;
    const std::string path = dir.Path("p.mp3");
    WriteBytes(path, c.file);
    const uint32_t whole = WholeFrameCount(path);
    Audio f;
    EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
    if (alloc) TagAllocFaultArm(nth);
    else FileFaultArm(nth);
    ReadId3v2(f.get());
    if (calls) *calls = alloc ? TagAllocCalls() : FileFaultCalls();
    TagAllocFaultArm(0);
    FileFaultArm(0);
    const std::string where = std::string(c.name) + (alloc ? ", allocation " : ", file call ") +
                              std::to_string(nth);
    const bool missing = f->frameCount < whole;
    if (missing) EXPECT_EQ(1, f->tagIncomplete) << where << ": frames missing, read reported whole";
    if (!f->tagIncomplete) return missing;
    // Each known frame made and set, as a save does: still nothing is written.
    SetTextFrame(f.get(), FindFrame(f.get(), kFrameTIT2, 1), kFrameTIT2, "New title");
    EXPECT_EQ(0, WriteId3v2(f.get())) << where;
    EXPECT_EQ(kWriteProblemTagNotWhole, f->writeProblem) << where;
    EXPECT_EQ(0, RewriteId3v2(f.get())) << where;
    EXPECT_EQ(kWriteProblemTagNotWhole, f->writeProblem) << where;
    EXPECT_EQ(c.file, ReadBytes(path)) << where << ": a refused write changed the file";
    EXPECT_EQ(std::vector<std::string>{"p.mp3"}, dir.Names()) << where;
    // Removing the tag asks for nothing the read could have lost.
    EXPECT_EQ(1, RemoveId3v2(f.get())) << where;
    EXPECT_EQ(kWriteProblemNone, f->writeProblem) << where;
    Bytes now = ReadBytes(path);
    EXPECT_TRUE(now.size() < c.file.size() && now[0] != 'I') << where << ": tag not removed";
    return missing;
}

class PartialRead : public ::testing::TestWithParam<TagCase> {};

TEST_P(PartialRead, AFrameListNotReadWholeIsNeverWrittenBack) {
    const TagCase& c = GetParam();
    for (bool alloc : {true, false}) {
        int calls = 0;
        ReadWithFault(c, alloc, 0, &calls);
        ASSERT_GT(calls, 0) << c.name;
        int missingPoints = 0;
        for (int nth = 1; nth <= calls; ++nth) missingPoints += ReadWithFault(c, alloc, nth, nullptr);
        // Each kind of fault can cost frames somewhere: the test is not vacuous.
        EXPECT_GT(missingPoints, 0) << c.name << (alloc ? ": allocations" : ": file calls");
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, PartialRead, ::testing::ValuesIn(Tags()),
                         [](const ::testing::TestParamInfo<TagCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return name;
                         });

// A record read whole is written as before; a second read of the same record after a failed
// one starts afresh.
TEST(PartialRead, AReadAgainAfterAFailedOneIsWholeAndWrites) {
    TempDir dir;
    const std::string path = dir.Path("p.mp3");
    WriteBytes(path, Tags()[0].file);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 1));
    TagAllocFaultArm(1);
    ReadId3v2(f.get());
    TagAllocFaultArm(0);
    ASSERT_EQ(1, f->tagIncomplete);
    ASSERT_EQ(1, ReadId3v2(f.get()));
    EXPECT_EQ(0, f->tagIncomplete);
    SetTextFrame(f.get(), FindFrame(f.get(), kFrameTIT2, 1), kFrameTIT2, "New title");
    ASSERT_EQ(1, WriteId3v2(f.get()));
    EXPECT_EQ("New title", FrameTextOf(f.get(), "TIT2"));
    Audio r;
    ASSERT_EQ(1, Open(r.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(r.get()));
    EXPECT_EQ(f->frameCount, r->frameCount);
    EXPECT_GE(FindFrame(r.get(), FrameId("PRIV"), 0), 0);
}

}  // namespace
