// The playback rules that need no window: the payload check, the panel's time text and channel
// clicks, and the Sound setup dialog's value texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/scramble.h"
#include "playback/length_cache.h"
#include "playback/panel_rules.h"
#include "playback/plugin_payload.h"
#include "playback/sound_values.h"
#include "plugin_api/input_play.h"

namespace {

std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

TEST(PayloadCheck, Crc32IsStartedAtZeroAndNotInverted) {
    // Values of the same CRC derived from zlib's inverted one: crc(d) ^ crc(zeros of |d|).
    const struct {
        std::vector<uint8_t> data;
        uint32_t crc;
    } cases[] = {
        {Bytes("123456789"), 0x2DFD2D88u},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xDEBB20E3u},
        {{0x00, 0x00, 0x00}, 0u},  // leading zero bytes leave a zero start unchanged
        {{}, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.crc, PayloadCrc32(c.data.data(), c.data.size()));
}

TEST(PayloadCheck, AnIntactPayloadUnscramblesAndAChangedByteIsRefused) {
    std::vector<uint8_t> library = Bytes("MZ\x90 a library with zero bytes follows");
    library.push_back(0);
    library.push_back(kScrambleKey);  // scrambles to a zero byte
    std::vector<uint8_t> stored = library;
    for (uint8_t& b : stored) b ^= kScrambleKey;
    const uint32_t crc = PayloadCrc32(stored.data(), stored.size());

    std::vector<uint8_t> plain;
    ASSERT_EQ(1, UnscramblePayload(stored.data(), stored.size(), crc, &plain));
    EXPECT_EQ(library, plain);

    for (size_t at : {size_t(0), stored.size() / 2, stored.size() - 1}) {
        std::vector<uint8_t> changed = stored;
        changed[at] ^= 0x01;
        EXPECT_EQ(0, UnscramblePayload(changed.data(), changed.size(), crc, &plain)) << at;
        EXPECT_TRUE(plain.empty());
    }
    EXPECT_EQ(0, UnscramblePayload(stored.data(), stored.size() - 1, crc, &plain));
    EXPECT_EQ(0, UnscramblePayload(nullptr, 0, 1, &plain));
}

TEST(PanelRules, TimeTextShowsMinutesAndSecondsWithoutHours) {
    const struct {
        uint32_t position, length;
        const char* text;
    } cases[] = {
        {0, 0, "00:00 / 00:00"},
        {0, 3030, "00:00 / 00:03"},
        {59999, 60000, "00:59 / 01:00"},
        {61500, 3599999, "01:01 / 59:59"},
        {0, 6000000, "00:00 / 100:00"},  // longer than 99 minutes: three digits
        {4294967295u, 4294967295u, "71582:47 / 71582:47"},
    };
    for (const auto& c : cases) {
        char text[kPanelTimeTextSize];
        PanelTimeText(c.position, c.length, text, sizeof text);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(PanelRules, ChannelClickSeeksByItsShareOfTheChannel) {
    const struct {
        int x, left, right;
        uint32_t minimum, maximum, position;
    } cases[] = {
        {60, 10, 110, 0, 3000, 1500},  // the middle
        {0, 10, 110, 0, 3000, 0},  // left of the channel: the start
        {200, 10, 110, 0, 3000, 5700},  // right of it: past the end, the slider clamps
        {35, 10, 110, 1000, 3000, 1500},
        {1009, 10, 1010, 0, 7200000, 7192800},  // two hours on a wide slider: no 32-bit wrap
        {50, 10, 10, 0, 3000, 0},  // an empty channel
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.position, ChannelClickPosition(c.x, c.left, c.right, c.minimum, c.maximum))
            << c.x << " in " << c.left << ".." << c.right;
}

TEST(SoundValues, ValueTextsKeepTheirSignAndTruncate) {
    const struct {
        SoundSlider slider;
        int position;
        const char* text;
    } cases[] = {
        {kVolumeSlider, 0, "100.0%"},      {kVolumeSlider, 1, "99.6%"},
        {kVolumeSlider, 51, "80.0%"},      {kVolumeSlider, 255, "0.0%"},
        {kBalanceSlider, 0, "0.0%"},       {kBalanceSlider, -1, "-0.7%"},
        {kBalanceSlider, 1, "0.7%"},       {kBalanceSlider, -64, "-50.3%"},
        {kBalanceSlider, -127, "-100.0%"}, {kBalanceSlider, 127, "100.0%"},
        {kLevelSlider, 0, "20.0 Db"},      {kLevelSlider, 30, "0.6 Db"},
        {kLevelSlider, 31, "0.0 Db"},      {kLevelSlider, 32, "-0.6 Db"},
        {kLevelSlider, 62, "-20.0 Db"},    {kLevelSlider, 63, "-20.6 Db"},
    };
    for (const auto& c : cases) {
        char text[kSoundValueTextSize];
        SoundValueText(c.slider, c.position, text, sizeof text);
        EXPECT_STREQ(c.text, text) << c.slider << " at " << c.position;
    }
}

// A length is found again only for the same version of the same file.
TEST(LengthCache, FindsALengthOnlyForTheVersionItWasTimedIn) {
    LengthCache cache;
    const FileStamp stamp = {1000, 5};
    StoreCachedLength(&cache, "C:\\a.mp3", stamp, 304000);
    uint32_t length = 0;
    EXPECT_EQ(1, FindCachedLength(cache, "C:\\a.mp3", stamp, &length));
    EXPECT_EQ(304000u, length);
    const struct {
        const char* path;
        FileStamp stamp;
    } misses[] = {
        {"C:\\b.mp3", stamp},
        {"C:\\a.mp3", {1001, 5}},  // tags rewritten: another size
        {"C:\\a.mp3", {1000, 6}},  // changed in place
    };
    for (const auto& m : misses) EXPECT_EQ(0, FindCachedLength(cache, m.path, m.stamp, &length));
    // A new timing of the file takes the old one's place; a file with no audio is kept too.
    StoreCachedLength(&cache, "C:\\a.mp3", {1001, 5}, 0);
    EXPECT_EQ(0, FindCachedLength(cache, "C:\\a.mp3", stamp, &length));
    EXPECT_EQ(1, FindCachedLength(cache, "C:\\a.mp3", {1001, 5}, &length));
    EXPECT_EQ(0u, length);
}

TEST(PlayFailureMessage, SaysWhyTheInputDidNotStart) {
    const struct {
        int result;
        MessageId why;
    } cases[] = {
        {kInputPlayMissing, kMsgPlayMissing},
        {kInputPlayNotMpeg, kMsgPlayNotMpeg},
        {kInputPlayNoDecoder, kMsgPlayNoDecoder},
        {kInputPlayNoOutput, kMsgPlayNoSoundDevice},
        {kInputPlayNoThread, kMsgPlayFailed},
        {77, kMsgPlayFailed},  // an input of another make
    };
    for (const auto& c : cases) EXPECT_EQ(c.why, PlayFailureMessage(c.result)) << c.result;
}

}  // namespace
