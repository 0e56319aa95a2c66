// The ID3v2 page: the twelve known frames of one selected file, written into every selected
// file. Saving makes every known frame exist and sets the marked ones; the ReWrite box first
// drops each file's old tag and writes the frames back as a fresh tag.
#include <windows.h>

#include <cstdio>

#include "base/controls.h"
#include "base/messages.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/page_common.h"
#include "pages/tag_edits.h"
#include "resources/resource_ids.h"

namespace {

// Controls of the twelve fields, in the order of V2PageField.
const int kFieldIds[kV2PageFieldCount] = {IDC_V2_TRACK,    IDC_V2_TITLE,       IDC_V2_ARTIST,
                                          IDC_V2_ALBUM,    IDC_V2_YEAR,        IDC_V2_COMMENT,
                                          IDC_V2_COMPOSER, IDC_V2_ORIG_ARTIST, IDC_V2_COPYRIGHT,
                                          IDC_V2_URL,      IDC_V2_ENCODED_BY,  IDC_V2_GENRE};
const int kButtonIds[] = {IDC_V2_RESTORE, IDC_V2_SAVE, IDC_V2_TRIM};

// Marks of the page; only one page exists at a time.
static_assert(kV2PageFieldCount <= kMaxMarkedFields, "every field needs a mark");
FieldMarks g_marks = {kFieldIds, kV2PageFieldCount, {}};

void EnableButtons(HWND page, BOOL enable) {
    for (int id : kButtonIds) EnableWindow(GetDlgItem(page, id), enable);
}

void EnableFields(HWND page, BOOL enable) {
    for (int id : kFieldIds) EnableWindow(GetDlgItem(page, id), enable);
}

void ClearMarks(HWND page) { ClearFieldMarks(&g_marks, page); }

void Mark(HWND page, int field) {
    SetFieldMark(&g_marks, page, field);
    EnableButtons(page, TRUE);
}

void ApplyTagBox(HWND page) {
    EnableFields(page, IsDlgButtonChecked(page, IDC_V2_TAG) == BST_CHECKED);
    EnableButtons(page, TRUE);
}

void ApplyReWriteBox(HWND page) {
    if (IsDlgButtonChecked(page, IDC_V2_REWRITE) == BST_CHECKED)
        EnableWindow(GetDlgItem(page, IDC_V2_SAVE), TRUE);
    else if (!AnyFieldMarked(&g_marks)) EnableWindow(GetDlgItem(page, IDC_V2_SAVE), FALSE);
}

void EmptyFields(HWND page) {
    for (int field = 0; field < kV2TextFieldCount; field++)
        SetDlgItemTextA(page, kFieldIds[field], "");
    SelectGenre(GetDlgItem(page, IDC_V2_GENRE), 255);
}

void ShowTag(HWND page, const AudioFile* audio) {
    // Texts longer than the page's buffer are shown cut; the frame itself stays whole unless
    // the user edits that field.
    char text[kPageTextSize];
    for (int field = 0; field < kV2TextFieldCount; field++) {
        FindFrameText(audio, V2FieldFrame(field), text, sizeof text);
        SetDlgItemTextA(page, kFieldIds[field], text);
    }
    HWND genre = GetDlgItem(page, IDC_V2_GENRE);
    if (FindFrameText(audio, V2FieldFrame(kV2PageGenre), text, sizeof text) < 0) {
        SelectGenre(genre, 255);
        return;
    }
    // A text that is no entry's numbered text stays as free text with no entry chosen, so
    // that the previous file's choice cannot turn it into that genre on the next save.
    SendMessageA(genre, CB_SETCURSEL, (WPARAM)-1, 0);
    SetWindowTextA(genre, text);
    int number = GenreEntryOfTcon(text);
    if (number >= 0) SelectGenre(genre, number);
}

void Load(HWND page) {
    int row = ShownRow();
    if (row < 0) {
        EnableWindow(GetDlgItem(page, IDC_V2_TAG), FALSE);
        EnableFields(page, FALSE);
        EmptyFields(page);
        CheckDlgButton(page, IDC_V2_REWRITE, BST_UNCHECKED);
        EnableWindow(GetDlgItem(page, IDC_V2_REWRITE), FALSE);
        EnableButtons(page, FALSE);
        ClearMarks(page);
        return;
    }
    EnableWindow(GetDlgItem(page, IDC_V2_TAG), TRUE);
    EnableWindow(GetDlgItem(page, IDC_V2_REWRITE), TRUE);
    CheckDlgButton(page, IDC_V2_REWRITE, BST_UNCHECKED);
    char path[kPathSize] = "";
    AudioFile audio;
    Reset(&audio);
    int hasTag = 0;
    if (RowPath(CurrentNode(), row, path) && Open(&audio, path, 0)) hasTag = ReadId3v2(&audio);
    CheckDlgButton(page, IDC_V2_TAG, hasTag ? BST_CHECKED : BST_UNCHECKED);
    ApplyTagBox(page);
    Close(&audio);
    if (hasTag) ShowTag(page, &audio);
    else EmptyFields(page);
    Release(&audio);
    ClearMarks(page);
    EnableWindow(GetDlgItem(page, IDC_V2_RESTORE), FALSE);
    EnableWindow(GetDlgItem(page, IDC_V2_SAVE), FALSE);
    EnableWindow(GetDlgItem(page, IDC_V2_TRIM), hasTag);
}

struct SaveJob {
    int keepTag;
    int rewrite;
    Id3v2Edits edits;
};

int SaveFile(AudioFile* audio, const void* context) {
    const SaveJob* job = (const SaveJob*)context;
    if (!job->keepTag) return RemoveId3v2(audio);
    ReadId3v2(audio);  // a file without a tag starts from the defaults and gets a new one
    // The old tag goes first; the frames and the size read above are written back as a new
    // tag, which therefore is never smaller than the old one.
    if (job->rewrite && !RemoveId3v2(audio)) return 0;
    if (!ApplyId3v2Edits(audio, &job->edits)) return 0;
    return WriteId3v2(audio);
}

int TrimFile(AudioFile* audio, const void*) {
    if (!ReadId3v2(audio)) return 1;  // nothing to trim is not a failure
    TrimId3v2(audio);
    return WriteId3v2(audio);
}

void Save(HWND page) {
    SaveJob job = {};
    job.keepTag = IsDlgButtonChecked(page, IDC_V2_TAG) == BST_CHECKED;
    job.rewrite = IsDlgButtonChecked(page, IDC_V2_REWRITE) == BST_CHECKED;
    for (int field = 0; field < kV2PageFieldCount; field++) {
        job.edits.marked[field] = g_marks.marked[field];
        GetDlgItemTextA(page, kFieldIds[field], job.edits.text[field], kPageTextSize);
    }
    char typed[kPageTextSize], name[kPageTextSize];
    snprintf(typed, sizeof typed, "%s", job.edits.text[kV2PageGenre]);
    int number = SelectedGenre(GetDlgItem(page, IDC_V2_GENRE), name, sizeof name);
    TconToStore(typed, number >= 0 ? name : nullptr, number, job.edits.text[kV2PageGenre],
                kPageTextSize);
    RunOverSelection(page, Msg(kMsgWritingId3v2), SaveFile, &job);
    ClearMarks(page);
}

void Trim(HWND page) {
    RunOverSelection(page, Msg(kMsgWritingId3v2), TrimFile, nullptr);
    ClearMarks(page);
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(HWND page, HWND, LPARAM) {
    FillGenreList(GetDlgItem(page, IDC_V2_GENRE));
    SetControlToolTip(GetDlgItem(page, IDC_V2_TRIM), Msg(kMsgTipRemoveSpaces), kToolTipsAdd);
    for (int& mark : g_marks.marked) mark = 0;
    Load(page);
    return TRUE;
}

void OnDestroy(HWND page) { RemoveControlToolTip(GetDlgItem(page, IDC_V2_TRIM)); }

void OnCommand(HWND page, int id, HWND, UINT code) {
    switch (id) {
        case CMD_REFRESH:
        case IDC_V2_RESTORE: Load(page); return;
        case IDC_V2_SAVE:
            Save(page);
            Load(page);
            return;
        case IDC_V2_TRIM:
            Trim(page);
            Load(page);
            return;
        case IDC_V2_TAG:
            if (code == BN_CLICKED) ApplyTagBox(page);
            return;
        case IDC_V2_REWRITE:
            if (code == BN_CLICKED) ApplyReWriteBox(page);
            return;
        case IDC_V2_GENRE:
            if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) Mark(page, kV2PageGenre);
            return;
    }
    int field = MarkedFieldOf(&g_marks, id);
    if (field >= 0 && code == EN_CHANGE) Mark(page, field);
}

// Marked fields are painted white on red, the genre box's edit and list parts included.
INT_PTR OnCtlColor(HWND page, HDC dc, HWND control) {
    return PaintIfMarked(&g_marks, page, dc, control);
}

}  // namespace

INT_PTR CALLBACK Id3v2PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(page, (HWND)wParam, lParam);
        case WM_DESTROY: OnDestroy(page); return FALSE;
        case WM_COMMAND: OnCommand(page, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return TRUE;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: return OnCtlColor(page, (HDC)wParam, (HWND)lParam);
    }
    return FALSE;
}
