// The Sound setup dialog: volume, balance, preamplifier and the ten-band equalizer with its
// presets, applied to the Player at once in real time or when OK is pressed.
#pragma once
#include <windows.h>

// Opens the dialog (11, or 61 in Russian) modeless and owned by owner; when one is open
// already, brings that one to the front instead. The dialog's window, or null.
HWND ShowSoundSetup(HWND owner);
// The open Sound setup dialog, or null.
HWND SoundSetupWindow();
