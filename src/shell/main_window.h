// The main window: the hub that owns every long-lived child, and the program's entry steps.
#pragma once
#include <windows.h>
#include <commctrl.h>


#include "about/gesture.h"
#include "base/controls.h"
#include "shell/layout.h"
#include "shell/page_host.h"

const int kPathBoxDropHeight = 200;  // height of the path box's drop-down list
const int kFileColumnWidth = 200;

// Process-wide state of the main window, created once in a fixed order and never re-created.
struct MainWindowState {
    HINSTANCE instance;
    HWND hwnd;
    HWND pathBox, pathEdit;
    HWND pathButtons[kPathButtons];  // "+", "-", "0"
    HWND tree;
    HIMAGELIST treeImages;
    HWND list;
    HIMAGELIST listImages;
    PageTabs tabs;
    HWND pageHost;
    HWND page;
    HWND statusBar;
    HWND panel;
    HWND tooltip;
    int pathRowHeight;
    // Splitter drag state.
    int dragVertical, dragHorizontal;
    int lastX, lastY;
    // The hidden credits gesture, fed by the moves of the vertical splitter drag.
    GestureState gesture;
};

extern MainWindowState g_main;

// Registers the main window class; 0 on failure.
int RegisterMainWindowClass(HINSTANCE instance);
// Creates the main window (the creation sequence runs inside), showing startFolder when it names
// a folder, else the first fixed disk; nullptr on failure.
HWND CreateMainWindow(HINSTANCE instance, const char* startFolder = nullptr);
// The folder named on the program's command line (as GetCommandLineW gives it: the program's
// name, then the arguments) into out (kPathSize bytes) in UTF-8, by the rules of
// FolderArgument; 1 when a folder is named, else 0 and the empty text.
int CommandLineFolder(const wchar_t* commandLine, char* out);
// Moves the window to the stored placement and shows it with the stored show command.
void ShowAtStoredPlacement(HWND hwnd);
// Splash window of the start-up, shown and painted at once; destroy it when the main window is up.
HWND ShowSplash(HINSTANCE instance);
// The message loop's keyboard step: the accelerators of the main window hwnd, but for Ctrl+Z
// and Ctrl+Y in a text box, which stay the box's own. 1 when msg became a command (it is then
// not dispatched).
int TranslateMainWindowKeys(HWND hwnd, HACCEL accelerators, MSG* msg);
// The message loop with the accelerators; returns the quit code.
int RunMessageLoop(HWND hwnd, HACCEL accelerators);

// Relays out every pane (WM_SIZE with the current client size).
void RunLayout();
// Destroys the current page and creates the selected tab's page in the current language.
void ReplacePage();
// Commands 204 and 205: puts menu, page, tab titles, column titles and tooltips in a language.
void SwitchLanguage(int command);
// Registers (add) or re-texts (update) the eight tooltips of the main window. Returns 1.
int InstallToolTips(ToolTipMode mode);
