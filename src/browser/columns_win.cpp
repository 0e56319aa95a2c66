// Building and re-titling the file list's mask columns. Cell texts are not stored: the list
// asks for them when it paints (LVN_GETDISPINFO), so a rebuild rereads no file.
#include "browser/columns.h"

#include <windows.h>
#include <commctrl.h>

#include "base/messages.h"
#include "base/settings.h"
#include "tags/text_convert.h"
#include "batch/field_codes.h"
#include "browser/browser.h"
#include "resources/resource_ids.h"

namespace {
const int kMaskColumnWidth = 100;
const int kTitleSize = 64;

void SetColumnTitle(int index, const char* titleUtf8) {
    std::wstring title = Utf8ToWide(titleUtf8);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = &title[0];
    SendMessageW(g_browser.windows.list, LVM_SETCOLUMNW, (WPARAM)index, (LPARAM)&column);
}
}  // namespace

void BuildColumns() {
    if (!g_browser.windows.list) return;
    while (SendMessageW(g_browser.windows.list, LVM_DELETECOLUMN, 1, 0)) {}
    const char* mask = g_settings.columnsMask;
    for (int k = 1; mask[k - 1]; k++) {
        char title[kTitleSize];
        ColumnTitle(mask[k - 1], title, sizeof(title));
        std::wstring wide = Utf8ToWide(title);
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = IsColumnRightAligned(mask[k - 1]) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = kMaskColumnWidth;
        column.pszText = &wide[0];
        column.iSubItem = k;
        SendMessageW(g_browser.windows.list, LVM_INSERTCOLUMNW, (WPARAM)k, (LPARAM)&column);
    }
}

void RetitleColumns() {
    if (!g_browser.windows.list) return;
    SetColumnTitle(0, Msg(kMsgColumnFile));
    const char* mask = g_settings.columnsMask;
    for (int k = 1; mask[k - 1]; k++) {
        char title[kTitleSize];
        ColumnTitle(mask[k - 1], title, sizeof(title));
        SetColumnTitle(k, title);
    }
}

namespace {

void OnColumnsInit(HWND dialog) {
    SetDlgItemTextW(dialog, IDC_COLUMNS_HELP, Utf8ToWide(Msg(kMsgColumnsHelp)).c_str());
    SendDlgItemMessageW(dialog, IDC_COLUMNS_MASK, EM_LIMITTEXT, kColumnsMaskSize - 1, 0);
    SetDlgItemTextW(dialog, IDC_COLUMNS_MASK, Utf8ToWide(g_settings.columnsMask).c_str());
}

void OnColumnsOk(HWND dialog) {
    wchar_t mask[kColumnsMaskSize] = L"";
    GetDlgItemTextW(dialog, IDC_COLUMNS_MASK, mask, kColumnsMaskSize);
    CopyUtf8(g_settings.columnsMask, kColumnsMaskSize, WideToUtf8(mask).c_str());
    BuildColumns();
    // The list asks again for every cell, the new columns' included.
    InvalidateRect(g_browser.windows.list, nullptr, TRUE);
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK ColumnsDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        OnColumnsInit(dialog);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) OnColumnsOk(dialog);
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    return TRUE;
}

}  // namespace

void ShowColumnsDialog(HWND owner) {
    DialogBoxParamW(g_browser.windows.instance, MAKEINTRESOURCEW(ResourceNumber(IDD_COLUMNS)), owner,
                    ColumnsDialogProc, 0);
}
