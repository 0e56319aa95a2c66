// The playback panel: the strip along the top of the main window that plays the list's current
// file through the Player, with play, pause and stop buttons, the time text and the position
// slider.
#pragma once
#include <windows.h>

// Creates the panel (dialog 10) as a visible child of the main window. It takes the commands
// 900 (refresh for the current row), 1350 (play or resume), 1351 (pause) and 1352 (stop).
HWND CreatePlaybackPanel(HWND mainWindow);
