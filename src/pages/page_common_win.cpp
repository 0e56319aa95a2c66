// Shared window code of the tag pages: the genre list, the field marks and the batch loop.
#include "pages/page_common.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "base/controls.h"
#include "base/paths.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "tags/genres.h"
#include "tags/text_convert.h"

namespace {
HBRUSH g_markBrush = nullptr;  // lives as long as the program: every page uses it
}  // namespace

namespace {

// text cut to its first maxUnits UTF-16 units, never between the two halves of a pair.
std::wstring FirstUnits(std::wstring text, size_t maxUnits) {
    if (text.size() <= maxUnits) return text;
    text.resize(maxUnits);
    if (!text.empty() && IS_HIGH_SURROGATE(text.back())) text.pop_back();
    return text;
}

std::wstring ControlWideText(HWND page, int id) { return WindowTextWide(GetDlgItem(page, id)); }

}  // namespace

std::string ControlText(HWND page, int id) { return WindowTextUtf8(GetDlgItem(page, id)); }

void ControlTextInto(HWND page, int id, char* out, size_t cap, size_t maxUnits) {
    const std::wstring text = FirstUnits(ControlWideText(page, id), maxUnits);
    CopyUtf8(out, cap, WideToUtf8(text.c_str()).c_str());
}

void SetControlText(HWND page, int id, const char* text, size_t maxUnits) {
    SetDlgItemTextW(page, id, FirstUnits(Utf8ToWide(text), maxUnits).c_str());
}

void FillGenreList(HWND combo) {
    for (int n = 0; n < kGenreCount; n++) {
        int index =
            (int)SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)Utf8ToWide(GenreName(n)).c_str());
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, n);
    }
    int index = (int)SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)L"");
    if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, kGenreNone);
    SelectGenre(combo, kGenreNone);
}

int SelectGenre(HWND combo, int number) {
    int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if ((int)SendMessageW(combo, CB_GETITEMDATA, i, 0) == number) {
            SendMessageW(combo, CB_SETCURSEL, i, 0);
            return 1;
        }
    SendMessageW(combo, CB_SETCURSEL, (WPARAM)-1, 0);
    return 0;
}

int SelectedGenre(HWND combo, char* text, int cap) {
    text[0] = 0;
    int index = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return -1;
    int length = (int)SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length > 0) {
        std::wstring entry((size_t)length + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, index, (LPARAM)&entry[0]);
        CopyUtf8(text, (size_t)cap, WideToUtf8(entry.c_str()).c_str());
    }
    return (int)SendMessageW(combo, CB_GETITEMDATA, index, 0);
}

namespace {

// 1 when control is the dialog item id or, for a combo box, its edit or drop-down list.
int IsFieldControl(HWND page, int id, HWND control) {
    HWND field = GetDlgItem(page, id);
    if (!field || !control) return 0;
    if (control == field) return 1;
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(field, &info)) return 0;
    return control == info.hwndItem || control == info.hwndList;
}

void RepaintField(HWND page, int id) {
    HWND control = GetDlgItem(page, id);
    InvalidateRect(control, nullptr, TRUE);
    // An editable combo box's edit part is a child window and repaints on its own.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(control, &info) && info.hwndItem && info.hwndItem != control)
        InvalidateRect(info.hwndItem, nullptr, TRUE);
}

}  // namespace

int MarkedFieldOf(const FieldMarks* marks, int id) {
    for (int field = 0; field < marks->count; field++)
        if (marks->ids[field] == id) return field;
    return -1;
}

int AnyFieldMarked(const FieldMarks* marks) {
    for (int field = 0; field < marks->count; field++)
        if (marks->marked[field]) return 1;
    return 0;
}

void SetFieldMark(FieldMarks* marks, HWND page, int field) {
    marks->marked[field] = 1;
    RepaintField(page, marks->ids[field]);
}

void ClearFieldMarks(FieldMarks* marks, HWND page) {
    for (int field = 0; field < marks->count; field++) {
        if (!marks->marked[field]) continue;
        marks->marked[field] = 0;
        RepaintField(page, marks->ids[field]);
    }
}

INT_PTR PaintIfMarked(const FieldMarks* marks, HWND page, HDC dc, HWND control) {
    for (int field = 0; field < marks->count; field++) {
        if (marks->marked[field] && IsFieldControl(page, marks->ids[field], control))
            return PaintAsMarked(dc);
    }
    return FALSE;
}

INT_PTR PaintAsMarked(HDC dc) {
    if (!g_markBrush) g_markBrush = CreateSolidBrush(kMarkBack);
    SetTextColor(dc, kMarkText);
    SetBkColor(dc, kMarkBack);
    return (INT_PTR)g_markBrush;
}

StepOutcome OutcomeOfWrite(int written) { return written ? kStepDone : kStepWriteFailed; }

namespace {

// Starts recording the run over the selection as one change, asking first when the journal
// cannot keep it whole.
RecordingStart RecordSelection(HWND page, const char* captionUtf8, ChangeKind change) {
    if (!UndoJournal()) return kRecordingOff;
    uint64_t estimate = 0;
    char path[kPathSize];
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row))
        if (RowPath(CurrentNode(), row, path)) estimate += EstimateChange(change, path);
    return BeginRecording(change, ChangeLabel(change, SelectedRowCount()), estimate, page,
                          captionUtf8);
}

}  // namespace

void RunOverSelection(HWND page, const char* captionUtf8, ChangeKind change, int options,
                      FileStep step, void* context) {
    const int opens = options & kRunOpenForWriting;
    ProgressWindow progress = BeginProgress(captionUtf8, SelectedRowCount());
    if (RecordSelection(page, captionUtf8, change) == kRecordingRefused) {
        EndProgress(&progress);
        return;
    }
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row)) {
        if (!StepProgress(&progress)) break;
        RunFile file = {};
        file.page = page;
        file.row = row;
        if (!RowPath(CurrentNode(), row, file.path)) continue;
        strcpy(file.name, file.path);
        NameOfPath(file.name);
        if (opens) {
            // The journal keeps the file as it is before anything opens it for writing.
            if (!RecordTagsBefore(file.path)) break;
            OpenOutcome opened =
                OpenForWriting(&file.audio, file.path, file.name, page, captionUtf8);
            if (opened != kOpenOpened) RecordTagsAfter();
            if (opened == kOpenStop) break;
            if (opened == kOpenSkip) continue;
        }
        StepOutcome outcome = step(&file, context);
        const std::wstring reason = WriteProblemText(&file.audio);
        Release(&file.audio);
        // After the release: the system sets the file's time when its writing handle closes.
        if (opens) RecordTagsAfter();
        if (opens && (outcome == kStepDone || outcome == kStepWriteFailed)) RefreshRow(row);
        if (outcome == kStepStop) break;
        // The engine leaves a file whose write failed as it was (or says where it is); the user
        // decides whether the rest of the selection is still worth trying.
        if (outcome == kStepWriteFailed &&
            !ContinueAfterWriteError(file.name, page, captionUtf8, reason))
            break;
    }
    EndRecording();
    if (options & kRunRedrawRows) RedrawVisibleRows();
    EndProgress(&progress);
}

void MoveRowTo(int row, const char* folder, const char* newPath) {
    const char* relative = newPath;
    const size_t folderLength = strlen(folder);
    if (folderLength && strlen(newPath) > folderLength)
        relative += folderLength + (folder[folderLength - 1] == kPathSeparator ? 0 : 1);
    if (FileRow* record = RowData(row)) {
        char subfolder[kPathSize];
        CopyUtf8(subfolder, sizeof subfolder, relative);
        FolderOfRelativePath(subfolder);
        RowFolder* shared = NewRowFolder(subfolder);
        SetRowRecordFolder(record, shared);
        ReleaseRowFolder(shared);
    }
    char name[kPathSize];
    CopyUtf8(name, sizeof name, newPath);
    NameOfPath(name);
    SetRowName(row, name);
}
