// The folder scan's read of one file (head and tail read once) against the reads one by one:
// the same tags, stream figures and size for every shape of file, in fewer file-layer calls,
// and a fault at any call still ends with the file closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "test_support.h"

using namespace vt;

namespace {

struct Shape {
    std::string name;
    Bytes file;
    int missLimit;
};

Bytes Texts() {
    return Cat({Frame23("TIT2", TextBody("Title")), Frame23("TPE1", TextBody("Artist")),
                Frame23("TRCK", TextBody("3/12"))});
}

std::vector<Shape> Shapes() {
    const Bytes v1 = Id3v1Block("One", "Two", "Three", "1999", "", 4, 17);
    // A cover bigger than the head read, before the texts as taggers often put it.
    const Bytes cover = Frame23("APIC", Cat({Str(std::string("\0image/jpeg\0\x03\0", 14)),
                                             Noise(40000, 7)}));
    std::vector<Shape> shapes = {
        {"tag, frames and ID3v1",
         Cat({Tag(3, 0, Texts(), 1024), MpegFrames(kMp3Header128, 60), v1}), 256},
        {"frames only", MpegFrames(kMp3Header128, 5), 256},
        {"shorter than an ID3v1 block", Str("ab"), 256},
        {"ID3v1 block only", v1, 256},
        {"small file within the head read",
         Cat({Tag(3, 0, Texts(), 200), MpegFrames(kMp3Header128, 2), v1}), 256},
        {"cover larger than the head read",
         Cat({Tag(3, 0, Cat({cover, Texts()}), 48000), MpegFrames(kMp3Header128, 20), v1}), 256},
        {"junk past the head before the first frame",
         Cat({Tag(3, 0, Texts(), 300), Noise(30000, 3), MpegFrames(kMp3Header128, 10)}), 65536},
        {"information frame", Cat({Tag(4, 0, Texts()), InfoFrame(kMp3Header128, "Xing", 30, 12510),
                                   MpegFrames(kMp3Header128, 29), v1}),
         256},
        {"tag size beyond the end", Cat({TagHeader(3, 0, 1000000), Texts()}), 256},
    };
    for (const OverlongTagFile& overlong : OverlongTagFiles())
        shapes.push_back({overlong.name, overlong.file, 256});
    return shapes;
}

// The reads one by one, as the pages make them.
void ReadStepByStep(AudioFile* audio, const std::string& path, int missLimit) {
    Reset(audio);
    if (Open(audio, path.c_str(), 0)) {
        ReadId3v1(audio);
        ReadId3v2(audio);
        ScanFrames(audio, 1, missLimit);
    }
    Close(audio);
}

// What differs between two reads of one file, "" when nothing does.
std::string Difference(const AudioFile& a, const AudioFile& b) {
    if (a.fileSize != b.fileSize) return "size";
    if (memcmp(a.id3v1, b.id3v1, kId3v1Size) != 0) return "ID3v1 block";
    if (memcmp(&a.mpeg, &b.mpeg, sizeof a.mpeg) != 0) return "first frame";
    if (a.firstFrameOffset != b.firstFrameOffset) return "first frame offset";
    if (a.infoFrames != b.infoFrames || a.infoBytes != b.infoBytes) return "information frame";
    if (a.frameCount != b.frameCount) return "frame count";
    for (uint32_t i = 0; i < a.frameCount; i++) {
        const Id3v2Frame& x = a.frames[i];
        const Id3v2Frame& y = b.frames[i];
        if (x.identifier != y.identifier || x.size != y.size ||
            (x.size && memcmp(x.data, y.data, x.size) != 0))
            return "frame " + std::to_string(i);
    }
    return "";
}

TEST(ListingReadTest, GivesWhatTheReadsOneByOneGive) {
    for (const Shape& shape : Shapes()) {
        TempDir dir;
        const std::string path = dir.Path("f.mp3");
        WriteBytes(path, shape.file);
        Audio expected, listed;
        ReadStepByStep(expected.get(), path, shape.missLimit);
        ASSERT_EQ(1, ReadForListing(listed.get(), path.c_str(), shape.missLimit)) << shape.name;
        EXPECT_EQ("", Difference(*expected.get(), *listed.get())) << shape.name;
        EXPECT_EQ(nullptr, listed->handle) << shape.name;
        EXPECT_EQ(1, listed->readOnly) << shape.name;
    }
}

TEST(ListingReadTest, AnOrdinaryFileTakesFiveCallsAndAFaultAnywhereClosesIt) {
    TempDir dir;
    const std::string path = dir.Path("f.mp3");
    WriteBytes(path, Cat({Tag(3, 0, Texts(), 1024), MpegFrames(kMp3Header128, 60),
                          Id3v1Block("One")}));
    Audio audio;
    FileFaultArm(0);
    ASSERT_EQ(1, ReadForListing(audio.get(), path.c_str(), 256));
    const int calls = FileFaultCalls();
    // Open, size, the head, the tail, close: no seek and no second read.
    EXPECT_EQ(5, calls);
    EXPECT_EQ(128000u, audio->mpeg.bitRate);
    Release(audio.get());

    for (int fault = 1; fault <= calls; fault++) {
        Reset(audio.get());
        FileFaultArm(fault);
        const int opened = ReadForListing(audio.get(), path.c_str(), 256);
        FileFaultArm(0);
        // The open and the size belong to opening; a read that fails leaves what it gives.
        EXPECT_EQ(fault <= 2 ? 0 : 1, opened) << fault;
        EXPECT_EQ(nullptr, audio->handle) << fault;
        Release(audio.get());
    }
}

TEST(ListingReadTest, AMissingFileIsReportedNotOpened) {
    TempDir dir;
    Audio audio;
    EXPECT_EQ(0, ReadForListing(audio.get(), dir.Path("missing.mp3").c_str(), 256));
    EXPECT_EQ(1, audio->openFailed);
    EXPECT_EQ(0u, audio->fileSize);
}

}  // namespace
