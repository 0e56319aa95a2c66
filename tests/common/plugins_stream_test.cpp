// The input plug-in's stream arithmetic on built files: where the audio lies between the
// tags, how many frames it holds, and where a seek resumes.
#include <gtest/gtest.h>

#include "plugins/mpeg_stream.h"
#include "test_support.h"

using namespace vt;

namespace {

const uint32_t kHeader128 = 0xFFFB9064;  // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, 417 bytes
const uint32_t kHeader160 = 0xFFFBA064;  // the same at 160 kbit/s, 522 bytes
const uint32_t kPaddingBit = 0x200;

// A constant bit rate stream as an encoder pads it: frame k starts at floor(k x 417.96).
Bytes PaddedCbr(int frames, std::vector<uint32_t>* starts) {
    Bytes out;
    for (int k = 0; k < frames; ++k) {
        uint64_t here = (uint64_t)k * 144 * 128000 / 44100;
        uint64_t next = (uint64_t)(k + 1) * 144 * 128000 / 44100;
        if (starts) starts->push_back((uint32_t)out.size());
        Bytes frame = MpegFrame(next - here == 418 ? kHeader128 | kPaddingBit : kHeader128);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// Frames alternating between two bit rates, with no information frame.
Bytes Alternating(int frames, std::vector<uint32_t>* starts) {
    Bytes out;
    for (int k = 0; k < frames; ++k) {
        starts->push_back((uint32_t)out.size());
        Bytes frame = MpegFrame(k % 3 ? kHeader128 : kHeader160);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

Bytes ApeTag(bool withHeader) {
    Bytes item = Cat({Bytes{5, 0, 0, 0, 0, 0, 0, 0}, Str("Title"), Bytes{0}, Str("Hello")});
    auto block = [&](uint32_t flags) {
        Bytes b = Str("APETAGEX");
        for (uint32_t v : {2000u, (uint32_t)item.size() + 32, 1u, flags})
            for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
        return Cat({b, Repeat(0, 8)});
    };
    if (!withHeader) return Cat({item, block(0x00000000)});
    return Cat({block(0xA0000000), item, block(0x80000000)});
}

Bytes Lyrics3v2() {
    Bytes body = Cat({Str("LYRICSBEGIN"), Str("IND00002"), Str("10")});
    char size[7];
    snprintf(size, sizeof size, "%06zu", body.size());
    return Cat({body, Str(size), Str("LYRICS200")});
}

Bytes AppendedId3v2() {
    Bytes content = Frame24("TIT2", TextBody("Tail"));
    Bytes footer = TagHeader(4, 0x10, (uint32_t)content.size());
    footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
    return Cat({TagHeader(4, 0x10, (uint32_t)content.size()), content, footer});
}

struct Located {
    int ok;
    MpegStream stream;
};

Located Locate(const TempDir& dir, const Bytes& bytes, int table = 1) {
    std::string path = dir.Path("stream.mp3");
    WriteBytes(path, bytes);
    Located out;
    out.ok = LocateStreamOf(path.c_str(), &out.stream, table);
    return out;
}

TEST(MpegStream, AudioEndsWhereTheTrailingTagsBegin) {
    TempDir dir;
    Bytes audio = PaddedCbr(40, nullptr);
    const struct {
        const char* name;
        Bytes tail;
    } cases[] = {
        {"nothing", {}},
        {"ID3v1", Id3v1Block("Title")},
        {"APE with header, ID3v1", Cat({ApeTag(true), Id3v1Block("T")})},
        {"APE without header", ApeTag(false)},
        {"Lyrics3 v2, ID3v1", Cat({Lyrics3v2(), Id3v1Block("T")})},
        {"APE, Lyrics3 v2, ID3v1", Cat({ApeTag(true), Lyrics3v2(), Id3v1Block("T")})},
        {"appended ID3v2", AppendedId3v2()},
    };
    for (const auto& c : cases) {
        Located l = Locate(dir, Cat({audio, c.tail}));
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(audio.size(), l.stream.audioEnd) << c.name;
        EXPECT_EQ(40u, l.stream.frames) << c.name;
    }
}

TEST(MpegStream, ConstantBitRateAfterTagAndJunk) {
    TempDir dir;
    std::vector<uint32_t> starts;
    Bytes tag = Tag(3, 0, Frame23("TIT2", TextBody("Song")), 2000);
    // A stray sync word in the junk: one valid header that no second frame follows.
    Bytes junk = Cat({Repeat(0, 100), Bytes{0xFF, 0xFB, 0x90, 0x64}, Repeat(0, 196)});
    Bytes audio = PaddedCbr(1000, &starts);
    Located l = Locate(dir, Cat({tag, junk, audio, Id3v1Block("Song")}));
    ASSERT_TRUE(l.ok);
    const MpegStream& s = l.stream;
    const uint32_t start = (uint32_t)(tag.size() + junk.size());
    EXPECT_EQ(start, s.firstFrame);
    EXPECT_EQ(start, s.audioStart);
    EXPECT_EQ(start + audio.size(), s.audioEnd);
    EXPECT_EQ(1, s.constantBitRate);
    EXPECT_EQ(1000u, s.frames);
    EXPECT_EQ(26122u, s.lengthMs);  // 1000 x 1152 / 44100
    EXPECT_NEAR(128000, (int)s.averageBitRate, 100);
    EXPECT_TRUE(s.frameOffsets.empty()) << "a constant bit rate needs no table";

    // Seek points: the frame holding the time (or up to a byte before it, where padding
    // falls), the preroll before it, and the time of that frame.
    for (uint32_t k : {0u, 1u, 3u, 500u, 999u}) {
        SCOPED_TRACE(k);
        uint32_t frameMs = FrameTimeMs(s, k);
        SeekPoint exact = StreamSeekPoint(s, frameMs + 1, 0);
        EXPECT_LE(start + starts[k] - exact.offset, 1u);
        EXPECT_EQ(0u, exact.skipSamples);
        EXPECT_EQ(frameMs, exact.timeMs);
        SeekPoint rolled = StreamSeekPoint(s, frameMs + 1, 6);
        uint32_t back = k < 6 ? k : 6;
        EXPECT_LE(start + starts[k - back] - rolled.offset, 1u);
        EXPECT_EQ(back * 1152, rolled.skipSamples);
        EXPECT_EQ(frameMs, rolled.timeMs);
    }
    SeekPoint end = StreamSeekPoint(s, 30000, 6);
    EXPECT_EQ(s.audioEnd, end.offset);
    EXPECT_EQ(s.lengthMs, end.timeMs);
}

TEST(MpegStream, VariableBitRateWithoutHeaderIsWalked) {
    TempDir dir;
    std::vector<uint32_t> starts;
    Bytes audio = Alternating(300, &starts);
    Located l = Locate(dir, Cat({audio, Id3v1Block("x")}));
    ASSERT_TRUE(l.ok);
    const MpegStream& s = l.stream;
    EXPECT_EQ(0, s.constantBitRate);
    EXPECT_EQ(300u, s.frames);
    EXPECT_EQ(FrameTimeMs(s, 300), s.lengthMs);
    ASSERT_EQ(starts, s.frameOffsets);
    SeekPoint p = StreamSeekPoint(s, FrameTimeMs(s, 200) + 1, 4);
    EXPECT_EQ(starts[196], p.offset);
    EXPECT_EQ(4u * 1152, p.skipSamples);
    EXPECT_EQ(FrameTimeMs(s, 200), p.timeMs);

    Located counted = Locate(dir, audio, 0);
    EXPECT_EQ(300u, counted.stream.frames);
    EXPECT_TRUE(counted.stream.frameOffsets.empty()) << "no table unless asked";
}

// A walk left for later: an estimate from the first frame until CompleteStreamWalk gives the
// totals and the table a walk at once gives.
TEST(MpegStream, AWalkLeftForLaterEndsAsAWalkAtOnce) {
    TempDir dir;
    std::vector<uint32_t> starts;
    Bytes audio = Alternating(300, &starts);
    const std::string path = dir.Path("stream.mp3");
    WriteBytes(path, Cat({audio, Id3v1Block("x")}));
    MpegStream now, later;
    ASSERT_TRUE(LocateStreamOf(path.c_str(), &now, 1, kWalkNow));
    ASSERT_TRUE(LocateStreamOf(path.c_str(), &later, 1, kWalkLater));
    EXPECT_EQ(kWalkNone, now.walkPending);
    EXPECT_EQ(kWalkTotals, later.walkPending);
    EXPECT_TRUE(later.frameOffsets.empty());
    EXPECT_NE(now.frames, later.frames) << "the first frame's rate is not the stream's";

    AudioFile audioFile;
    Reset(&audioFile);
    ASSERT_TRUE(Open(&audioFile, path.c_str(), 0));
    EXPECT_EQ(1, CompleteStreamWalk(audioFile.handle, &later));
    Release(&audioFile);
    EXPECT_EQ(kWalkNone, later.walkPending);
    EXPECT_EQ(now.frames, later.frames);
    EXPECT_EQ(now.lengthMs, later.lengthMs);
    EXPECT_EQ(now.averageBitRate, later.averageBitRate);
    EXPECT_EQ(starts, later.frameOffsets);

    // A constant rate needs no walk; a walk of nothing pending does nothing.
    Bytes constant = MpegFrames(kHeader128, 40);
    WriteBytes(path, constant);
    MpegStream steady;
    ASSERT_TRUE(LocateStreamOf(path.c_str(), &steady, 1, kWalkLater));
    EXPECT_EQ(kWalkNone, steady.walkPending);
    EXPECT_EQ(40u, steady.frames);
    EXPECT_EQ(1, CompleteStreamWalk(nullptr, &steady));
}

TEST(MpegStream, WalkSkipsJunkBetweenFramesAndACutLastFrame) {
    TempDir dir;
    std::vector<uint32_t> starts;
    Bytes first = Alternating(10, &starts);
    Bytes second = Alternating(10, &starts);
    Bytes cut = Slice(MpegFrame(kHeader128), 0, 200);
    Located l = Locate(dir, Cat({first, Noise(333, 7), second, cut}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(20u, l.stream.frames);
}

// An encoder's information frame (MPEG-1 Layer III, joint stereo: the tag after 32 bytes of
// side information) with counts, byte total and a table of contents.
Bytes XingFrame(uint32_t frames, uint32_t bytes, const uint8_t toc[100]) {
    Bytes frame = MpegFrame(kHeader128);
    Bytes fields = Str("Xing");
    for (uint32_t v : {0x0000000Fu, frames, bytes})
        for (int i = 3; i >= 0; --i) fields.push_back((uint8_t)(v >> (8 * i)));
    fields.insert(fields.end(), toc, toc + 100);
    fields.insert(fields.end(), {0, 0, 0, 50});
    std::copy(fields.begin(), fields.end(), frame.begin() + 36);
    return frame;
}

TEST(MpegStream, InformationFrameGivesTotalsAndTableOfContents) {
    TempDir dir;
    std::vector<uint32_t> starts;
    Bytes audio = Alternating(300, &starts);
    uint8_t toc[100];
    for (int i = 0; i < 100; ++i) toc[i] = (uint8_t)(i * 256 / 100);
    Bytes xing = XingFrame(300, (uint32_t)(417 + audio.size()), toc);
    Bytes tag = Tag(3, 0, Frame23("TIT2", TextBody("Song")));
    Located l = Locate(dir, Cat({tag, Repeat(0, 100), xing, audio, Id3v1Block("Song")}));
    ASSERT_TRUE(l.ok);
    const MpegStream& s = l.stream;
    const uint32_t first = (uint32_t)tag.size() + 100;
    EXPECT_EQ(first, s.firstFrame);
    EXPECT_EQ(first + 417, s.audioStart) << "the information frame is not decoded";
    EXPECT_EQ(first + 417 + audio.size(), s.audioEnd);
    EXPECT_EQ(300u, s.frames);
    EXPECT_EQ(7836u, s.lengthMs);  // 300 x 1152 / 44100
    EXPECT_EQ(1, s.hasToc);
    EXPECT_EQ(417 + audio.size(), s.tocBytes);
    EXPECT_TRUE(s.frameOffsets.empty()) << "the table of contents seeks";
    SeekPoint half = StreamSeekPoint(s, 7836 / 2, 0);
    EXPECT_NEAR(first + s.tocBytes * 128 / 256, half.offset, 2);

    // Counts that cannot describe the file are not believed: the frames are counted.
    Bytes wrong = XingFrame(30, (uint32_t)(417 + audio.size()), toc);
    Located counted = Locate(dir, Cat({wrong, audio}));
    ASSERT_TRUE(counted.ok);
    EXPECT_EQ(300u, counted.stream.frames);
}

TEST(MpegStream, TableOfContentsPlacesTheSeek) {
    MpegStream s;
    s.first.sampleRate = 44100;
    s.first.layer = 3;
    s.first.versionCode = 10;
    s.samplesPerFrame = 1152;
    s.firstFrame = 1000;
    s.audioStart = 1417;  // after the information frame
    s.audioEnd = 1000 + 100000;
    s.frames = 1000;
    s.lengthMs = 26122;
    s.hasToc = 1;
    s.tocBytes = 100000;
    for (int i = 0; i < 100; ++i)
        s.toc[i] = (uint8_t)(i * 2);  // the first half of the
                                      // time in the first 78 %
    SeekPoint p = StreamSeekPoint(s, 26122 / 4, 0);  // 25 %: entry 50 of 256
    EXPECT_NEAR(1000 + 100000 * 50 / 256, (int)p.offset, 2);
    EXPECT_EQ(26122u / 4, p.timeMs);
    EXPECT_EQ(0u, p.skipSamples);
    SeekPoint rolled = StreamSeekPoint(s, 26122 / 4, 6);  // six frames earlier, dropped
    EXPECT_LT(rolled.offset, p.offset);
    EXPECT_EQ(26122u / 4, rolled.timeMs);
    EXPECT_NEAR(6 * 1152, (int)rolled.skipSamples, 44);
    EXPECT_EQ(s.audioStart, StreamSeekPoint(s, 0, 6).offset);
}

TEST(MpegStream, FilesWithoutMpegAudio) {
    TempDir dir;
    EXPECT_FALSE(Locate(dir, Noise(5000, 3)).ok);
    EXPECT_FALSE(Locate(dir, Tag(3, 0, Frame23("TIT2", TextBody("x")))).ok);
    Bytes freeFormat;
    for (int i = 0; i < 50; ++i)
        freeFormat = Cat({freeFormat, Bytes{0xFF, 0xFB, 0x00, 0x64}, Noise(400, 9)});
    EXPECT_FALSE(Locate(dir, freeFormat).ok) << "free format: no frame length to go by";
    MpegStream s;
    EXPECT_FALSE(LocateStreamOf(dir.Path("missing.mp3").c_str(), &s, 1));
}

TEST(MpegStream, FindFrameStartWantsTwoFramesOrTheEnd) {
    Bytes frame = MpegFrame(kHeader128);
    MpegInfo like;
    DecodeFrameHeader(kHeader128, &like);
    Bytes stray = Cat({Bytes{0xFF, 0xFB, 0x90, 0x64}, Repeat(0, 20)});
    Bytes two = Cat({stray, frame, frame});
    EXPECT_EQ((int)stray.size(), FindFrameStart(two.data(), (uint32_t)two.size(), like, 0));
    Bytes last = Cat({stray, frame});
    EXPECT_EQ(-1, FindFrameStart(last.data(), (uint32_t)last.size(), like, 0));
    EXPECT_EQ((int)stray.size(), FindFrameStart(last.data(), (uint32_t)last.size(), like, 1));
    MpegInfo other;
    DecodeFrameHeader(0xFFFD9064, &other);  // Layer II
    EXPECT_EQ(-1, FindFrameStart(two.data(), (uint32_t)two.size(), other, 1));
}

}  // namespace
