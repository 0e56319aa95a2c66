// The Player's life in the main window. The embedded plug-in libraries and the playback
// controls are not part of this build yet: installing succeeds with nothing to install, the
// Player runs with no plug-in loaded (so its setters keep their stored values), and the panel
// is shown with its buttons but does not play.
#include "playback/plugin_host.h"

#include "playback/plugin_records.h"
#include "resources/resource_ids.h"

// The Player's bands go to the input record's EQSet as they are, and each has its slider in the
// Sound setup dialog.
static_assert(kPluginEqualizerBands == kEqualizerBands, "EQSet takes the Player's bands");
static_assert(IDC_SND_BAND_COUNT == kEqualizerBands, "one slider for every band");
static_assert(IDC_SND_BAND_LAST - IDC_SND_BAND_FIRST + 1 == IDC_SND_BAND_COUNT,
              "the band sliders are numbered in one run");

Player g_player;

namespace {
INT_PTR CALLBACK PanelProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

int InstallPlugins() { return 1; }

void RemovePluginFiles() {}

void StartPlayer(HWND mainWindow) {
    CreatePlayer(&g_player);
    g_player.mainWindow = mainWindow;
}

void ShutDownPlayer() {}

HWND CreatePlaybackPanel(HWND mainWindow) {
    HWND panel = CreateDialogParamW((HINSTANCE)GetWindowLongPtrW(mainWindow, GWLP_HINSTANCE),
                                    MAKEINTRESOURCEW(IDD_PLAYBACK_PANEL), mainWindow, PanelProc, 0);
    if (panel) ShowWindow(panel, SW_SHOW);
    return panel;
}
