// The plug-in host: installing the two embedded plug-in libraries, and the one Player that loads
// them and drives their published records (plugin_records.h). The Player's sound settings and
// their rules are in player.h; everything here calls into the libraries.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "playback/player.h"

extern Player g_player;

// --- installing --------------------------------------------------------------------------

// One embedded library as the program carries it.
struct PluginPayload {
    const uint8_t* stored;  // scrambled bytes, or null when the resource is missing
    size_t size;
    uint32_t expectedCrc;  // CRC-32 of the stored bytes (plugin_payload.h)
};

// One library file after installing: usable when the file holds exactly the embedded library
// and guard, a handle that lets no one write or delete the file, is open until it is loaded.
struct InstalledPlugin {
    char path[MAX_PATH];
    HANDLE guard;  // INVALID_HANDLE_VALUE when none
    int usable;
};

const int kPluginCount = 2;  // 0 the input library, 1 the output library

// Installs payloads[i] as folder\names[i], both checked first: 0 when a payload is missing or
// fails its check, or a file cannot be written whole (both files are then deleted); else 1. A
// file that cannot be written because another running copy holds it is used only when its
// bytes are the embedded library's; otherwise that side is left unusable.
int InstallPayloads(const PluginPayload payloads[kPluginCount], const char* folder,
                    const char* const names[kPluginCount], InstalledPlugin out[kPluginCount]);
// Closes the guards that are still open.
void ReleaseGuards(InstalledPlugin plugins[kPluginCount]);
// The folder the program writes its libraries into: "Velmora" under the user's local
// application data, made when missing; 0 when there is none.
int PluginFolder(char* out, size_t size);

// The program's start-up step: installs RCDATA 1 and 2 into PluginFolder with the hidden file
// names. 0 when a payload failed its check or was not written whole; 1 otherwise, also when
// there is nowhere to write (the program then runs without playback).
int InstallPlugins();
// Deletes the two library files InstallPlugins named, and their folder when it is left empty.
void RemovePluginFiles();
// Creates the Player, hands it the main window, loads the installed libraries that are usable,
// then lets their files go.
void StartPlayer(HWND mainWindow);
// Stops playback and unloads both libraries.
void ShutDownPlayer();

// --- the Player's operations on the plug-in records ----------------------------------------
// An operation that needs both libraries loaded does nothing and returns 0 without them.

// Stores the window and writes it into each loaded record; 1.
int PlayerSetMainWindow(Player* player, HWND window);
// Loads the input (decoder) library at path and sets its record up; 1 loaded, 0 failed.
int PlayerLoadInput(Player* player, const char* path);
// Loads the output (sound) library at path and sets its record up; 1 loaded, 0 failed.
int PlayerLoadOutput(Player* player, const char* path);
// Stops, quits and frees the input library; 1.
int PlayerUnloadInput(Player* player);
// Stops, quits and frees the output library; 1.
int PlayerUnloadOutput(Player* player);
// Stop, then both unloaded, input first; 1.
int PlayerShutDown(Player* player);
// Starts playing path; 1 whenever both are loaded, whether or not the decoder could start it.
int PlayerPlay(Player* player, const char* path);
int PlayerPause(Player* player);
int PlayerResume(Player* player);
// The decoder's pause state.
int PlayerIsPaused(const Player& player);
// Stops the decoder and closes the output when the output is playing; 1 when both are loaded.
int PlayerStop(Player* player);
// Non-zero while the output plays or holds sound (also while paused).
int PlayerIsPlaying(const Player& player);
// Length and position of the file playing, in milliseconds.
int PlayerLength(const Player& player);
int PlayerPosition(const Player& player);
// Seeks the file playing to ms; 1.
int PlayerSeek(Player* player, int ms);
// Writes the length of the file at path in milliseconds into *lengthMs; 1, or 0 without both
// libraries or a path.
int PlayerFileLength(const Player& player, const char* path, int* lengthMs);
