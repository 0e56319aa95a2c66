// The Rename Files page: renames the selected files after their tags by a mask. The name is
// built by batch/rename_logic.h, which also keeps every file inside the folder it is shown in;
// this file reads each file, moves it and keeps its row in step.
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>

#include <cstring>

#include "base/controls.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/text_convert.h"
#include "batch/paths.h"
#include "batch/progress.h"
#include "batch/rename_logic.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/batch_pages.h"
#include "resources/resource_ids.h"

namespace {

const int kMaskLength = 255;
// The column texts need only the first frame, and a short search for it.
const int kRenameMissLimit = 256;

// Reads what the column texts of a file need; a file that cannot be read leaves the record
// empty, so its codes give empty texts and it still gets a name.
void ReadForName(AudioFile* audio, const char* path) {
    Reset(audio);
    if (!Open(audio, path, 0)) return;
    ReadId3v1(audio);
    ReadId3v2(audio);
    ScanFrames(audio, 1, kRenameMissLimit);
}

// After a move, the row shows the new name and remembers the folder the file now lies in
// below the shown one (a backslash in a tag text may have put it one level deeper).
void UpdateMovedRow(int row, const char* folder, const char* newPath) {
    const char* relative = newPath;
    size_t folderLength = strlen(folder);
    if (folderLength) relative += folderLength + (folder[folderLength - 1] == '\\' ? 0 : 1);
    FileRow* record = RowData(row);
    if (record) {
        lstrcpynA(record->subfolder, relative, kPathSize);
        FolderOfPath(record->subfolder);
    }
    char name[kPathSize];
    lstrcpynA(name, newPath, kPathSize);
    NameOfPath(name);
    SetRowName(row, name);
}

// 1 to go on with the next file, 0 when the run ends. A name that was refused before any move
// (too long, or leaving the folder) is reported like one the file system refused.
int RenameRow(HWND page, int row, const char* mask, const char* folder) {
    char path[kPathSize], newPath[kPathSize] = "";
    if (!RowPath(CurrentNode(), row, path)) return 1;
    FileRow* record = RowData(row);
    AudioFile audio;
    ReadForName(&audio, path);
    RenameStatus status =
        BuildRenamePath(mask, &audio, path, folder, record ? record->subfolder : nullptr, newPath);
    // The prompt shows where the file would have gone, even when that was refused.
    if (status == kRenameOutsideFolder) BuildRenameName(mask, &audio, path, newPath, kPathSize);
    Release(&audio);  // the file is closed before it is moved
    if (status == kRenameReady && MoveFileA(path, newPath)) {
        UpdateMovedRow(row, folder, newPath);
        return 1;
    }
    int answer =
        ShowPromptW(GetAncestor(page, GA_ROOT), FormatWithAnsi(Msg(kMsgRenameFailedContinue), path, newPath),
                    Msg(kMsgRenamingFiles), MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES;
}

// 0 when the mask is empty, 1 after a run.
int RenameFiles(HWND page) {
    char mask[kMaskLength + 1] = "";
    GetDlgItemTextA(page, IDC_RENAME_MASK, mask, sizeof mask);
    if (!mask[0]) return 0;
    char folder[kPathSize] = "";
    RowPath(CurrentNode(), -1, folder);
    ProgressWindow progress = BeginProgress(Msg(kMsgRenamingFiles), SelectedRowCount());
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
        if (!StepProgress(&progress)) break;
        if (!RenameRow(page, row, mask, folder)) break;
    }
    // Rows whose texts changed repaint themselves; the others did not change.
    EndProgress(&progress);
    return 1;
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(HWND page, HWND, LPARAM) {
    SendDlgItemMessageA(page, IDC_RENAME_MASK, EM_LIMITTEXT, kMaskLength, 0);
    SetDlgItemTextW(page, IDC_RENAME_HELP, Utf8ToWide(Msg(kMsgRenameHelp)).c_str());
    SendMessageA(page, WM_COMMAND, CMD_REFRESH, 0);
    return TRUE;
}

void OnCommand(HWND page, int id, HWND, UINT) {
    switch (id) {
        case CMD_REFRESH:
            EnableWindow(GetDlgItem(page, IDC_RENAME_RUN), SelectedRowCount() > 0);
            return;
        case IDC_RENAME_RUN: RenameFiles(page); return;
    }
}

}  // namespace

INT_PTR CALLBACK RenamePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(page, (HWND)wParam, lParam);
        case WM_COMMAND: OnCommand(page, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return TRUE;
    }
    return FALSE;
}
