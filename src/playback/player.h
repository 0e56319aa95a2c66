// The Player: drives the input (decoder) and output plug-ins and keeps the sound settings the
// user hears, volume, balance and equalizer, so that they survive between runs (settings.h).
//
// The published plug-in records (In_Module, Out_Module) are loaded and bound by the plug-in
// host; this record sees them only as pointers, and reaches the three sound calls of the input
// record through PlayerInputCalls, which keeps these rules free of the plug-in ABI.
#pragma once
#include <cstdint>

#include "base/settings.h"

struct In_Module;
struct Out_Module;

// Equalizer scale of the bands and the preamplifier: 0 the highest boost, 31 neutral,
// 63 the deepest cut.
const uint8_t kEqualizerNeutral = 31;
const uint8_t kEqualizerMax = 63;
const uint8_t kPlayerInitialVolume = 255;
const int8_t kPlayerInitialBalance = 0;

// The input record's sound calls, bound by the plug-in host when it loads the input record.
// A call left null is skipped.
struct PlayerInputCalls {
    void (*setVolume)(In_Module* input, int volume);
    void (*setPan)(In_Module* input, int pan);
    void (*eqSet)(In_Module* input, int on, const uint8_t bands[kEqualizerBands], int preamp);
};

struct Player {
    In_Module* input;  // loaded input record, or null
    Out_Module* output;  // loaded output record, or null
    void* inputLibrary;  // library handles (HMODULE), or null
    void* outputLibrary;
    void* mainWindow;  // HWND handed to both plug-ins
    int8_t balance;  // negative left, 0 centre, positive right
    uint8_t volume;  // 0 .. 255
    int equalizerOn;  // 0 off, nonzero on
    uint8_t bands[kEqualizerBands];  // 60, 170, 310, 600 Hz, 1, 3, 6, 12, 14, 16 kHz; 0 .. 63
    uint8_t preamp;  // 0 .. 63
    PlayerInputCalls calls;
};

// Sets every field to its initial value: nothing loaded, volume 255, balance 0, equalizer off,
// bands and preamplifier neutral.
void CreatePlayer(Player* player);
// 1 when both the input and the output record are present, else 0.
int PlayerBothLoaded(const Player& player);

// Both loaded: stores volume and hands it to the input plug-in, 1. Otherwise nothing, 0.
int PlayerSetVolume(Player* player, uint8_t volume);
// The stored volume.
uint8_t PlayerVolume(const Player& player);
// Both loaded: stores balance and hands it to the input plug-in, 1. Otherwise nothing, 0.
int PlayerSetBalance(Player* player, int8_t balance);
// The stored balance.
int8_t PlayerBalance(const Player& player);
// Both loaded: bands null keeps the stored bands, preamp kPreampKeep keeps the stored
// preamplifier; values above 63 count as 63. Calls the input's EQSet with the result, then
// stores it, 1. Otherwise nothing, 0.
int PlayerSetEqualizer(Player* player, int on, const uint8_t* bands, uint8_t preamp);
// Copies the stored switch, bands and preamplifier into every out-argument that is not null; 1.
int PlayerEqualizer(const Player& player, int* on, uint8_t* bands, uint8_t* preamp);

// Hands the stored sound settings to the player: equalizer, then volume, then balance.
void ApplyPlayerSettings(Player* player, const PlayerSettings& stored);
// The player's current sound settings, as they are stored at exit.
PlayerSettings PlayerSettingsOf(const Player& player);
