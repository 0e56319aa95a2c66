// Files are never damaged: make the file layer fail at each of its calls in turn while a
// write runs, and check what the file and the result say.
//
// Operations that move the audio (a first tag, a grown tag, a rewritten tag, MakeRoom,
// RemoveId3v2) build the new file beside the old one and swap it in, once. A fault before the
// swap must leave the original byte for byte with result 0; a fault after the swap (only the
// reopening of the new file follows it) leaves the complete new file with result 1, the
// record then without a handle. Either way no temporary file stays behind.
//
// Operations in place (a tag that fits, the ID3v1 block) cannot be undone once a write has
// begun; for them a fault must give result 0 whenever the job was not completed, must never
// touch a byte outside the tag, and an ID3v1 block that was being appended is cut off again.
#include <gtest/gtest.h>

#include <functional>

#include "tags/audio_file.h"
#include "test_support.h"

using namespace vt;

namespace {

struct Scenario {
    const char* name;
    Bytes original;
    std::function<void(AudioFile*)> prepare;  // after Open and the reads
    std::function<int(AudioFile*)> run;
};

struct Outcome {
    int result;
    Bytes disk;
    std::vector<std::string> names;
    bool handle;
};

Outcome RunOnce(const Scenario& s, int fault, int* calls) {
    TempDir dir;
    std::string path = dir.Path("f.mp3");
    WriteBytes(path, s.original);
    Audio f;
    EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
    ReadId3v1(f.get());
    ReadId3v2(f.get());
    s.prepare(f.get());
    FileFaultArm(fault);
    Outcome o;
    o.result = s.run(f.get());
    if (calls) *calls = FileFaultCalls();
    FileFaultArm(0);
    o.handle = f->handle != nullptr;
    if (!o.handle) {
        EXPECT_EQ(0, WriteId3v1(f.get()));  // a record without a handle answers 0
    }
    Release(f.get());
    o.disk = ReadBytes(path);
    o.names = dir.Names();
    return o;
}

void SetTitle(AudioFile* a, const std::string& text) {
    SetTextFrame(a, FindFrame(a, FrameId("TIT2"), 1), FrameId("TIT2"), text.c_str());
}

Bytes AudioBytes(size_t frames) {
    return Cat({MpegFrames(kMp3Header128, (int)frames), Id3v1Block("v1")});
}

// The audio is larger than the 256 KiB copy buffer, so the copy loops.
const size_t kLongFrames = 700;

std::vector<Scenario> MovingScenarios() {
    return {
        {"first tag", AudioBytes(kLongFrames), [](AudioFile* a) { SetTitle(a, "First"); },
         WriteId3v2},
        {"grown tag",
         Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 100), AudioBytes(kLongFrames)}),
         [](AudioFile* a) { SetTitle(a, std::string(500, 'g')); }, WriteId3v2},
        {"grown 2.4 tag", Cat({Tag(4, 0, Frame24("TIT2", TextBody("t")), 50), AudioBytes(20)}),
         [](AudioFile* a) { SetTitle(a, std::string(80, 'h')); }, WriteId3v2},
        {"rewrite", Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 1158), AudioBytes(kLongFrames)}),
         [](AudioFile* a) { SetTitle(a, "Again"); }, RewriteId3v2},
        {"rewrite without a tag", AudioBytes(kLongFrames), [](AudioFile* a) { SetTitle(a, "New"); },
         RewriteId3v2},
        {"remove tag",
         Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 1158), AudioBytes(kLongFrames)}),
         [](AudioFile*) {}, RemoveId3v2},
        {"make room", AudioBytes(kLongFrames), [](AudioFile*) {},
         [](AudioFile* a) { return MakeRoom(a, 5000, 3000); }},
        {"first tag on an empty file", Bytes{}, [](AudioFile* a) { SetTitle(a, "E"); }, WriteId3v2},
    };
}

class MovingWrites : public ::testing::TestWithParam<Scenario> {};

TEST_P(MovingWrites, EveryFaultLeavesTheOriginalOrTheCompleteNewFile) {
    const Scenario& s = GetParam();
    int calls = 0;
    Outcome clean = RunOnce(s, 0, &calls);
    ASSERT_EQ(1, clean.result) << s.name;
    ASSERT_NE(s.original, clean.disk) << s.name;
    ASSERT_EQ(std::vector<std::string>{"f.mp3"}, clean.names);
    ASSERT_GT(calls, 5) << s.name;
    printf("  %s: %d file-layer calls\n", s.name, calls);
    int successes = 0;
    for (int n = 1; n <= calls; ++n) {
        Outcome o = RunOnce(s, n, nullptr);
        EXPECT_EQ(std::vector<std::string>{"f.mp3"}, o.names) << s.name << " fault " << n;
        if (o.result == 0) {
            EXPECT_EQ(0, successes)
                << s.name << ": a fault before the swap after one after it, at " << n;
            EXPECT_TRUE(o.disk == s.original) << s.name << ": original changed, fault " << n;
            EXPECT_TRUE(o.handle) << s.name << ": the record keeps a handle on the original, fault "
                                  << n;
        } else {
            ++successes;
            EXPECT_TRUE(o.disk == clean.disk) << s.name << ": new file incomplete, fault " << n;
        }
    }
    // Only the reopening of the new file comes after the swap.
    EXPECT_EQ(1, successes) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, MovingWrites, ::testing::ValuesIn(MovingScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// ---- in place ---------------------------------------------------------------------------

struct InPlace {
    const char* name;
    Bytes original;
    std::function<void(AudioFile*)> prepare;
    std::function<int(AudioFile*)> run;
    size_t keepFrom, keepTo;  // bytes that no fault may touch
    bool undone;  // a failure leaves the original (the append is cut off)
};

class InPlaceWrites : public ::testing::TestWithParam<InPlace> {};

TEST_P(InPlaceWrites, AFaultGivesZeroAndTouchesNothingOutsideTheTag) {
    const InPlace& p = GetParam();
    Scenario s{p.name, p.original, p.prepare, p.run};
    int calls = 0;
    Outcome clean = RunOnce(s, 0, &calls);
    ASSERT_EQ(1, clean.result) << p.name;
    for (int n = 1; n <= calls; ++n) {
        Outcome o = RunOnce(s, n, nullptr);
        EXPECT_EQ(0, o.result) << p.name << " fault " << n;  // every call is needed
        EXPECT_EQ(std::vector<std::string>{"f.mp3"}, o.names);
        ASSERT_GE(o.disk.size(), p.keepTo) << p.name << " fault " << n;
        EXPECT_TRUE(Slice(o.disk, p.keepFrom, p.keepTo - p.keepFrom) ==
                    Slice(p.original, p.keepFrom, p.keepTo - p.keepFrom))
            << p.name << " fault " << n;
        if (p.undone) {
            EXPECT_TRUE(o.disk == p.original) << p.name << " fault " << n;
        }
    }
}

Bytes Tagged() {
    return Cat({Tag(3, 0, Frame23("TIT2", TextBody("t")), 300), MpegFrames(kMp3Header128, 5)});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InPlaceWrites,
    ::testing::Values(InPlace{"tag in place", Cat({Tagged(), Id3v1Block("x")}),
                              [](AudioFile* a) { SetTitle(a, "fits"); }, WriteId3v2, 310,
                              310 + 5 * 417 + 128, false},
                      InPlace{"ID3v1 appended", Tagged(),
                              [](AudioFile* a) { SetId3v1Text(a, kFieldTitle, "new"); }, WriteId3v1,
                              0, 310 + 5 * 417, true},
                      InPlace{"ID3v1 overwritten", Cat({Tagged(), Id3v1Block("x")}),
                              [](AudioFile* a) { SetId3v1Text(a, kFieldTitle, "new"); }, WriteId3v1,
                              0, 310 + 5 * 417, false},
                      InPlace{"ID3v1 removed", Cat({Tagged(), Id3v1Block("x")}), [](AudioFile*) {},
                              RemoveId3v1, 0, 310 + 5 * 417, false}),
    [](const ::testing::TestParamInfo<InPlace>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum((unsigned char)c)) c = '_';
        return name;
    });

// ---- reads under faults -----------------------------------------------------------------

TEST(ReadFaults, NoFaultCrashesAReaderOrMakesItInventData) {
    Bytes file = Cat(
        {Tag(3, 0, Cat({Frame23("TIT2", TextBody("Title")), Frame23("TALB", TextBody("Album"))}),
             5000),
         MpegFrames(kMp3Header128, 5), Id3v1Block("v1")});
    TempDir dir;
    std::string path = dir.Path("r.mp3");
    WriteBytes(path, file);
    auto readAll = [&](int fault, int* calls) {
        Audio f;
        FileFaultArm(fault);
        if (Open(f.get(), path.c_str(), 0)) {
            ReadId3v1(f.get());
            if (ReadId3v2(f.get()) == 1 && f->frameCount > 0) {
                EXPECT_EQ("Title", FrameTextOf(f.get(), "TIT2"));
            }
            int found = ScanFrames(f.get(), 1, 256);
            EXPECT_TRUE(found == 0 || f->mpeg.bitRate == 128000);
            Close(f.get());
        }
        if (calls) *calls = FileFaultCalls();
        FileFaultArm(0);
    };
    int calls = 0;
    readAll(0, &calls);
    for (int n = 1; n <= calls; ++n) readAll(n, nullptr);
    EXPECT_EQ(file, ReadBytes(path));
}

}  // namespace
