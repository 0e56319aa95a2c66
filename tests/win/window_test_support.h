// The real main window for the window tests: made once per suite, driven by messages.
#pragma once
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

// Dispatches every message waiting in the thread's queue.
void Pump();
// Makes the hidden strings plain, registers the class and creates and shows the main window,
// at its stored placement or as it was created, with the folder given at start (as the command
// line gives it to the entry); false when it could not be made. The About box that a first
// start posts is taken out of the queue unless firstStartAbout asks for it, so that a suite
// does not stop at a dialog it did not expect.
bool OpenMainWindow(bool storedPlacement, const char* startFolder = nullptr,
                    bool firstStartAbout = false);
// Destroys the main window, if it is still there, and dispatches what that leaves.
void CloseMainWindow();
// Selects the rows (all others deselected), focuses the first, and tells the page.
void Select(std::initializer_list<int> rows);
// Selects a tab as a click on it does: the tab control reports the change to the main window.
void ShowTab(int tab);
// Text of a control of the current page (ANSI, as tag texts are).
std::string Text(int id);
// Puts text into a control of the current page, as typing it does.
void Type(int id, const std::string& text);

// Runs action, which opens a modal dialog, and from inside the dialog's message loop runs
// script on that dialog once it shows (a visible dialog of this thread owned by owner, or by
// any window when owner is null); the script must close it. Whether the script ran.
bool WithDialog(HWND owner, const std::function<void()>& action,
                const std::function<void(HWND dialog)>& script);
// Text of a window (UTF-16, as the program's own texts reach the screen).
std::wstring WindowText(HWND window);
