// Shared window code of the tag pages.
#include "pages/page_common.h"

#include <commctrl.h>
#include <cstring>

#include "batch/paths.h"
#include "batch/progress.h"
#include "browser/file_list.h"
#include "shell/main_window.h"
#include "tags/genres.h"

namespace {
const COLORREF kMarkBack = RGB(255, 0, 0);
const COLORREF kMarkText = RGB(255, 255, 255);
HBRUSH g_markBrush = nullptr;  // lives as long as the program: every page uses it
}  // namespace

int ShownRow() {
    if (!g_main.list) return -1;
    int row = (int)SendMessageA(g_main.list, LVM_GETNEXTITEM, (WPARAM)-1,
                                MAKELPARAM(LVNI_SELECTED | LVNI_FOCUSED, 0));
    return row >= 0 ? row : NextSelectedRow(-1);
}

void FillGenreList(HWND combo) {
    for (int n = 0; n < kGenreCount; n++) {
        int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)GenreName(n));
        if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, index, n);
    }
    int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "");
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, index, kGenreNone);
    SelectGenre(combo, kGenreNone);
}

int SelectGenre(HWND combo, int number) {
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if ((int)SendMessageA(combo, CB_GETITEMDATA, i, 0) == number) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            return 1;
        }
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)-1, 0);
    return 0;
}

int SelectedGenre(HWND combo, char* text, int cap) {
    text[0] = 0;
    int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return -1;
    int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (length >= 0 && length < cap) SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text);
    return (int)SendMessageA(combo, CB_GETITEMDATA, index, 0);
}

int IsFieldControl(HWND page, int id, HWND control) {
    HWND field = GetDlgItem(page, id);
    if (!field || !control) return 0;
    if (control == field) return 1;
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(field, &info)) return 0;
    return control == info.hwndItem || control == info.hwndList;
}

INT_PTR PaintMarked(HDC dc) {
    if (!g_markBrush) g_markBrush = CreateSolidBrush(kMarkBack);
    SetTextColor(dc, kMarkText);
    SetBkColor(dc, kMarkBack);
    return (INT_PTR)g_markBrush;
}

void RunOverSelection(HWND page, const char* captionUtf8, FileWork work, const void* context) {
    ProgressWindow progress = BeginProgress(captionUtf8, SelectedRowCount());
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
        if (!StepProgress(&progress)) break;
        char path[kPathSize], name[kPathSize];
        if (!RowPath(CurrentNode(), row, path)) continue;
        strcpy(name, path);
        NameOfPath(name);
        AudioFile audio;
        OpenOutcome outcome = OpenForWriting(&audio, path, name, page, captionUtf8);
        if (outcome == kOpenStop) break;
        if (outcome == kOpenSkip) continue;
        int written = work(&audio, context);
        Release(&audio);
        RefreshRow(row);
        // The engine leaves a file whose write failed as it was; the user decides whether the
        // rest of the selection is still worth trying.
        if (!written && !ContinueAfterWriteError(name, page, captionUtf8)) break;
    }
    RedrawVisibleRows();
    EndProgress(&progress);
}
