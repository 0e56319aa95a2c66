// The folder scan's read of one file (head and tail read once) against the reads one by one:
// the same tags, stream figures and size for every shape of file, in fewer file-layer calls,
// and a fault at any call still ends with the file closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tags/audio_file.h"
#include "tags/file_io.h"
#include "tags/id3v2_picture.h"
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

// The listing read takes of a picture body larger than this only its first kPictureHead bytes.
const uint32_t kSkimmedAbove = 32 * 1024;
const uint32_t kPictureHead = 16 * 1024;

bool Skimmed(const Id3v2Frame& frame) {
    return frame.identifier == FrameId("APIC") && frame.size > kSkimmedAbove;
}

// What differs between the reads one by one (a) and the listing read (b) of one file, "" when
// nothing does; of a large picture only its first bytes are compared.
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
        const uint32_t compared = Skimmed(x) ? kPictureHead : x.size;
        if (x.identifier != y.identifier || x.size != y.size ||
            (x.size && memcmp(x.data, y.data, compared) != 0))
            return "frame " + std::to_string(i);
    }
    const CoverSummary coverA = SummariseCover(&a), coverB = SummariseCover(&b);
    if (memcmp(&coverA, &coverB, sizeof coverA) != 0) return "cover";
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

// A large cover before the texts, as taggers often write it: the listing read takes the
// picture's first bytes (its format and pixel size), skips the rest, and still has every text
// frame after it; the tag then counts as not read whole, so nothing writes it back.
TEST(ListingReadTest, ALargeCoverIsReadOnlyAsFarAsItsHeader) {
    TempDir dir;
    const std::string path = dir.Path("f.mp3");
    const Bytes png =
        Cat({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, Str("IHDR"),
             Bytes{0, 0, 2, 0x58, 0, 0, 2, 0x58, 8, 2, 0, 0, 0}, Noise(300 * 1024, 5)});
    const Bytes cover = Frame23("APIC", Cat({Str(std::string("\0image/png\0\x03\0", 13)), png}));
    const Bytes frames = Cat({cover, Texts()});
    WriteBytes(path, Cat({Tag(3, 0, frames, (int64_t)frames.size() + 2048),
                          MpegFrames(kMp3Header128, 20), Id3v1Block("One")}));
    Audio expected, listed;
    ReadStepByStep(expected.get(), path, 256);
    FileFaultArm(0);
    ASSERT_EQ(1, ReadForListing(listed.get(), path.c_str(), 256));
    EXPECT_LE(FileFaultCalls(), 8) << "open, size, head, picture head, texts, tail, close";
    EXPECT_EQ("", Difference(*expected.get(), *listed.get()));
    EXPECT_EQ(0, expected->tagIncomplete);
    EXPECT_EQ(1, listed->tagIncomplete);
    const CoverSummary summary = SummariseCover(listed.get());
    EXPECT_EQ(kImagePng, summary.format);
    EXPECT_EQ(600u, summary.width);
    EXPECT_EQ(600u, summary.height);
    EXPECT_EQ((uint32_t)png.size(), summary.bytes);
    int index = FindFrame(listed.get(), FrameId("APIC"), 0);
    ASSERT_GE(index, 0);
    const Id3v2Frame& frame = listed->frames[index];
    size_t unread = 0;
    for (uint32_t i = kPictureHead; i < frame.size; i++) unread += frame.data[i] == 0;
    EXPECT_EQ(frame.size - kPictureHead, unread) << "the picture past its head was not read";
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
