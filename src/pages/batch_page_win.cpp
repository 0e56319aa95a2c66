// The message handlers of the Make Tags, Rename Files and Copy Tags pages. A page is created
// anew whenever it is shown, so nothing here outlives it: the mask starts empty every time.
#include "pages/batch_page.h"

#include "browser/file_list.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"

namespace {

BOOL OnInitDialog(const BatchPage* shape, HWND page) {
    if (const MaskBoxes* mask = shape->mask) {
        SendDlgItemMessageW(page, mask->maskBox, EM_LIMITTEXT, kMaskLength, 0);
        SetControlText(page, mask->helpBox, Msg(mask->help));
    }
    if (shape->setUp) shape->setUp(page);
    SendMessageW(page, WM_COMMAND, CMD_REFRESH, 0);
    return TRUE;
}

void OnCommand(const BatchPage* shape, HWND page, int id) {
    if (id == CMD_REFRESH) EnableWindow(GetDlgItem(page, shape->runButton), SelectedRowCount() > 0);
    else if (id == shape->runButton) shape->run(page);
    else if (shape->command) shape->command(page, id);
}

}  // namespace

INT_PTR BatchPageProc(const BatchPage* shape, HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(shape, page);
        case WM_COMMAND: OnCommand(shape, page, LOWORD(wParam)); return TRUE;
    }
    return FALSE;
}
