// Program entry: libraries from the system folder only, splash, hidden strings, main window at its
// stored placement (showing the folder named on the command line, if any), message loop.
#include "base/library_search.h"
#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/audio_file.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything loads a library: none may come from the folder the program was
    // unpacked into.
    RestrictLibrarySearch();
    HWND splash = ShowSplash(instance);
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(instance)) return 0;
    char startFolder[kPathSize];
    // Wide: a folder named outside the ANSI code page reaches the program whole.
    CommandLineFolder(GetCommandLineW(), startFolder);
    HWND hwnd = CreateMainWindow(instance, startFolder);
    if (!hwnd) {
        if (splash) DestroyWindow(splash);
        return 0;
    }
    ShowAtStoredPlacement(hwnd);
    if (splash) DestroyWindow(splash);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    return RunMessageLoop(hwnd, accelerators);
}
