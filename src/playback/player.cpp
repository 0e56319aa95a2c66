#include "playback/player.h"

#include <cstring>

void CreatePlayer(Player* player) {
    std::memset(player, 0, sizeof *player);
    player->balance = kPlayerInitialBalance;
    player->volume = kPlayerInitialVolume;
    player->equalizerOn = 0;
    std::memset(player->bands, kEqualizerNeutral, sizeof player->bands);
    player->preamp = kEqualizerNeutral;
}

int PlayerBothLoaded(const Player& player) {
    return player.input != nullptr && player.output != nullptr ? 1 : 0;
}

int PlayerSetVolume(Player* player, uint8_t volume) {
    if (!PlayerBothLoaded(*player)) return 0;
    player->volume = volume;
    if (player->calls.setVolume) player->calls.setVolume(player->input, volume);
    return 1;
}

uint8_t PlayerVolume(const Player& player) { return player.volume; }

int PlayerSetBalance(Player* player, int8_t balance) {
    if (!PlayerBothLoaded(*player)) return 0;
    player->balance = balance;
    if (player->calls.setPan) player->calls.setPan(player->input, balance);
    return 1;
}

int8_t PlayerBalance(const Player& player) { return player.balance; }

// Stored values reach here unchecked from the registry; the decoder's equalizer knows only
// its own scale, so nothing beyond the deepest cut is handed on.
static uint8_t OnEqualizerScale(uint8_t value) {
    return value > kEqualizerMax ? kEqualizerMax : value;
}

int PlayerSetEqualizer(Player* player, int on, const uint8_t* bands, uint8_t preamp) {
    if (!PlayerBothLoaded(*player)) return 0;
    uint8_t newBands[kEqualizerBands];
    for (int i = 0; i < kEqualizerBands; ++i) {
        newBands[i] = bands ? OnEqualizerScale(bands[i]) : player->bands[i];
    }
    const uint8_t newPreamp = preamp == kPreampKeep ? player->preamp : OnEqualizerScale(preamp);
    if (player->calls.eqSet) player->calls.eqSet(player->input, on, newBands, newPreamp);
    player->equalizerOn = on;
    std::memcpy(player->bands, newBands, sizeof newBands);
    player->preamp = newPreamp;
    return 1;
}

int PlayerEqualizer(const Player& player, int* on, uint8_t* bands, uint8_t* preamp) {
    if (on) *on = player.equalizerOn;
    if (bands) std::memcpy(bands, player.bands, sizeof player.bands);
    if (preamp) *preamp = player.preamp;
    return 1;
}

void ApplyPlayerSettings(Player* player, const PlayerSettings& stored) {
    PlayerSetEqualizer(player, int(stored.equalizerOn), stored.hasBands ? stored.bands : nullptr,
                       uint8_t(stored.preamp));
    PlayerSetVolume(player, uint8_t(stored.volume));
    PlayerSetBalance(player, int8_t(uint8_t(stored.pan)));
}

PlayerSettings PlayerSettingsOf(const Player& player) {
    PlayerSettings stored{};
    int on = 0;
    uint8_t preamp = 0;
    PlayerEqualizer(player, &on, stored.bands, &preamp);
    stored.volume = PlayerVolume(player);
    // Sign-extended, as the balance has always been stored.
    stored.pan = uint32_t(int32_t(PlayerBalance(player)));
    stored.equalizerOn = uint32_t(on);
    stored.preamp = preamp;
    stored.hasBands = 1;
    return stored;
}
