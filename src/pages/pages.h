// The tab pages: one modeless dialog each, created by the page host's owner on a tab change.
#pragma once
#include <windows.h>

// Dialog procedure of the page whose dialog base number is base (1..6).
DLGPROC PageDialogProc(int base);
