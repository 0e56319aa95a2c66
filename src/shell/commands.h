// The main window's dispatcher for menu commands and control notifications.
#pragma once
#include <windows.h>
#include <commctrl.h>

// Carries out a command number (menu, accelerator, path-row button).
void HandleCommand(HWND hwnd, int command);
// Handles a notification from the list, the tree or the tab control; its result.
LRESULT HandleNotify(HWND hwnd, int id, NMHDR* header);
// Before a popup of the main menu opens: Undo and Redo in the Edit menu name their change, or
// are greyed when there is none (or a run is going).
void UpdateMenuPopup(HMENU popup);
