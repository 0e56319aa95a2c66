// What the benchmarks that open the real main window share.
#pragma once

#include <windows.h>

#include "resources/resource_ids.h"

// Takes back the About box a first start in a fresh prefix posts to the main window: it is a
// modal dialog that nobody would close, and the benchmark would wait for it forever.
inline void DropFirstStartAbout(HWND main) {
    MSG about;
    if (PeekMessageW(&about, main, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
        LOWORD(about.wParam) == CMD_ABOUT)
        PeekMessageW(&about, main, WM_COMMAND, WM_COMMAND, PM_REMOVE);
}
