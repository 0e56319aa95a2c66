// Page dialog procedures by dialog base number.
#include "pages/pages.h"

#include "batch/progress.h"
#include "browser/file_list.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"

namespace {

INT_PTR CALLBACK PlainPageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Every page goes through this door. While a run or a sort is going, a page's commands (its
// buttons, its fields' changes, the row-changed command 900) are refused quietly: a second
// run, a reload of the fields or a new mark would work on what the running one has in hand.
// The run itself reads what it needs from the page before it starts. A folder scan refuses
// them too, but for the row-changed command.
template <DLGPROC page>
INT_PTR CALLBACK GuardedPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A scan only adds rows: the row-changed command still shows the selected file.
    if (msg == WM_COMMAND &&
        (BatchRunActive() || (ScanActive() && LOWORD(wParam) != CMD_REFRESH)))
        return TRUE;
    return page(hwnd, msg, wParam, lParam);
}

}  // namespace

DLGPROC PageDialogProc(int base) {
    switch (base) {
        case IDD_PAGE_ID3V1: return GuardedPageProc<Id3v1PageProc>;
        case IDD_PAGE_ID3V2: return GuardedPageProc<Id3v2PageProc>;
        case IDD_PAGE_MAKE_TAGS: return GuardedPageProc<MakeTagsPageProc>;
        case IDD_PAGE_RENAME: return GuardedPageProc<RenamePageProc>;
        case IDD_PAGE_COPY_TAGS: return GuardedPageProc<CopyTagsPageProc>;
        case IDD_PAGE_MPEG_INFO: return GuardedPageProc<MpegInfoPageProc>;
        default: return PlainPageProc;
    }
}
