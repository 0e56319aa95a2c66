// The input plug-in's own Layer I and II decoder: files made from known signals (twolame's
// Layer II, the suite's own Layer I, tests/fixtures/layer12) decode to those signals, damaged
// frames decode as silence without a read or write out of bounds, and the stream cuts fed
// bytes into the same frames whatever the pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/layer12_stream.h"
#include "plugins/mpeg_layer12.h"
#include "test_support.h"

using namespace vt;

namespace {

const double kPi = 3.14159265358979323846;
const uint32_t kDelay = kLayer12FilterBankDelay;
// Samples of an encoder's start and end left out of comparisons: a window of the filter bank
// after one frame at the start, one frame and a window before the signal's end.
const uint32_t kWindowSamples = 512;

// A signal of signals.txt: per channel, a sum of tones.
struct Signal {
    int rate = 0;
    uint32_t samples = 0;
    std::vector<std::vector<std::pair<double, double>>> channels;  // (hz, amplitude)
    double At(int channel, double t) const {
        double v = 0;
        for (const auto& tone : channels[channel])
            v += tone.second * std::sin(2 * kPi * tone.first * t);
        return v;
    }
};

std::map<std::string, Signal> Signals() {
    std::map<std::string, Signal> out;
    Bytes text = ReadBytes(FixturePath("layer12/signals.txt"));
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, channel;
        Signal s;
        if (!(fields >> name >> s.rate >> s.samples)) continue;
        while (fields >> channel) {
            s.channels.emplace_back();
            std::istringstream tones(channel);
            std::string tone;
            while (std::getline(tones, tone, ',')) {
                double hz = 0, amplitude = 0;
                if (sscanf(tone.c_str(), "%lf:%lf", &hz, &amplitude) == 2)
                    s.channels.back().emplace_back(hz, amplitude);
            }
        }
        out[name] = s;
    }
    return out;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The frames of a file, header by header.
std::vector<Bytes> FramesOf(const Bytes& file) {
    std::vector<Bytes> frames;
    size_t at = 0;
    while (at + 4 <= file.size()) {
        MpegInfo info;
        int length = DecodeFrameHeader(Be32(&file[at]), &info);
        if (length <= 0 || at + (size_t)length > file.size()) break;
        frames.push_back(Slice(file, at, (size_t)length));
        at += (size_t)length;
    }
    return frames;
}

struct Decoded {
    std::vector<int16_t> pcm;  // interleaved
    int channels = 0;
    std::vector<int> results;  // per frame
};

// Decodes frames one by one with one decoder; each frame is handed over in a buffer of its
// exact size, so that the sanitizers catch any read past it.
Decoded DecodeFrames(const std::vector<Bytes>& frames, int channels, Layer12Decoder* decoder) {
    Decoded out;
    out.channels = channels;
    std::vector<int16_t> pcm(kLayer12MaxSamples * channels);
    for (const Bytes& frame : frames) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.size()]);
        memcpy(exact.get(), frame.data(), frame.size());
        uint32_t samples = 0;
        out.results.push_back(Layer12DecodeFrame(decoder, exact.get(), (uint32_t)frame.size(),
                                                 channels, pcm.data(), &samples));
        out.pcm.insert(out.pcm.end(), pcm.begin(), pcm.begin() + samples * channels);
    }
    return out;
}

Decoded DecodeFrames(const std::vector<Bytes>& frames, int channels) {
    std::unique_ptr<Layer12Decoder> decoder(new Layer12Decoder);
    Layer12Reset(decoder.get());
    return DecodeFrames(frames, channels, decoder.get());
}

int ChannelsOf(const Bytes& frame) {
    MpegInfo info;
    DecodeFrameHeader(Be32(frame.data()), &info);
    return info.channelMode == 3 ? 1 : 2;
}

// Signal-to-noise ratio in dB of one channel against the signal delayed by delay samples,
// over [from, to).
double SnrDb(const Decoded& d, const Signal& s, int channel, uint32_t delay, uint32_t from,
             uint32_t to) {
    double signal = 0, noise = 0;
    for (uint32_t n = from; n < to; ++n) {
        double want = s.At(channel, ((double)n - delay) / s.rate);
        double got = d.pcm[(size_t)n * d.channels + channel] / 32768.0;
        signal += want * want;
        noise += (got - want) * (got - want);
    }
    return 10 * std::log10(signal / (noise + 1e-30));
}

struct FixtureCase {
    const char* name;
    double minSnrDb;  // every channel; measured (twolame's at its bit rate, with intensity
                      // coding above the bound in joint stereo) less 5 dB
};

const FixtureCase kFixtures[] = {
    {"l2_44k_stereo_256.mp2", 60},
    {"l2_44k_joint_112_crc.mp2", 30},
    {"l2_44k_mono_48.mp2", 43},
    {"l2_48k_stereo_192.mp2", 52},
    {"l2_48k_mono_32.mp2", 34},
    {"l2_32k_dual_96_crc.mp2", 42},
    {"l2_32k_mono_192.mp2", 75},
    {"l2_32k_joint_128.mp2", 61},
    {"l2_24k_joint_64_crc.mp2", 24},
    {"l2_22k_mono_32.mp2", 43},
    {"l2_16k_dual_64.mp2", 50},
    // The suite's own Layer I writer spends every bit on the tones: only its rounding is left.
    {"l1_44k_mono_192.mp1", 75},
    {"l1_48k_stereo_384_crc.mp1", 75},
    {"l1_32k_joint_256.mp1", 75},
    {"l1_44k_dual_320.mp1", 75},
    {"l1_48k_joint_448.mp1", 75},
    {"l1_22k_stereo_128.mp1", 75},
    {"l1_24k_joint_96_crc.mp1", 75},
    {"l1_16k_mono_64.mp1", 75},
    {"l1_11k_mono_48.mp1", 75},
};

TEST(Layer12Decoder, DecodesEachFileToTheSignalItWasMadeFrom) {
    std::map<std::string, Signal> signals = Signals();
    ASSERT_EQ(sizeof kFixtures / sizeof kFixtures[0], signals.size()) << "signals.txt";
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signals.count(c.name));
        const Signal& s = signals[c.name];
        std::vector<Bytes> frames =
            FramesOf(ReadBytes(FixturePath(std::string("layer12/") + c.name)));
        ASSERT_FALSE(frames.empty());
        int channels = ChannelsOf(frames[0]);
        ASSERT_EQ((int)s.channels.size(), channels);
        Decoded d = DecodeFrames(frames, channels);
        MpegInfo info;
        DecodeFrameHeader(Be32(frames[0].data()), &info);
        uint32_t perFrame = SamplesPerFrame(info);
        for (size_t i = 0; i < d.results.size(); ++i)
            EXPECT_EQ(kLayer12Decoded, d.results[i]) << "frame " << i;
        ASSERT_EQ(frames.size() * perFrame * channels, d.pcm.size());
        uint32_t from = kDelay + perFrame, to = s.samples + kDelay - perFrame - kWindowSamples;
        ASSERT_LT(from + 1000, to);
        for (int ch = 0; ch < channels; ++ch) {
            double snr = SnrDb(d, s, ch, kDelay, from, to);
            EXPECT_GT(snr, c.minSnrDb) << "channel " << ch;
            RecordProperty(std::string(c.name) + " channel " + std::to_string(ch) + " SNR dB",
                           std::to_string(snr));
        }
    }
}

TEST(Layer12Decoder, TheFilterBanksDelayBy481Samples) {
    // A sample early or late leaves an error 14 dB below the signal (most of it the 16 kHz
    // tone's).
    std::map<std::string, Signal> signals = Signals();
    const Signal& s = signals["l1_44k_mono_192.mp1"];
    Decoded d = DecodeFrames(FramesOf(ReadBytes(FixturePath("layer12/l1_44k_mono_192.mp1"))), 1);
    uint32_t from = kDelay + 384, to = s.samples;
    double exact = SnrDb(d, s, 0, kDelay, from, to);
    EXPECT_GT(exact, 75);
    EXPECT_LT(SnrDb(d, s, 0, kDelay - 1, from, to), 30);
    EXPECT_LT(SnrDb(d, s, 0, kDelay + 1, from, to), 30);
}

TEST(Layer12Decoder, MixesChannelsToTheOutputsCount) {
    // A mono stream into two outputs is heard on both; a two-channel one into one output is
    // the mean of the two.
    std::vector<Bytes> mono = FramesOf(ReadBytes(FixturePath("layer12/l1_16k_mono_64.mp1")));
    Decoded one = DecodeFrames(mono, 1), both = DecodeFrames(mono, 2);
    ASSERT_EQ(one.pcm.size() * 2, both.pcm.size());
    for (size_t i = 0; i < one.pcm.size(); ++i) {
        ASSERT_EQ(one.pcm[i], both.pcm[2 * i]);
        ASSERT_EQ(one.pcm[i], both.pcm[2 * i + 1]);
    }
    std::vector<Bytes> stereo = FramesOf(ReadBytes(FixturePath("layer12/l1_22k_stereo_128.mp1")));
    Decoded two = DecodeFrames(stereo, 2), mixed = DecodeFrames(stereo, 1);
    ASSERT_EQ(mixed.pcm.size() * 2, two.pcm.size());
    for (size_t i = 0; i < mixed.pcm.size(); ++i)
        ASSERT_NEAR((two.pcm[2 * i] + two.pcm[2 * i + 1]) / 2.0, mixed.pcm[i], 1.0) << i;
}

// Bits of a frame, written and read big-endian from a bit position.
void PutBits(Bytes* frame, uint32_t at, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bit = at + i, mask = 0x80u >> (bit & 7);
        if (value >> (count - 1 - i) & 1) (*frame)[bit >> 3] |= (uint8_t)mask;
        else (*frame)[bit >> 3] &= (uint8_t)~mask;
    }
}

uint32_t GetBits(const Bytes& frame, uint32_t at, uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value = value << 1 | (frame[(at + i) >> 3] >> (7 - ((at + i) & 7)) & 1);
    return value;
}

// The frame with nothing allocated: its header, then zeros. A valid frame of silence.
Bytes Silenced(const Bytes& frame) {
    Bytes out(frame.size(), 0);
    memcpy(out.data(), frame.data(), 4);
    return out;
}

const uint32_t kHeaderBits = 32;

// Layer I mono (no CRC): 32 four-bit allocations from bit 32, then a six-bit scale factor for
// each subband allocated.
Bytes Layer1AllocationForbidden(Bytes frame) {
    PutBits(&frame, kHeaderBits + 4 * 5, 4, 15);
    return frame;
}

Bytes Layer1ScaleFactorsAllOnes(Bytes frame) {
    uint32_t at = kHeaderBits + 32 * 4;
    for (uint32_t sb = 0; sb < 32; ++sb)
        if (GetBits(frame, kHeaderBits + 4 * sb, 4)) PutBits(&frame, at, 6, 63), at += 6;
    return frame;
}

// Layer II mono at 32 kHz and 192 kbit/s (table B, no CRC): allocations of 4 bits for
// subbands 0 to 10, 3 for 11 to 22, 2 for 23 to 29. All ones ask for more bits than the
// frame has.
const uint32_t kTableBAllocationBits = 11 * 4 + 12 * 3 + 7 * 2;

Bytes Layer2AllocationsAllOnes(Bytes frame) {
    for (uint32_t i = 0; i < kTableBAllocationBits; ++i) PutBits(&frame, kHeaderBits + i, 1, 1);
    return frame;
}

// Subband 0 with three steps (allocation code 1), one scale factor, and a grouped code of 31
// in the first granule: three samples of three steps go up to 26.
Bytes Layer2GroupOutOfRange(Bytes frame) {
    std::fill(frame.begin() + 4, frame.end(), 0);
    uint32_t at = kHeaderBits;
    PutBits(&frame, at, 4, 1);  // subband 0: 3 steps; the other allocations stay 0
    at += kTableBAllocationBits;
    PutBits(&frame, at, 2, 2), at += 2;  // one scale factor for the three parts
    PutBits(&frame, at, 6, 10), at += 6;
    PutBits(&frame, at, 5, 31);
    return frame;
}

Bytes CutShort(Bytes frame) {
    frame.resize(frame.size() - 10);
    return frame;
}

TEST(Layer12Decoder, DamagedFramesDecodeAsSilenceAndTheNextOnesDecode) {
    const struct {
        const char* file;
        const char* what;
        Bytes (*damage)(Bytes);
        int result;
        bool silent;  // the frame sounds as one with nothing allocated
    } cases[] = {
        {"l1_44k_mono_192.mp1", "cut short", CutShort, kLayer12Damaged, true},
        {"l2_32k_mono_192.mp2", "cut short", CutShort, kLayer12Damaged, true},
        {"l1_44k_mono_192.mp1", "allocation 15", Layer1AllocationForbidden, kLayer12Damaged, true},
        {"l2_32k_mono_192.mp2", "allocations all ones", Layer2AllocationsAllOnes, kLayer12Damaged,
         true},
        {"l2_32k_mono_192.mp2", "grouped code out of range", Layer2GroupOutOfRange, kLayer12Damaged,
         true},
        // Index 63 lies outside the scale factors: those subbands are silent, the frame is
        // read on.
        {"l1_44k_mono_192.mp1", "scale factors all ones", Layer1ScaleFactorsAllOnes,
         kLayer12Decoded, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ": " << c.what);
        std::vector<Bytes> frames =
            FramesOf(ReadBytes(FixturePath(std::string("layer12/") + c.file)));
        ASSERT_GE(frames.size(), 5u);
        const size_t bad = 2;
        std::vector<Bytes> damaged = frames, silenced = frames;
        damaged[bad] = c.damage(frames[bad]);
        silenced[bad] = Silenced(frames[bad]);
        Decoded got = DecodeFrames(damaged, 1), quiet = DecodeFrames(silenced, 1),
                whole = DecodeFrames(frames, 1);
        EXPECT_EQ(c.result, got.results[bad]);
        for (size_t i = 0; i < frames.size(); ++i)
            if (i != bad) EXPECT_EQ(kLayer12Decoded, got.results[i]) << "frame " << i;
        ASSERT_EQ(whole.pcm.size(), got.pcm.size()) << "every frame keeps its time";
        if (c.silent) EXPECT_EQ(quiet.pcm, got.pcm);
        EXPECT_NE(whole.pcm, got.pcm);
    }
}

TEST(Layer12Decoder, RefusesWhatIsNotALayer1Or2Frame) {
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"Layer III", MpegFrame(kMp3Header128)},
        {"free format", Cat({Bytes{0xFF, 0xFD, 0x00, 0xC4}, Repeat(0x55, 400)})},
        {"no sync", Repeat(0x55, 400)},
        {"three bytes", Bytes{0xFF, 0xFD, 0xA4}},
        {"reserved sampling rate", Cat({Bytes{0xFF, 0xFD, 0xAC, 0xC4}, Repeat(0x55, 400)})},
    };
    std::unique_ptr<Layer12Decoder> decoder(new Layer12Decoder);
    Layer12Reset(decoder.get());
    std::vector<int16_t> pcm(kLayer12MaxSamples * 2, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t samples = 99;
        EXPECT_EQ(kLayer12NotDecodable,
                  Layer12DecodeFrame(decoder.get(), c.bytes.data(), (uint32_t)c.bytes.size(), 2,
                                     pcm.data(), &samples));
        EXPECT_EQ(0u, samples);
        EXPECT_EQ(7, pcm[0]) << "nothing written";
    }
}

// Feeds bytes through a stream in pieces of the given sizes (cycled), running it whenever it
// cannot take the next piece and once at the end; the PCM it gave.
std::vector<int16_t> Stream(const Bytes& bytes, const MpegInfo& first,
                            const std::vector<uint32_t>& pieces) {
    std::unique_ptr<Layer12Stream> s(new Layer12Stream);
    EXPECT_EQ(1, Layer12StreamOpen(s.get(), first));
    std::vector<int16_t> out;
    auto run = [&](int last) {
        uint32_t bytesOut = 0;
        do {
            Layer12StreamRun(s.get(), last, &bytesOut);
            out.insert(out.end(), s->pcm, s->pcm + bytesOut / 2);
        } while (s->pending);
    };
    size_t at = 0, piece = 0;
    while (at < bytes.size()) {
        uint32_t size = pieces[piece++ % pieces.size()];
        if (size > bytes.size() - at) size = (uint32_t)(bytes.size() - at);
        if (Layer12StreamRoom(s.get()) < size) run(0);
        EXPECT_GE(Layer12StreamRoom(s.get()), size);
        Layer12StreamFeed(s.get(), &bytes[at], size);
        at += size;
        run(0);
    }
    run(1);
    return out;
}

TEST(Layer12Stream, CutsFedBytesIntoTheFramesWhateverThePieces) {
    for (const char* name :
         {"l2_48k_mono_32.mp2", "l2_44k_joint_112_crc.mp2", "l1_48k_stereo_384_crc.mp1"}) {
        SCOPED_TRACE(name);
        Bytes file = ReadBytes(FixturePath(std::string("layer12/") + name));
        std::vector<Bytes> frames = FramesOf(file);
        MpegInfo first;
        DecodeFrameHeader(Be32(file.data()), &first);
        Decoded whole = DecodeFrames(frames, ChannelsOf(frames[0]));
        for (const auto& pieces :
             std::vector<std::vector<uint32_t>>{{1}, {3, 1000, 7}, {16384}, {417, 4096}}) {
            EXPECT_EQ(whole.pcm, Stream(file, first, pieces)) << pieces[0];
        }
    }
}

TEST(Layer12Stream, SkipsBytesBetweenFramesAndDropsACutLastFrame) {
    Bytes file = ReadBytes(FixturePath("layer12/l2_48k_mono_32.mp2"));
    std::vector<Bytes> frames = FramesOf(file);
    ASSERT_GE(frames.size(), 6u);
    MpegInfo first;
    DecodeFrameHeader(Be32(file.data()), &first);
    // Junk after frames 1 and 3, with stray sync bytes and a lone header that no frame follows.
    Bytes junk =
        Cat({Noise(300, 7), Bytes{0xFF, 0xFD}, Noise(50, 8), Slice(frames[2], 0, 4), Noise(20, 9)});
    Bytes joined, cut = Slice(frames.back(), 0, frames.back().size() / 2);
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        joined = Cat({joined, frames[i]});
        if (i == 1 || i == 3) joined = Cat({joined, junk});
    }
    joined = Cat({joined, cut});
    std::vector<Bytes> kept(frames.begin(), frames.end() - 1);
    std::vector<int16_t> want = DecodeFrames(kept, 1).pcm;
    EXPECT_EQ(want, Stream(joined, first, {1}));
    EXPECT_EQ(want, Stream(joined, first, {5000}));
}

TEST(Layer12Stream, RestartForgetsTheBytesAndTheSoundBefore) {
    Bytes file = ReadBytes(FixturePath("layer12/l1_44k_mono_192.mp1"));
    std::vector<Bytes> frames = FramesOf(file);
    MpegInfo first;
    DecodeFrameHeader(Be32(file.data()), &first);
    std::unique_ptr<Layer12Stream> s(new Layer12Stream);
    ASSERT_EQ(1, Layer12StreamOpen(s.get(), first));
    uint32_t bytes = 0;
    Bytes head = Cat({frames[0], frames[1], Slice(frames[2], 0, 100)});
    Layer12StreamFeed(s.get(), head.data(), (uint32_t)head.size());
    Layer12StreamRun(s.get(), 0, &bytes);
    EXPECT_EQ(2 * 384 * 2u, bytes);
    // A jump: the stream goes on at frame 5 as if it started there.
    Layer12StreamRestart(s.get());
    Bytes tail = Cat({frames[5], frames[6]});
    Layer12StreamFeed(s.get(), tail.data(), (uint32_t)tail.size());
    Layer12StreamRun(s.get(), 1, &bytes);
    std::vector<int16_t> got(s->pcm, s->pcm + bytes / 2);
    EXPECT_EQ(DecodeFrames({frames[5], frames[6]}, 1).pcm, got);
    EXPECT_EQ(0, Layer12StreamOpen(s.get(), MpegInfo{})) << "no Layer I or II header";
}

}  // namespace
