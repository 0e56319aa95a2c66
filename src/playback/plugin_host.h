// The plug-in host: the one Player that loads the two plug-in libraries and drives their
// published records (plugin_records.h). The Player's sound settings and their rules are in
// player.h; everything here calls into the libraries. Paths are UTF-8.
#pragma once
#include <windows.h>

#include "playback/player.h"
// Start-up installs the libraries (plugin_install.h) before StartPlayer loads them.
#include "playback/plugin_install.h"

extern Player g_player;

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
// Starts playing path; 1 whenever both are loaded, whether or not the decoder could start it,
// with the input's answer (kInputPlayStarted, or why it could not start) in *inputResult when
// that is given.
int PlayerPlay(Player* player, const char* path, int* inputResult = nullptr);
int PlayerPause(Player* player);
int PlayerResume(Player* player);
// The decoder's pause state.
int PlayerIsPaused(const Player& player);
// Stops the decoder and closes the output, whatever the output says: a decoder waiting on a
// slow disk leaves the output empty and "not playing" while it goes on. Safe to repeat; the
// input's Stop waits at most kInputStopWaitMs. 1 when both are loaded.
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

// The input's file-length call for a thread other than the window's: the call and a reference
// to the input library of its own, so that the Player may unload meanwhile.
struct FileLengthCall {
    void (*getFileInfo)(char* file, char* title, int* lengthMs);
    HMODULE library;  // the reference, or null
};
// Takes the call; 0 without both libraries (the call is then empty).
int TakeFileLengthCall(const Player& player, FileLengthCall* call);
// The length of the file at path in milliseconds through a taken call; 0 when it has none.
int CallFileLength(const FileLengthCall& call, const char* path);
// Lets the library go; safe on an empty call.
void ReleaseFileLengthCall(FileLengthCall* call);
