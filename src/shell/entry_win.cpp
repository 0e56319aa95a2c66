// Program entry: splash, hidden strings, main window at its stored placement (showing the folder
// named on the command line, if any), message loop.
#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "tags/audio_file.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    HWND splash = ShowSplash(instance);
    UnscrambleHiddenStrings();
    if (!RegisterMainWindowClass(instance)) return 0;
    char startFolder[kPathSize];
    FolderArgument(commandLine, startFolder);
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
