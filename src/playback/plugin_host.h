// The plug-in host as the main window sees it: installing the embedded plug-ins, the one
// Player, and the playback panel.
#pragma once
#include <windows.h>

#include "playback/player.h"

extern Player g_player;

// Writes the embedded plug-ins into the system directory after checking them; 0 on failure.
int InstallPlugins();
// Deletes the two plug-in files written by InstallPlugins.
void RemovePluginFiles();
// Creates the Player, hands it the main window and loads both plug-ins.
void StartPlayer(HWND mainWindow);
// Stops playback and unloads both plug-ins.
void ShutDownPlayer();
// Creates the playback panel (dialog 10) as a visible child of the main window.
HWND CreatePlaybackPanel(HWND mainWindow);
