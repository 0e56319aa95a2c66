// The information header an encoder writes into a stream's first frame (Xing, Info, VBRI):
// parsed inside one frame, recorded by the scan, and the totals derived from it; counts that
// could not describe the file leave the totals as the first frame's bit rate gives them.
#include <gtest/gtest.h>

#include "tags/audio_file.h"
#include "test_support.h"

using namespace vt;

namespace {

const uint32_t kMp3Header64 = 0xFFFB5064;  // MPEG-1 Layer III, 64 kbit/s, 44100 Hz, 208 bytes
const uint32_t kMono128 = 0xFFFB90C4, kMono64 = 0xFFFB50C4;
const uint32_t kMpeg2High = 0xFFF39064, kMpeg2Low = 0xFFF34064;  // 80 and 32 kbit/s, 22050 Hz
const uint32_t kMpeg2MonoHigh = 0xFFF390C4, kMpeg2MonoLow = 0xFFF340C4;
const uint32_t kMpeg25High = 0xFFE39064, kMpeg25Low = 0xFFE34064;  // 11025 Hz
const uint32_t kLayer2Header = 0xFFFD9064;  // MPEG-1 Layer II, 160 kbit/s, 522 bytes

// pairs x (a frame of header high, a frame of header low): a stream whose rate varies.
Bytes Varying(uint32_t high, uint32_t low, int pairs) {
    Bytes pair = Cat({MpegFrame(high), MpegFrame(low)}), out;
    for (int i = 0; i < pairs; ++i) out.insert(out.end(), pair.begin(), pair.end());
    return out;
}

// 100 frames at 128 and 100 at 64 kbit/s: 62500 bytes, 62917 with a 417-byte first frame.
Bytes Body() { return Varying(kMp3Header128, kMp3Header64, 100); }
const uint32_t kBodyFrames = 200, kStreamBytes = 62917;

Bytes Xing(uint32_t frames, uint32_t bytes) {
    return InfoFrame(kMp3Header128, "Xing", frames, bytes);
}

Bytes WithHeader(Bytes frame, uint32_t header) {
    for (int i = 0; i < 4; ++i) frame[i] = (uint8_t)(header >> (24 - 8 * i));
    return frame;
}

struct TotalsCase {
    const char* name;
    Bytes content;
    int fromHeader;
    uint32_t frames, milliseconds, bitRate;
    uint32_t firstFrameOffset;
};

std::vector<TotalsCase> TotalsCases() {
    // Without a usable header the totals are the estimate of the 128 kbit/s first frame: the
    // file's 62917 bytes make 3932 ms and 150 frames of 417 bytes.
    const TotalsCase estimate = {"", {}, 0, 150, 3932, 128000, 0};
    auto fallback = [&](const char* name, Bytes content) {
        TotalsCase c = estimate;
        c.name = name;
        c.content = std::move(content);
        return c;
    };
    return {
        // 200 frames x 1152 samples at 44100 Hz; 62500 bytes of them over that time.
        {"Xing, MPEG-1 stereo", Cat({Xing(kBodyFrames, kStreamBytes), Body()}), 1, 200, 5224, 95703,
         0},
        {"VBRI", Cat({InfoFrame(kMp3Header128, "VBRI", kBodyFrames, kStreamBytes), Body()}), 1, 200,
         5224, 95703, 0},
        {"Info of a single-rate stream, MPEG-1 mono",
         Cat({InfoFrame(kMono128, "Info", 100, 101 * 417), MpegFrames(kMono128, 100)}), 1, 100,
         2612, 127706, 0},
        {"Xing, MPEG-2 stereo",
         Cat({InfoFrame(kMpeg2High, "Xing", 100, 18511), Varying(kMpeg2High, kMpeg2Low, 50)}), 1,
         100, 2612, 55890, 0},
        {"Xing, MPEG-2 mono",
         Cat({InfoFrame(kMpeg2MonoHigh, "Xing", 100, 18511),
              Varying(kMpeg2MonoHigh, kMpeg2MonoLow, 50)}),
         1, 100, 2612, 55890, 0},
        {"Xing, MPEG-2.5",
         Cat({InfoFrame(kMpeg25High, "Xing", 100, 37022), Varying(kMpeg25High, kMpeg25Low, 50)}), 1,
         100, 5224, 55890, 0},
        {"behind an ID3v2 tag, ID3v1 block after the stream",
         Cat({Tag(3, 0, {}, 1000), Xing(kBodyFrames, kStreamBytes), Body(), Id3v1Block("t")}), 1,
         200, 5224, 95703, 1010},
        // Without a byte count the stream runs from its first frame to the end of the file.
        {"no byte count", Cat({Tag(3, 0, {}, 1000), Xing(kBodyFrames, 0), Body(), Id3v1Block("t")}),
         1, 200, 5224, 95899, 1010},
        {"first frame across the scan's read window",
         Cat({Repeat(0, 8100), Xing(kBodyFrames, kStreamBytes), Body()}), 1, 200, 5224, 95703,
         8100},
        fallback("frame count 0", Cat({Xing(0, kStreamBytes), Body()})),
        fallback("frame count 0xFFFFFFFF", Cat({Xing(0xFFFFFFFFu, kStreamBytes), Body()})),
        fallback("more frames than the bytes could hold",
                 Cat({Xing(100000, kStreamBytes), Body()})),
        fallback("fewer frames than the bytes need", Cat({Xing(2, kStreamBytes), Body()})),
        fallback("byte count one past the file",
                 Cat({Xing(kBodyFrames, kStreamBytes + 1), Body()})),
        fallback("byte count 0xFFFFFFFF", Cat({Xing(kBodyFrames, 0xFFFFFFFFu), Body()})),
        fallback("byte count within the header's own frame", Cat({Xing(kBodyFrames, 417), Body()})),
        fallback(
            "Xing where a mono frame has it",
            Cat({WithHeader(InfoFrame(kMono128, "Xing", kBodyFrames, kStreamBytes), kMp3Header128),
                 Body()})),
        {"Xing in a Layer II frame",
         Cat({InfoFrame(kLayer2Header, "Xing", kBodyFrames, 522 + 62500), Body()}), 0, 120, 3151,
         160000, 0},
        {"Xing in the second frame only", Cat({MpegFrame(kMp3Header128), Xing(200, 62917), Body()}),
         0, 151, 3958, 128000, 0},
        {"frame cut short inside its table of contents",
         Slice(Xing(kBodyFrames, kStreamBytes), 0, 100), 0, 0, 6, 128000, 0},
    };
}

class StreamTotalsOfFiles : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(StreamTotalsOfFiles, FromTheHeaderOrAsWithoutOne) {
    const TotalsCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Path("s.mp3");
    WriteBytes(path, c.content);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    ReadId3v1(f.get());
    ReadId3v2(f.get());
    ASSERT_EQ(1, ScanFrames(f.get(), 1, 10240)) << c.name;
    EXPECT_EQ(c.firstFrameOffset, f->firstFrameOffset) << c.name;
    StreamTotals totals = StreamTotalsOf(f.get());
    EXPECT_EQ(c.fromHeader, totals.fromHeader) << c.name;
    EXPECT_EQ(c.frames, totals.frames) << c.name;
    EXPECT_EQ(c.milliseconds, totals.milliseconds) << c.name;
    EXPECT_EQ(c.bitRate, totals.bitRate) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, StreamTotalsOfFiles, ::testing::ValuesIn(TotalsCases()));

TEST(StreamTotalsOf, NothingScannedGivesNothingAndOldCountsAreNotUsed) {
    Audio f;
    StreamTotals totals = StreamTotalsOf(f.get());
    EXPECT_EQ(0u, totals.frames);
    EXPECT_EQ(0u, totals.milliseconds);
    EXPECT_EQ(0u, totals.bitRate);
    EXPECT_EQ(0, StreamTotalsOf(nullptr).fromHeader);
    // Counts beside a free-format first frame, which has no length to measure them by.
    f->fileSize = kStreamBytes;
    ASSERT_EQ(0, DecodeFrameHeader(0xFFFB0064, &f->mpeg));
    f->infoFrames = kBodyFrames;
    f->infoBytes = kStreamBytes;
    totals = StreamTotalsOf(f.get());
    EXPECT_EQ(0, totals.fromHeader);
    EXPECT_EQ(0u, totals.bitRate);
    // A new scan forgets what the last one recorded.
    TempDir dir;
    WriteBytes(dir.Path("p.mp3"), Cat({Repeat(0, 5), MpegFrames(kMp3Header128, 3)}));
    ASSERT_EQ(1, Open(f.get(), dir.Path("p.mp3").c_str(), 0));
    f->firstFrameOffset = 99;
    ASSERT_EQ(1, ScanFrames(f.get(), 1, 256));
    EXPECT_EQ(5u, f->firstFrameOffset);
    EXPECT_EQ(0u, f->infoFrames);
    EXPECT_EQ(0u, f->infoBytes);
    EXPECT_EQ(0, StreamTotalsOf(f.get()).fromHeader);
}

// The player's measured time stands for the estimate from the first frame (a stream of
// variable bit rate without a header), and a new read forgets it.
TEST(StreamTotalsOf, AMeasuredTimeStandsForTheEstimate) {
    TempDir dir;
    const std::string path = dir.Path("v.mp3");
    WriteBytes(path, Body());
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    ASSERT_EQ(1, ScanFrames(f.get(), 1, 256));
    const StreamTotals estimate = StreamTotalsOf(f.get());
    ASSERT_NE(0u, estimate.milliseconds);
    f->measuredMs = estimate.milliseconds * 3 + 7;
    const StreamTotals measured = StreamTotalsOf(f.get());
    EXPECT_EQ(estimate.milliseconds * 3 + 7, measured.milliseconds);
    EXPECT_EQ(estimate.frames, measured.frames);
    EXPECT_EQ(estimate.bitRate, measured.bitRate);
    Close(f.get());
    Reset(f.get());
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    ASSERT_EQ(1, ScanFrames(f.get(), 1, 256));
    EXPECT_EQ(estimate.milliseconds, StreamTotalsOf(f.get()).milliseconds);
}

TEST(ParseInfoHeader, CountsTableAndTheFrameTheyMustFitIn) {
    MpegInfo info;
    ASSERT_EQ(417, DecodeFrameHeader(kMp3Header128, &info));
    Bytes frame = Xing(kBodyFrames, kStreamBytes);
    InfoHeader header;
    ASSERT_EQ(1, ParseInfoHeader(frame.data(), frame.size(), info, &header));
    EXPECT_EQ(1, header.present);
    EXPECT_EQ(kBodyFrames, header.frames);
    EXPECT_EQ(kStreamBytes, header.bytes);
    EXPECT_EQ(1, header.hasToc);
    EXPECT_EQ(0, header.toc[0]);
    EXPECT_EQ(128, header.toc[50]);
    EXPECT_EQ(253, header.toc[99]);

    // The table ends at byte 152 of the frame: one byte less and the frame is cut short.
    EXPECT_EQ(1, ParseInfoHeader(frame.data(), 152, info, &header));
    EXPECT_EQ(0, ParseInfoHeader(frame.data(), 151, info, &header));
    EXPECT_EQ(0, header.present);
    EXPECT_EQ(0, ParseInfoHeader(nullptr, 417, info, &header));
    EXPECT_EQ(0, ParseInfoHeader(frame.data(), frame.size(), info, nullptr));

    // A table that falls somewhere is no table for seeking; the counts still stand.
    Bytes falling = frame;
    falling[36 + 16 + 60] = 0;
    ASSERT_EQ(1, ParseInfoHeader(falling.data(), falling.size(), info, &header));
    EXPECT_EQ(0, header.hasToc);
    EXPECT_EQ(kBodyFrames, header.frames);

    // Without the frame-count flag there is nothing to go by.
    Bytes noCount = frame;
    noCount[36 + 7] = 0x06;
    EXPECT_EQ(0, ParseInfoHeader(noCount.data(), noCount.size(), info, &header));

    // Without a table the header ends after its counts.
    Bytes noToc = frame;
    noToc[36 + 7] = 0x03;
    ASSERT_EQ(1, ParseInfoHeader(noToc.data(), 52, info, &header));
    EXPECT_EQ(0, header.hasToc);
    EXPECT_EQ(kStreamBytes, header.bytes);

    // VBRI: its counts end 54 bytes into the frame.
    Bytes vbri = InfoFrame(kMp3Header128, "VBRI", 7, 5000);
    EXPECT_EQ(0, ParseInfoHeader(vbri.data(), 53, info, &header));
    ASSERT_EQ(1, ParseInfoHeader(vbri.data(), 54, info, &header));
    EXPECT_EQ(7u, header.frames);
    EXPECT_EQ(5000u, header.bytes);
    EXPECT_EQ(0, header.hasToc);
}

// Real files: one made by the script beside it, the others from other tag libraries' test
// data, two of them cut short after the header and two with counts no file could have.
struct FixtureCase {
    const char* name;
    int fromHeader;
    uint32_t frames, milliseconds, bitRate;
};

class InfoHeaderFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(InfoHeaderFixtures, ReadWithoutFaultAndTheirTotals) {
    const FixtureCase& c = GetParam();
    Audio f;
    ASSERT_EQ(1, Open(f.get(), FixturePath(std::string("info_headers/") + c.name).c_str(), 0))
        << c.name;
    ReadId3v1(f.get());
    ReadId3v2(f.get());
    ASSERT_EQ(1, ScanFrames(f.get(), 1, 10240)) << c.name;
    StreamTotals totals = StreamTotalsOf(f.get());
    EXPECT_EQ(c.fromHeader, totals.fromHeader) << c.name;
    EXPECT_EQ(c.frames, totals.frames) << c.name;
    EXPECT_EQ(c.milliseconds, totals.milliseconds) << c.name;
    EXPECT_EQ(c.bitRate, totals.bitRate) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, InfoHeaderFixtures,
    ::testing::Values(FixtureCase{"vbr-mpeg2-mono.mp3", 1, 86, 3096, 9953},
                      FixtureCase{"m-lame.mp3", 1, 4, 104, 127782},
                      FixtureCase{"m-lame397v9short.mp3", 1, 3, 72, 40000},
                      FixtureCase{"m-silence-44-s-mpeg2.mp3", 1, 157, 3768, 17783},
                      FixtureCase{"m-silence-44-s-mpeg25.mp3", 1, 80, 3840, 8900},
                      FixtureCase{"m-bad-xing.mp3", 0, 26, 682, 48000},  // frame count 0
                      FixtureCase{"m-xing.mp3", 0, 78, 2052, 32000},  // not in the first frame
                      FixtureCase{"m-vbri.mp3", 0, 15, 409, 160000},  // cut short
                      FixtureCase{"t-lame_vbr.mp3", 0, 9, 256, 128000}));  // cut short

}  // namespace
