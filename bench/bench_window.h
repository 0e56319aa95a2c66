// What the benchmarks that open the real main window share.
#pragma once

#include <windows.h>

#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"

// Takes back the About box a first start in a fresh prefix posts to the main window: it is a
// modal dialog that nobody would close, and the benchmark would wait for it forever.
inline void DropFirstStartAbout(HWND main) {
    MSG about;
    if (PeekMessageW(&about, main, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
        LOWORD(about.wParam) == CMD_ABOUT)
        PeekMessageW(&about, main, WM_COMMAND, WM_COMMAND, PM_REMOVE);
}

// Makes the hidden strings plain, registers the class and creates the program's main window,
// takes back the first-start About box and shows the window at its stored placement; false
// when the window could not be made.
inline bool OpenBenchWindow() {
    UnscrambleHiddenStrings();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterMainWindowClass(instance) || !CreateMainWindow(instance)) return false;
    DropFirstStartAbout(g_main.hwnd);
    ShowAtStoredPlacement(g_main.hwnd);
    return true;
}
