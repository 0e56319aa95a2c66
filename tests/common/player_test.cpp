// The Player's sound settings: what its setters store and hand to the input plug-in, and that
// they do nothing until both plug-ins are loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "playback/player.h"

namespace {

std::vector<std::string> gCalls;

void RecordVolume(In_Module*, int volume) { gCalls.push_back("volume " + std::to_string(volume)); }
void RecordPan(In_Module*, int pan) { gCalls.push_back("pan " + std::to_string(pan)); }
void RecordEq(In_Module*, int on, const uint8_t bands[kEqualizerBands], int preamp) {
    std::string call = "eq " + std::to_string(on);
    for (int i = 0; i < kEqualizerBands; ++i) call += " " + std::to_string(bands[i]);
    gCalls.push_back(call + " / " + std::to_string(preamp));
}

char gInput, gOutput;

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreatePlayer(&player);
        player.calls = {RecordVolume, RecordPan, RecordEq};
        gCalls.clear();
    }
    void Load() {
        player.input = reinterpret_cast<In_Module*>(&gInput);
        player.output = reinterpret_cast<Out_Module*>(&gOutput);
    }
    Player player;
};

TEST_F(PlayerTest, InitialSound) {
    EXPECT_EQ(0, PlayerBothLoaded(player));
    EXPECT_EQ(255, PlayerVolume(player));
    EXPECT_EQ(0, PlayerBalance(player));
    int on = -1;
    uint8_t bands[kEqualizerBands] = {};
    uint8_t preamp = 0;
    EXPECT_EQ(1, PlayerEqualizer(player, &on, bands, &preamp));
    EXPECT_EQ(0, on);
    for (uint8_t band : bands) EXPECT_EQ(31, band);
    EXPECT_EQ(31, preamp);
}

TEST_F(PlayerTest, SettersDoNothingUnlessBothPluginsAreLoaded) {
    const uint8_t bands[kEqualizerBands] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int which = 0; which < 3; ++which) {
        player.input = which == 1 ? reinterpret_cast<In_Module*>(&gInput) : nullptr;
        player.output = which == 2 ? reinterpret_cast<Out_Module*>(&gOutput) : nullptr;
        EXPECT_EQ(0, PlayerSetVolume(&player, 10));
        EXPECT_EQ(0, PlayerSetBalance(&player, -10));
        EXPECT_EQ(0, PlayerSetEqualizer(&player, 1, bands, 5));
        EXPECT_EQ(255, PlayerVolume(player));
        EXPECT_EQ(0, PlayerBalance(player));
        int on = -1;
        uint8_t preamp = 0;
        PlayerEqualizer(player, &on, nullptr, &preamp);
        EXPECT_EQ(0, on);
        EXPECT_EQ(31, preamp);
    }
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PlayerTest, VolumeAndBalanceAreStoredAndHandedToTheInput) {
    Load();
    EXPECT_EQ(1, PlayerSetVolume(&player, 0));
    EXPECT_EQ(1, PlayerSetBalance(&player, -127));
    EXPECT_EQ(1, PlayerSetBalance(&player, 127));
    EXPECT_EQ(0, PlayerVolume(player));
    EXPECT_EQ(127, PlayerBalance(player));
    EXPECT_EQ((std::vector<std::string>{"volume 0", "pan -127", "pan 127"}), gCalls);
}

TEST_F(PlayerTest, EqualizerKeepsWhatIsNotGiven) {
    Load();
    // Preamplifier 255 and no bands: only the switch changes.
    EXPECT_EQ(1, PlayerSetEqualizer(&player, 1, nullptr, kPreampKeep));
    const uint8_t bands[kEqualizerBands] = {0, 10, 20, 30, 40, 50, 60, 63, 1, 2};
    EXPECT_EQ(1, PlayerSetEqualizer(&player, 1, bands, kPreampKeep));
    EXPECT_EQ(1, PlayerSetEqualizer(&player, 0, nullptr, 7));
    EXPECT_EQ((std::vector<std::string>{"eq 1 31 31 31 31 31 31 31 31 31 31 / 31",
                                        "eq 1 0 10 20 30 40 50 60 63 1 2 / 31",
                                        "eq 0 0 10 20 30 40 50 60 63 1 2 / 7"}),
              gCalls);
    int on = -1;
    uint8_t stored[kEqualizerBands] = {};
    uint8_t preamp = 0;
    PlayerEqualizer(player, &on, stored, &preamp);
    EXPECT_EQ(0, on);
    EXPECT_EQ(0, std::memcmp(bands, stored, kEqualizerBands));
    EXPECT_EQ(7, preamp);
}

// The registry holds any byte; the decoder's equalizer only knows 0 .. 63.
TEST_F(PlayerTest, EqualizerValuesBeyondTheScaleCountAsTheDeepestCut) {
    Load();
    const uint8_t bands[kEqualizerBands] = {64, 200, 254, 255, 63, 0, 31, 31, 31, 31};
    EXPECT_EQ(1, PlayerSetEqualizer(&player, 1, bands, 100));
    EXPECT_EQ((std::vector<std::string>{"eq 1 63 63 63 63 63 0 31 31 31 31 / 63"}), gCalls);
    uint8_t stored[kEqualizerBands] = {};
    uint8_t preamp = 0;
    PlayerEqualizer(player, nullptr, stored, &preamp);
    EXPECT_EQ(63, stored[1]);
    EXPECT_EQ(63, preamp);
}

}  // namespace
