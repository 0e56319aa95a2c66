// Page dialog procedures by dialog base number. Each page's editing behaviour lives in its
// own source; a page without one yet shows its controls and does nothing.
#include "pages/pages.h"

namespace {
INT_PTR CALLBACK PlainPageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

DLGPROC PageDialogProc(int) { return PlainPageProc; }
