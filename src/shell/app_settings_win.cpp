// The main window's side of the settings: which keys, which windows, which player.
#include "shell/settings_store.h"

#include "playback/plugin_host.h"
#include "shell/main_window.h"
#include "shell/scramble.h"
#include "shell/settings_win.h"

Settings g_settings;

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

int SaveSettings(HWND mainWindow) {
    return SaveSettings(ProgramKeys(), MainWindows(mainWindow), &g_settings, g_player);
}
