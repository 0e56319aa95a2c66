// Building and re-titling the file list's mask columns. Cell texts are not stored: the list
// asks for them when it paints (LVN_GETDISPINFO), so a rebuild rereads no file.
#include "batch/columns.h"

#include <windows.h>
#include <commctrl.h>

#include "batch/field_codes.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/settings_store.h"
#include "shell/text_convert.h"

namespace {
const int kMaskColumnWidth = 100;
const int kTitleSize = 64;

void SetColumnTitle(int index, const char* titleUtf8) {
    std::wstring title = Utf8ToWide(titleUtf8);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = &title[0];
    SendMessageW(g_main.list, LVM_SETCOLUMNW, (WPARAM)index, (LPARAM)&column);
}
}  // namespace

void BuildColumns() {
    if (!g_main.list) return;
    while (SendMessageW(g_main.list, LVM_DELETECOLUMN, 1, 0)) {
    }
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
        SendMessageW(g_main.list, LVM_INSERTCOLUMNW, (WPARAM)k, (LPARAM)&column);
    }
}

void RetitleColumns() {
    if (!g_main.list) return;
    SetColumnTitle(0, Msg(kMsgColumnFile));
    const char* mask = g_settings.columnsMask;
    for (int k = 1; mask[k - 1]; k++) {
        char title[kTitleSize];
        ColumnTitle(mask[k - 1], title, sizeof(title));
        SetColumnTitle(k, title);
    }
}
