// The shape the Make Tags, Rename Files and Copy Tags pages share: an action button enabled
// while rows are selected, and for the mask pages a mask box and a help text. Each page's own
// part is described by one record and driven by one set of message handlers.
#pragma once
#include <windows.h>

#include "base/messages.h"

// The mask box of a page that works by a mask, and the help beside it.
struct MaskBoxes {
    int maskBox;  // edit box, at most kMaskLength characters
    int helpBox;  // read-only box showing help
    MessageId help;
};

// What one batch page is made of.
struct BatchPage {
    const MaskBoxes* mask;  // nullptr for a page without a mask
    int runButton;  // enabled exactly while at least one row is selected
    // The page's run over the selection, started by the run button: 1 after a run, 0 when
    // nothing was done or the user cancelled it.
    int (*run)(HWND page);
    // The page's own set-up when it is created; nullptr for none.
    void (*setUp)(HWND page);
    // The page's other commands (not the refresh or the run button); nullptr for none.
    void (*command)(HWND page, int id);
};

// Dialog procedure of a batch page described by shape.
INT_PTR BatchPageProc(const BatchPage* shape, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
