#include "window_test_support.h"

#include <windows.h>
#include <commctrl.h>

#include "shell/main_window.h"
#include "base/scramble.h"
#include "resources/resource_ids.h"

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool OpenMainWindow(bool storedPlacement, const char* startFolder) {
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(GetModuleHandleW(nullptr))) return false;
    if (!CreateMainWindow(GetModuleHandleW(nullptr), startFolder)) return false;
    if (storedPlacement) ShowAtStoredPlacement(g_main.hwnd);
    else ShowWindow(g_main.hwnd, SW_SHOW);
    Pump();
    return true;
}

void CloseMainWindow() {
    if (IsWindow(g_main.hwnd)) DestroyWindow(g_main.hwnd);
    Pump();
}

// Selects the rows (all others deselected), focuses the first, and tells the page.
void Select(std::initializer_list<int> rows) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
    bool first = true;
    for (int row : rows) {
        state.state = LVIS_SELECTED | (first ? LVIS_FOCUSED : 0);
        SendMessageA(g_main.list, LVM_SETITEMSTATE, row, (LPARAM)&state);
        first = false;
    }
    SendMessageA(g_main.page, WM_COMMAND, CMD_REFRESH, 0);
}

void ShowTab(int tab) {
    SendMessageA(g_main.tabs.hwnd, TCM_SETCURSEL, tab, 0);
    NMHDR header = {g_main.tabs.hwnd, IDC_PAGE_TABS, (UINT)TCN_SELCHANGE};
    SendMessageA(g_main.hwnd, WM_NOTIFY, IDC_PAGE_TABS, (LPARAM)&header);
    Pump();
}

std::string Text(int id) {
    char text[1024] = {};
    GetDlgItemTextA(g_main.page, id, text, sizeof text);
    return text;
}

void Type(int id, const std::string& text) { SetDlgItemTextA(g_main.page, id, text.c_str()); }
