// The settings store in the registry: LoadSettings once while the main window is created,
// SaveSettings once when it closes.
//
// The settings are the user's: written under HKEY_CURRENT_USER only. The same keys under
// HKEY_LOCAL_MACHINE are never written; they are read, as the machine's defaults, only by a
// user who has no settings of their own yet. A first start that happens to run elevated must
// not hand that user's settings and Favourites (folder paths) to every other account.
#pragma once
#include <windows.h>

#include "base/settings.h"
#include "playback/player.h"

// Where the store lives. The paths are the main window's unscrambled key paths.
struct SettingsKeys {
    HKEY machineRoot;  // HKEY_LOCAL_MACHINE
    HKEY userRoot;  // HKEY_CURRENT_USER
    const char* programKey;  // created before anything is written
    const char* settingsKey;  // one value per setting
    const char* favouritesKey;  // one value per Favourites entry, rewritten at every save
};

// The windows the settings reach; any of them may be null.
struct SettingsWindows {
    HWND mainWindow;  // defaults of the placement and splitters; placement at save
    HWND pathBox;  // its drop-down list holds the Favourites
    HWND fileList;  // owner-drawn style and text colour
};

// The three paths under HKEY_CURRENT_USER, with HKEY_LOCAL_MACHINE for the defaults.
SettingsKeys MakeSettingsKeys(const char* programKey, const char* settingsKey,
                              const char* favouritesKey);
// The root LoadSettings reads: the user root when it holds the settings key, else the machine
// root (its defaults).
HKEY SettingsLoadRoot(const SettingsKeys& keys);
// The stored interface language (a LanguageIndex value), 0 when none is stored.
int StoredLanguage(const SettingsKeys& keys);
// Every value of the key path under root in enumeration order into values, names and string
// values in UTF-8 (a string with its NUL); 0 when the key cannot be opened for reading.
int ReadStoreKey(HKEY root, const char* path, std::vector<StoreValue>* values);

// Defaults, then the stored values into settings and the player, the Favourites into the path
// box, the list's style and text colour, and the language. Returns 1.
int LoadSettings(const SettingsKeys& keys, const SettingsWindows& windows, Settings* settings,
                 Player* player);
// Takes the window placement, the language and the player's sound into settings and writes
// them with the Favourites under the user root; a player without both plug-ins, whose setters
// did nothing, leaves the sound as it was loaded. 0 when the program key cannot be created
// under the user root (nothing is written), else 1.
int SaveSettings(const SettingsKeys& keys, const SettingsWindows& windows, Settings* settings,
                 const Player& player);
