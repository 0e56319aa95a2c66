// Subclassing a control, one way for the whole program: through the common controls' own
// subclass chain (version 6), so no window keeps another's old procedure and any number of
// subclasses stack on one window in any order.
#pragma once
#include <windows.h>

// A subclass procedure: it sees the window's messages first and passes on what it does not
// take with CallNextSubclass.
typedef LRESULT (*SubclassHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Routes window's messages through handler; it removes itself when the window is destroyed.
// 1 on success (also when handler already subclasses window).
int SubclassControl(HWND window, SubclassHandler handler);
// Takes handler off window again (nothing when it is not on).
void RemoveSubclass(HWND window, SubclassHandler handler);
// The window's handling of a message below the subclass that is running now.
LRESULT CallNextSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
