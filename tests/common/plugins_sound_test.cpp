// The input plug-in's equalizer and the output plug-in's sample gains, on generated PCM.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/equalizer.h"
#include "plugins/sample_gain.h"

namespace {

const double kPi = 3.14159265358979323846;
const uint8_t kFlat[kEqualizerBandCount] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};

// One second of a stereo sine at amplitude (share of full scale).
std::vector<int16_t> Sine(double hz, int rate, double amplitude) {
    std::vector<int16_t> pcm((size_t)rate * 2);
    for (int i = 0; i < rate; ++i)
        pcm[2 * i] = pcm[2 * i + 1] =
            (int16_t)std::lround(amplitude * 32767 * std::sin(2 * kPi * hz * i / rate));
    return pcm;
}

// Level of the left channel over the second half, in dB relative to full scale.
double Level(const std::vector<int16_t>& pcm) {
    double sum = 0;
    size_t frames = pcm.size() / 2, from = frames / 2;
    for (size_t i = from; i < frames; ++i) sum += (double)pcm[2 * i] * pcm[2 * i];
    return 10 * std::log10(sum / (frames - from) / (32768.0 * 32768.0) + 1e-30);
}

// The sine after the equalizer, fed in pieces as the decoding thread does.
std::vector<int16_t> Equalized(std::vector<int16_t> pcm, int rate, const uint8_t* bands, int preamp,
                               int on = 1) {
    Equalizer eq;
    EqualizerSetup(&eq, rate, 2);
    EqualizerConfigure(&eq, on, bands, preamp);
    const uint32_t piece = 2048;
    for (size_t at = 0; at < pcm.size() / 2; at += piece) {
        uint32_t n = (uint32_t)std::min<size_t>(piece, pcm.size() / 2 - at);
        EqualizerProcess(&eq, pcm.data() + 2 * at, n);
    }
    return pcm;
}

TEST(Equalizer, ValuesInDecibels) {
    EXPECT_DOUBLE_EQ(20.0, EqualizerValueDb(0));
    EXPECT_DOUBLE_EQ(0.0, EqualizerValueDb(31));
    EXPECT_NEAR(-0.645, EqualizerValueDb(32), 0.001);
    EXPECT_NEAR(-20.645, EqualizerValueDb(63), 0.001);
    EXPECT_DOUBLE_EQ(EqualizerValueDb(63), EqualizerValueDb(200));
}

TEST(Equalizer, EachBandLiftsItsOwnFrequency) {
    const struct {
        int band, value;
        double toneHz, changeDb, toleranceDb;
    } cases[] = {
        {0, 12, 60, 12.26, 0.1},  // +12.3 dB at the centre
        {0, 12, 3000, 0.0, 0.1},  // nothing far away
        {5, 0, 3000, 20.0, 0.1},  // +20 dB
        {4, 63, 1000, -20.65, 0.1},  // the deepest cut
        {9, 0, 16000, 20.0, 0.3},  // the top band, near the Nyquist frequency
        {2, 0, 1000, 1.5, 1.5},  // a neighbour two octaves on: a little
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " at " << c.toneHz << " Hz");
        uint8_t bands[kEqualizerBandCount];
        std::copy(kFlat, kFlat + kEqualizerBandCount, bands);
        bands[c.band] = (uint8_t)c.value;
        std::vector<int16_t> in = Sine(c.toneHz, 44100, 0.05);
        EXPECT_NEAR(c.changeDb, Level(Equalized(in, 44100, bands, 31)) - Level(in), c.toleranceDb);
    }
}

TEST(Equalizer, PreamplifierScalesEverything) {
    std::vector<int16_t> in = Sine(1000, 44100, 0.5);
    EXPECT_NEAR(-20.0, Level(Equalized(in, 44100, kFlat, 62)) - Level(in), 0.05);
}

TEST(Equalizer, OffOrNeutralLeavesSamplesUntouched) {
    std::vector<int16_t> in = Sine(440, 44100, 0.7);
    uint8_t boosted[kEqualizerBandCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(in, Equalized(in, 44100, kFlat, 31));
    EXPECT_EQ(in, Equalized(in, 44100, boosted, 0, 0));
}

TEST(Equalizer, BandsAboveTheNyquistFrequencyAreLeftOut) {
    uint8_t top[kEqualizerBandCount] = {31, 31, 31, 31, 31, 31, 31, 0, 0, 0};  // 12, 14, 16 kHz
    std::vector<int16_t> at22k = Sine(10000, 22050, 0.05), at44k = Sine(10000, 44100, 0.05);
    EXPECT_NEAR(0.0, Level(Equalized(at22k, 22050, top, 31)) - Level(at22k), 0.1);
    EXPECT_GT(Level(Equalized(at44k, 44100, top, 31)) - Level(at44k), 3.0)
        << "at 44100 Hz the same bands do reach 10 kHz";
}

TEST(Equalizer, BoostSaturatesInsteadOfWrapping) {
    std::vector<int16_t> in = Sine(1000, 44100, 0.9);
    std::vector<int16_t> out = Equalized(in, 44100, kFlat, 0);  // +20 dB
    int16_t low = 0, high = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] > 100) EXPECT_GT(out[i], 0) << i;
        if (in[i] < -100) EXPECT_LT(out[i], 0) << i;
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
    }
    EXPECT_EQ(32767, high);
    EXPECT_EQ(-32768, low);
}

TEST(SampleGain, VolumeAndBalancePerChannel) {
    const struct {
        int volume, pan;
        int32_t left, right;
    } cases[] = {
        {255, 0, 32768, 32768},  {0, 0, 0, 0},          {128, 0, 16448, 16448},
        {255, 128, 0, 32768},    {255, -128, 32768, 0}, {255, 64, 16384, 32768},
        {255, -127, 32768, 256}, {300, 500, 0, 32768},  // clamped
    };
    for (const auto& c : cases) {
        int32_t left = -1, right = -1;
        ChannelGains(c.volume, c.pan, &left, &right);
        EXPECT_EQ(c.left, left) << c.volume << " " << c.pan;
        EXPECT_EQ(c.right, right) << c.volume << " " << c.pan;
    }
}

TEST(SampleGain, AppliedToSixteenAndEightBitSamples) {
    int16_t stereo[4] = {1000, 1000, -1000, -32768};
    CopyWithGain((uint8_t*)stereo, (const uint8_t*)stereo, sizeof stereo, 16, 2, 255, 64);
    EXPECT_EQ(500, stereo[0]);  // the left side lowered by half
    EXPECT_EQ(1000, stereo[1]);
    EXPECT_EQ(-500, stereo[2]);
    EXPECT_EQ(-32768, stereo[3]);

    uint8_t mono[3] = {0, 128, 255}, quiet[3];
    CopyWithGain(quiet, mono, 3, 8, 1, 0, 128);  // a mono stream ignores the balance
    EXPECT_EQ(128, quiet[0]);
    EXPECT_EQ(128, quiet[2]);
    CopyWithGain(quiet, mono, 3, 8, 1, 255, 128);
    EXPECT_EQ(0, memcmp(mono, quiet, 3));
}

TEST(SampleGain, BytesToMilliseconds) {
    EXPECT_EQ(1000u, BytesToMs(176400, 176400));
    EXPECT_EQ(26u, BytesToMs(4608, 176400));
    EXPECT_EQ(0u, BytesToMs(4608, 0));
    EXPECT_EQ(24u * 3600 * 1000, BytesToMs(176400ull * 24 * 3600, 176400));  // no overflow
}

}  // namespace
