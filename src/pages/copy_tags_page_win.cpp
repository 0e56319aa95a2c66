// The Copy Tags page: copies the chosen fields of every selected file from its ID3v1 tag into
// its ID3v2 tag or back. The conversions live in batch/copy_tags_logic.h; the page reads the
// direction and the boxes again for each file, since the user may change them mid-run.
#include <windows.h>
#include <windowsx.h>

#include "base/messages.h"
#include "batch/copy_tags_logic.h"
#include "batch/progress.h"
#include "browser/file_list.h"
#include "pages/batch_pages.h"
#include "pages/page_common.h"
#include "resources/resource_ids.h"

namespace {

const struct {
    int id;
    CopyField field;
} kFieldBoxes[] = {{IDC_COPY_TRACK, kCopyTrack},    {IDC_COPY_TITLE, kCopyTitle},
                   {IDC_COPY_ARTIST, kCopyArtist},  {IDC_COPY_ALBUM, kCopyAlbum},
                   {IDC_COPY_YEAR, kCopyYear},      {IDC_COPY_GENRE, kCopyGenre},
                   {IDC_COPY_COMMENT, kCopyComment}};

unsigned CheckedFields(HWND page) {
    unsigned fields = 0;
    for (const auto& box : kFieldBoxes)
        if (IsDlgButtonChecked(page, box.id) == BST_CHECKED) fields |= box.field;
    return fields;
}

// One opened file; its write, when it fails, leaves the file as it was.
StepOutcome CopyFileTags(RunFile* file, void*) {
    HWND page = file->page;
    AudioFile* audio = &file->audio;
    ReadId3v1(audio);
    ReadId3v2(audio);
    unsigned fields = CheckedFields(page);
    if (IsDlgButtonChecked(page, IDC_COPY_FROM_V1) == BST_CHECKED) {
        if (!CopyId3v1ToId3v2(audio, fields)) return kStepWriteFailed;
        return OutcomeOfWrite(WriteId3v2(audio));
    }
    if (IsDlgButtonChecked(page, IDC_COPY_TO_V1) == BST_CHECKED) {
        CopyId3v2ToId3v1(audio, fields);
        return OutcomeOfWrite(WriteId3v1(audio));
    }
    return kStepDone;
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(HWND page, HWND, LPARAM) {
    CheckRadioButton(page, IDC_COPY_FROM_V1, IDC_COPY_TO_V1, IDC_COPY_FROM_V1);
    SendMessageA(page, WM_COMMAND, CMD_REFRESH, 0);
    return TRUE;
}

void OnCommand(HWND page, int id, HWND, UINT) {
    switch (id) {
        case CMD_REFRESH:
            EnableWindow(GetDlgItem(page, IDC_COPY_RUN), SelectedRowCount() > 0);
            return;
        case IDC_COPY_SELECT_ALL:
            for (const auto& box : kFieldBoxes) CheckDlgButton(page, box.id, BST_CHECKED);
            return;
        case IDC_COPY_RUN:
            RunOverSelection(page, Msg(kMsgCopyingTags), kRunWrites, CopyFileTags, nullptr);
            return;
    }
}

}  // namespace

INT_PTR CALLBACK CopyTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(page, (HWND)wParam, lParam);
        case WM_COMMAND: OnCommand(page, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return TRUE;
    }
    return FALSE;
}
