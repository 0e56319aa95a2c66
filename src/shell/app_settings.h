// The program's settings while it runs, loaded once at creation and saved once at close.
#pragma once
#include <windows.h>

#include "base/settings.h"

// Loads the settings from the registry into g_settings, the player and the main window's
// children (keys from the unscrambled hidden strings). Returns 1.
int LoadSettings(HWND mainWindow);
// Sets the interface language to the stored one (English when none is stored) before the
// settings are loaded, for a message shown while the main window is still being made.
void ApplyStoredLanguage();
// Stores g_settings, the placement, the player's sound and the Favourites; 0 when nothing could be
// stored.
int SaveSettings(HWND mainWindow);
