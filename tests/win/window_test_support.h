// The real main window for the window tests: made once per suite, driven by messages.
#pragma once
#include <initializer_list>
#include <string>

// Dispatches every message waiting in the thread's queue.
void Pump();
// Makes the hidden strings plain, registers the class and creates and shows the main window,
// at its stored placement or as it was created, with the folder given at start (as the command
// line gives it to the entry); false when it could not be made.
bool OpenMainWindow(bool storedPlacement, const char* startFolder = nullptr);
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
