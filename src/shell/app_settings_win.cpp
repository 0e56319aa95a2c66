// The main window's side of the settings: which keys, which windows, which player.
#include "shell/app_settings.h"

#include "base/messages.h"
#include "base/scramble.h"
#include "playback/plugin_host.h"
#include "shell/main_window.h"
#include "shell/settings_store_win.h"

namespace {
SettingsKeys ProgramKeys() {
    return MakeSettingsKeys(ProgramKeyPath(), SettingsKeyPath(), FavouritesKeyPath());
}
SettingsWindows MainWindows(HWND mainWindow) {
    SettingsWindows windows = {};
    windows.mainWindow = mainWindow;
    windows.pathBox = g_main.pathBox;
    windows.fileList = g_main.list;
    return windows;
}
}  // namespace

int LoadSettings(HWND mainWindow) {
    return LoadSettings(ProgramKeys(), MainWindows(mainWindow), &g_settings, &g_player);
}

void ApplyStoredLanguage() { SetLanguageIndex(StoredLanguage(ProgramKeys())); }

int SaveSettings(HWND mainWindow) {
    return SaveSettings(ProgramKeys(), MainWindows(mainWindow), &g_settings, g_player);
}
