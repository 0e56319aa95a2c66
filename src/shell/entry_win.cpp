// Program entry: splash, hidden strings, main window at its stored placement, message loop.
#include "shell/main_window.h"
#include "shell/scramble.h"
#include "resource_ids.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HWND splash = ShowSplash(instance);
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(instance)) return 0;
    HWND hwnd = CreateMainWindow(instance);
    if (!hwnd) {
        if (splash) DestroyWindow(splash);
        return 0;
    }
    ShowAtStoredPlacement(hwnd);
    if (splash) DestroyWindow(splash);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    return RunMessageLoop(hwnd, accelerators);
}
