// Page dialog procedures by dialog base number.
#include "pages/pages.h"

#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"

namespace {
INT_PTR CALLBACK PlainPageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

DLGPROC PageDialogProc(int base) {
    switch (base) {
        case IDD_PAGE_ID3V1: return Id3v1PageProc;
        case IDD_PAGE_ID3V2: return Id3v2PageProc;
        case IDD_PAGE_MAKE_TAGS: return MakeTagsPageProc;
        case IDD_PAGE_RENAME: return RenamePageProc;
        case IDD_PAGE_COPY_TAGS: return CopyTagsPageProc;
        case IDD_PAGE_MPEG_INFO: return MpegInfoPageProc;
        default: return PlainPageProc;
    }
}
