#include "window_test_support.h"

#include <windows.h>

#include "shell/main_window.h"
#include "shell/scramble.h"

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool OpenMainWindow(bool storedPlacement) {
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(GetModuleHandleW(nullptr))) return false;
    if (!CreateMainWindow(GetModuleHandleW(nullptr))) return false;
    if (storedPlacement) ShowAtStoredPlacement(g_main.hwnd);
    else ShowWindow(g_main.hwnd, SW_SHOW);
    Pump();
    return true;
}

void CloseMainWindow() {
    if (IsWindow(g_main.hwnd)) DestroyWindow(g_main.hwnd);
    Pump();
}
