// The real main window for the window tests: made once per suite, driven by messages.
#pragma once

// Dispatches every message waiting in the thread's queue.
void Pump();
// Makes the hidden strings plain, registers the class and creates and shows the main window,
// at its stored placement or as it was created; false when it could not be made.
bool OpenMainWindow(bool storedPlacement);
// Destroys the main window, if it is still there, and dispatches what that leaves.
void CloseMainWindow();
