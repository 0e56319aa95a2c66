// Program entry: splash, hidden strings, main window at its stored placement, message loop.
#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"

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
