// Page dialog procedures by dialog base number. Each page's editing behaviour lives in its
// own source; a page without one yet shows its controls and does nothing.
#include "pages/pages.h"

#include "pages/page_common.h"
#include "resource_ids.h"

namespace {
INT_PTR CALLBACK PlainPageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

DLGPROC PageDialogProc(int base) {
    switch (base) {
        case IDD_PAGE_ID3V1: return Id3v1PageProc;
        case IDD_PAGE_ID3V2: return Id3v2PageProc;
        case IDD_PAGE_MPEG_INFO: return MpegInfoPageProc;
        default: return PlainPageProc;
    }
}
