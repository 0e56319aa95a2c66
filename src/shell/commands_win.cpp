// Commands and notifications of the main window.
#include "shell/commands.h"

#include "shell/main_window.h"
#include "shell/settings_store.h"
#include "resource_ids.h"

namespace {

void SetMenuCheck(HWND hwnd, int command, uint32_t on) {
    HMENU menu = GetMenu(hwnd);
    if (menu) CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void OnToggleStatusBar(HWND hwnd) {
    g_settings.showStatusBar = !g_settings.showStatusBar;
    SetMenuCheck(hwnd, CMD_VIEW_STATUS_BAR, g_settings.showStatusBar);
    ShowWindow(g_main.statusBar, g_settings.showStatusBar ? SW_SHOW : SW_HIDE);
    RunLayout();
}

void OnTogglePath(HWND hwnd) {
    g_settings.showPath = !g_settings.showPath;
    SetMenuCheck(hwnd, CMD_VIEW_PATH, g_settings.showPath);
    RunLayout();
}

void OnToggleGrid(HWND hwnd) {
    g_settings.showGrid = !g_settings.showGrid;
    SetMenuCheck(hwnd, CMD_VIEW_GRID, g_settings.showGrid);
    LONG_PTR style = GetWindowLongPtrW(g_main.list, GWL_STYLE);
    style = g_settings.showGrid ? (style | LVS_OWNERDRAWFIXED) : (style & ~(LONG_PTR)LVS_OWNERDRAWFIXED);
    SetWindowLongPtrW(g_main.list, GWL_STYLE, style);
    InvalidateRect(g_main.list, nullptr, TRUE);
}

void OnTogglePanel(HWND hwnd) {
    g_settings.showPlayDlg = !g_settings.showPlayDlg;
    SetMenuCheck(hwnd, CMD_VIEW_PLAYBACK_PANEL, g_settings.showPlayDlg);
    RunLayout();
}

}  // namespace

void HandleCommand(HWND hwnd, int command) {
    switch (command) {
    case CMD_EXIT: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
    case CMD_VIEW_STATUS_BAR: OnToggleStatusBar(hwnd); break;
    case CMD_VIEW_PATH: OnTogglePath(hwnd); break;
    case CMD_VIEW_GRID: OnToggleGrid(hwnd); break;
    case CMD_VIEW_PLAYBACK_PANEL: OnTogglePanel(hwnd); break;
    case CMD_LANGUAGE_ENGLISH:
    case CMD_LANGUAGE_RUSSIAN: SwitchLanguage(command); break;
    default: break;
    }
}

LRESULT HandleNotify(HWND hwnd, int id, NMHDR* header) {
    switch (header->code) {
    case TCN_SELCHANGE: ReplacePage(); return 0;
    }
    return DefWindowProcA(hwnd, WM_NOTIFY, (WPARAM)id, (LPARAM)header);
}
