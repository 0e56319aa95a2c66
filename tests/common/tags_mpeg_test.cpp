// DecodeFrameHeader, BitRateFor with the ISO tables, ScanFrames with its miss
// limits, and the derived values; plus the read count of the buffered scan.
#include <gtest/gtest.h>

#include "tags/audio_file.h"
#include "test_support.h"

using namespace vt;

namespace {

struct HeaderCase {
    uint32_t header;
    int length;  // -1: rejected
    int version, layer, isProtected;
    uint32_t bitRate, sampleRate;
    int padding, channelMode;
};

class FrameHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaders, Decode) {
    HeaderCase c = GetParam();
    MpegInfo info;
    // Filling every byte with 0xAB lets the memcmp below show that a rejected word left the record
    // untouched, and keeps an accepted word from passing on fields that merely happened to be
    // zero.
    memset(&info, 0xAB, sizeof info);
    MpegInfo before = info;
    int length = DecodeFrameHeader(c.header, &info);
    EXPECT_EQ(c.length, length) << std::hex << c.header;
    if (c.length < 0) {
        EXPECT_EQ(0, memcmp(&before, &info, sizeof info)) << "a rejected word changes nothing";
        return;
    }
    EXPECT_EQ(c.version, info.versionCode);
    EXPECT_EQ(c.layer, info.layer);
    EXPECT_EQ(c.isProtected, info.isProtected);
    EXPECT_EQ(c.bitRate, info.bitRate);
    EXPECT_EQ(c.sampleRate, info.sampleRate);
    EXPECT_EQ(c.padding, info.padding);
    EXPECT_EQ((uint32_t)c.channelMode, info.channelMode);
    // The returned length is also stored as frameLength; free-format words give bitRate 0 and a
    // length of just the padding (0 or 1).
    EXPECT_EQ((uint32_t)c.length, info.frameLength);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FrameHeaders,
    ::testing::Values(
        HeaderCase{0xFFFB9064, 417, 10, 3, 0, 128000, 44100, 0, 1},  // 128 kbit/s joint stereo
        HeaderCase{0xFFFB9264, 418, 10, 3, 0, 128000, 44100, 1, 1},  // padding
        HeaderCase{0xFFF39064, 261, 20, 3, 0, 80000, 22050, 0, 1},
        HeaderCase{0xFFE39064, 522, 25, 3, 0, 80000, 11025, 0, 1},
        HeaderCase{0xFFFD9064, 522, 10, 2, 0, 160000, 44100, 0, 1},
        HeaderCase{0xFFFA9064, 417, 10, 3, 1, 128000, 44100, 0, 1},  // CRC follows
        HeaderCase{0xFFFF90C4, 312, 10, 1, 0, 288000, 44100, 0, 3},  // Layer I: (12*288000/44100)*4
        HeaderCase{0xFFFF92C4, 316, 10, 1, 0, 288000, 44100, 1, 3},  // Layer I: (78 + 1)*4
        HeaderCase{0xFFF7A0C4, 348, 20, 1, 0, 160000, 22050, 0, 3},  // MPEG-2 Layer I: 87*4
        HeaderCase{0xFFF5A4C4, 576, 20, 2, 0, 96000, 24000, 0,
                   3},  // MPEG-2 Layer II: 144*96000/24000
        HeaderCase{0xFFFB0064, 0, 10, 3, 0, 0, 44100, 0, 1},  // free format
        HeaderCase{0xFFFB0264, 1, 10, 3, 0, 0, 44100, 1, 1},  // free format, padding
        HeaderCase{0xFFFB9466, -1, 0, 0, 0, 0, 0, 0, 0},  // emphasis 10
        HeaderCase{0xFFFB9C64, -1, 0, 0, 0, 0, 0, 0, 0},  // sampling index 3
        HeaderCase{0xFFFBF064, -1, 0, 0, 0, 0, 0, 0, 0},  // bit-rate index 15
        HeaderCase{0xFFF99064, -1, 0, 0, 0, 0, 0, 0, 0},  // layer 00
        HeaderCase{0xFFEB9064, -1, 0, 0, 0, 0, 0, 0, 0},  // version 01
        HeaderCase{0xFFDB9064, -1, 0, 0, 0, 0, 0, 0, 0},  // a sync bit missing
        HeaderCase{0x00000000, -1, 0, 0, 0, 0, 0, 0, 0},
        HeaderCase{0x7FFB9064, -1, 0, 0, 0, 0, 0, 0, 0}));

TEST(FrameHeaders, CopiesTheFlagBits) {
    MpegInfo info;
    // private, mode extension 3, copyright, original, emphasis 3 (CCITT J.17)
    ASSERT_EQ(417, DecodeFrameHeader(0xFFFB917F, &info));
    EXPECT_EQ(1, info.privateBit);
    EXPECT_EQ(1u, info.channelMode);
    EXPECT_EQ(3, info.modeExtension);
    EXPECT_EQ(1, info.copyright);
    EXPECT_EQ(1, info.original);
    EXPECT_EQ(3u, info.emphasis);
}

TEST(BitRates, FullIsoTables) {
    const uint32_t mpeg1[3][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
    const uint32_t mpeg2[2][16] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    for (int layer = 1; layer <= 3; ++layer)
        for (int index = 0; index < 16; ++index) {
            EXPECT_EQ(mpeg1[layer - 1][index] * 1000, BitRateFor(10, layer, index));
            uint32_t low = mpeg2[layer == 1 ? 0 : 1][index] * 1000;
            EXPECT_EQ(low, BitRateFor(20, layer, index));
            EXPECT_EQ(low, BitRateFor(25, layer, index));
        }
    // An index outside 0..15, layer 0 or an unknown version code gives 0 instead of reading past
    // the tables.
    EXPECT_EQ(0u, BitRateFor(10, 3, -1));
    EXPECT_EQ(0u, BitRateFor(10, 3, 99));
    EXPECT_EQ(0u, BitRateFor(10, 0, 9));
    EXPECT_EQ(0u, BitRateFor(30, 3, 9));
}

// ---- ScanFrames -------------------------------------------------------------------------

struct ScanCase {
    // wanted is how many frames ScanFrames should look for, and found is how many it is expected
    // to report.
    const char* name;
    Bytes content;
    int wanted, missLimit;
    int found;
    uint32_t bitRate;  // of the last decoded header (0: none)
};

class Scans : public ::testing::TestWithParam<ScanCase> {};

// Each case is written to its own file and opened before the scan; when nothing is found, the mpeg
// record must stay all zero.
TEST_P(Scans, FindFrames) {
    const ScanCase& c = GetParam();
    TempDir dir;
    std::string path = dir.Path("s.mp3");
    WriteBytes(path, c.content);
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    EXPECT_EQ(c.found, ScanFrames(f.get(), c.wanted, c.missLimit)) << c.name;
    EXPECT_EQ(c.bitRate, f->mpeg.bitRate) << c.name;
    if (c.found == 0) {
        MpegInfo zero;
        memset(&zero, 0, sizeof zero);
        EXPECT_EQ(0, memcmp(&zero, &f->mpeg, sizeof zero)) << c.name;
    }
}

Bytes Frames(int count) { return MpegFrames(kMp3Header128, count); }
const uint32_t kMpeg2Header = 0xFFF39064;  // 80 kbit/s, 261 bytes

// The miss cases bound the limit exactly: 127 leading zero bytes still reach a frame under limit
// 128, but 128 do not; misses add up over the whole scan, so 100 + 100 = 200 stop the second frame
// under limit 150 but not under 201. A tag size of 834 is two 417-byte frames, reaching just to
// the end.
std::vector<ScanCase> ScanCases() {
    std::vector<ScanCase> cases = {
        {"frame at offset 0", Frames(3), 1, 256, 1, 128000},
        {"three wanted", Frames(3), 3, 256, 3, 128000},
        {"more wanted than the file holds", Frames(2), 5, 256, 2, 128000},
        {"after a tag of size 1000", Cat({Tag(3, 0, {}, 1000), Frames(2)}), 1, 1, 1, 128000},
        // Inside a declared size, bytes that are not zero after the frames are not the tag:
        // the scan starts at the first of them.
        {"tag of size 1000, the frame one byte early",
         Cat({TagHeader(3, 0, 1000), Repeat(0, 999), Frames(2)}), 1, 1, 1, 128000},
        {"tag of size 1000 over one frame and the audio",
         Cat({TagHeader(3, 0, 1000), Frame23("TIT2", TextBody("T")), Frames(3)}), 1, 1, 1, 128000},
        {"size bytes with a top bit set",
         Cat({Str("ID3"), Bytes{3, 0, 0, 0, 0, 0x80, 0x80}, Frame23("TIT2", TextBody("T")),
              Frames(3)}),
         1, 1, 1, 128000},
        {"200 zero bytes, limit 128", Cat({Tag(3, 0, {}, 20), Repeat(0, 200), Frames(2)}), 1, 128,
         0, 0},
        {"200 zero bytes, limit 256", Cat({Tag(3, 0, {}, 20), Repeat(0, 200), Frames(2)}), 1, 256,
         1, 128000},
        {"frame at miss 128, limit 128", Cat({Repeat(0, 128), Frames(2)}), 1, 128, 0, 0},
        {"frame at miss 127, limit 128", Cat({Repeat(0, 127), Frames(2)}), 1, 128, 1, 128000},
        {"misses count over the whole scan",
         Cat({Repeat(0, 100), MpegFrame(kMp3Header128), Repeat(0, 100), Frames(2)}), 2, 150, 1,
         128000},
        {"misses under the limit",
         Cat({Repeat(0, 100), MpegFrame(kMp3Header128), Repeat(0, 100), Frames(2)}), 2, 201, 2,
         128000},
        {"last header wins", Cat({MpegFrame(kMp3Header128), MpegFrames(kMpeg2Header, 2)}), 2, 10, 2,
         80000},
        {"10000 bytes of junk, limit 10240", Cat({Repeat(0, 10000), Frames(2)}), 1, 10240, 1,
         128000},
        {"tag size beyond the file", Cat({TagHeader(3, 0, 5000), Frames(2)}), 1, 10240, 0, 0},
        {"tag size reaching exactly to the end, over audio only",
         Cat({TagHeader(3, 0, 834), Frames(2)}), 1, 1, 1, 128000},
        {"tag size reaching exactly to the end, zero bytes only",
         Cat({TagHeader(3, 0, 834), Repeat(0, 834)}), 1, 10240, 0, 0},
        {"three bytes left after the tag", Cat({TagHeader(3, 0, 0), Bytes{0xFF, 0xFB, 0x90}}), 1,
         10240, 0, 0},
        {"file of exactly 3 bytes", Bytes{0xFF, 0xFB, 0x90}, 1, 10240, 0, 0},
        {"empty file", Bytes{}, 1, 10240, 0, 0},
        {"ID3 and nothing else", Str("ID3"), 1, 10240, 0, 0},
        {"header cut short", Str("ID3\x03"), 1, 10240, 0, 0},
        {"a header in the last four bytes", Cat({Repeat(0, 50), Bytes{0xFF, 0xFB, 0x90, 0x64}}), 1,
         10240, 1, 128000},
        {"no audio at all", Noise(30000, 5), 1, 10240, 0, 0},
        {"frame after the window", Cat({Repeat(0, 9000), Frames(1)}), 1, 10240, 1, 128000},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, Scans, ::testing::ValuesIn(ScanCases()));

// 417 + 3 = 420 bytes, so after the one real frame the position is 417, which is the end minus 3,
// and the scan returns 1 though 5 were wanted and the last bytes start like a header.
TEST(ScanFrames, StopsOnceThePositionReachesTheEndMinus3) {
    // Frame lengths take the position to the end; a second, never-reached "frame" would
    // need a read past it.
    TempDir dir;
    std::string path = dir.Path("s.mp3");
    WriteBytes(path, Cat({Frames(1), Bytes{0xFF, 0xFB, 0x90}}));  // 420 bytes: stop at 417
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    EXPECT_EQ(1, ScanFrames(f.get(), 5, 10240));
}

// With 10000 zero bytes after a 1000-byte tag, a byte-by-byte search under limit 10240 would take
// thousands of reads; FileFaultArm(0) arms no fault and starts the call count checked below.
TEST(ScanFrames, CostsAFewReadsEvenWithALargeMissLimit) {
    TempDir dir;
    std::string path = dir.Path("s.mp3");
    WriteBytes(path, Cat({Tag(3, 0, {}, 1000), Repeat(0, 10000), Frames(3)}));
    Audio f;
    ASSERT_EQ(1, Open(f.get(), path.c_str(), 0));
    FileFaultArm(0);
    EXPECT_EQ(1, ScanFrames(f.get(), 1, 10240));
    EXPECT_LE(FileFaultCalls(), 6);  // one seek and read per 8 KiB window
}

// A record that was never opened and a null pointer both report 0 frames.
TEST(ScanFrames, ANullOrClosedRecordFindsNothing) {
    Audio f;
    EXPECT_EQ(0, ScanFrames(f.get(), 1, 256));
    EXPECT_EQ(0, ScanFrames(nullptr, 1, 256));
}

// ---- derived values ---------------------------------------------------------------------

TEST(DerivedValues, PlayingTimeAndFrameCount) {
    // 4000000 bytes at 128000 bit/s is 4000000*8/128000 = 250 s, and 4000000/417 frames; zero rate
    // and length must give 0 instead of dividing by zero.
    Audio f;
    f->fileSize = 4000000;
    f->mpeg.bitRate = 128000;
    f->mpeg.frameLength = 417;
    EXPECT_EQ(250u, PlayingSeconds(f.get()));
    EXPECT_EQ(4000000u / 417, FrameTotal(f.get()));
    f->mpeg.bitRate = 0;
    f->mpeg.frameLength = 0;
    EXPECT_EQ(0u, PlayingSeconds(f.get()));
    EXPECT_EQ(0u, FrameTotal(f.get()));
}

}  // namespace
