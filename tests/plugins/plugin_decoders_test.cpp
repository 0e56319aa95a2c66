// The own Layer I and II decoder held against the system's (Wine's Audio Compression Manager
// codec, where Windows has none) on the same files: sample for sample, both from the first
// frame's sound on, the two give the same sound to within two units of 16-bit PCM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode_files.h"
#include "plugin_harness.h"

using namespace vp;

namespace {

// Left out at either end: the first and last Layer II frame.
const size_t kEdgeFrames = 1152;

struct Comparison {
    int maxDifference;  // in 16-bit units
    double snrDb;  // of the own output against the system's
};

// The two outputs sample by sample, both from the first frame's sound on, over the middle.
Comparison Compare(const std::vector<int16_t>& own, const std::vector<int16_t>& acm, int channels) {
    size_t frames = std::min(own.size(), acm.size()) / channels;
    Comparison c = {0, 0};
    double signal = 0, noise = 0;
    for (size_t i = kEdgeFrames * channels; i + kEdgeFrames * channels < frames * channels; ++i) {
        int d = own[i] - acm[i];
        signal += (double)acm[i] * acm[i];
        noise += (double)d * d;
        c.maxDifference = std::max(c.maxDifference, std::abs(d));
    }
    c.snrDb = 10 * std::log10(signal / (noise + 1e-9));
    return c;
}

class DecoderComparison : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { EnableDecoders(MpegDecoders(), true); }
};

TEST_F(DecoderComparison, OwnDecoderGivesTheSystemDecodersSound) {
    std::vector<std::string> files = {Fixture("chirp.mp2"), Fixture("tone.mp1")};
    for (const char* name :
         {"l2_44k_stereo_256.mp2", "l2_44k_joint_112_crc.mp2", "l2_48k_mono_32.mp2",
          "l2_32k_dual_96_crc.mp2", "l2_24k_joint_64_crc.mp2", "l2_16k_dual_64.mp2",
          "l1_48k_stereo_384_crc.mp1", "l1_32k_joint_256.mp1", "l1_44k_dual_320.mp1",
          "l1_22k_stereo_128.mp1", "l1_16k_mono_64.mp1"})
        files.push_back(Layer12Fixture(name));
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        FileAudio audio;
        ASSERT_TRUE(ReadAudio(path, &audio));
        int channels = audio.stream.first.channelMode == 3 ? 1 : 2;
        std::vector<int16_t> own = DecodeOwn(audio), acm;
        ASSERT_TRUE(DecodeAcm(audio, &acm)) << "the system's decoder";
        EXPECT_EQ(audio.stream.frames * audio.stream.samplesPerFrame * channels, own.size());
        EXPECT_EQ(acm.size(), own.size()) << "a sample for each of the other's";
        ASSERT_GE(std::min(own.size(), acm.size()) / channels, 3 * kEdgeFrames);
        Comparison c = Compare(own, acm, channels);
        std::string file = path.substr(path.rfind('\\') + 1);
        RecordProperty(file + " max difference", c.maxDifference);
        RecordProperty(file + " SNR dB", std::to_string(c.snrDb));
        EXPECT_LE(c.maxDifference, 2);
        EXPECT_GT(c.snrDb, 75);
    }
}

}  // namespace
