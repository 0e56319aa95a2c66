// The ID3v1 page: shows the ID3v1 block of one selected file and writes the fields the user
// changed into every selected file. A field's mark is what lets one edit (say, the album) go
// to a whole selection while each file keeps its own other fields.
#include <windows.h>

#include "base/controls.h"
#include "base/messages.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/page_common.h"
#include "pages/tag_edits.h"
#include "resources/resource_ids.h"

namespace {

// Controls of the seven fields, in the order of V1PageField.
const int kFieldIds[kV1PageFieldCount] = {IDC_V1_TRACK, IDC_V1_TITLE, IDC_V1_ARTIST, IDC_V1_ALBUM,
                                          IDC_V1_YEAR,  IDC_V1_GENRE, IDC_V1_COMMENT};
// What an ID3v1 block holds per field; kV1PageGenre is a drop-down and has none.
const int kFieldLimits[kV1PageFieldCount] = {3, 30, 30, 30, 4, 0, 28};
const int kButtonIds[] = {IDC_V1_RESTORE, IDC_V1_SAVE, IDC_V1_TRIM};

// Marks of the page; only one page exists at a time.
static_assert(kV1PageFieldCount <= kMaxMarkedFields, "every field needs a mark");
FieldMarks g_marks = {kFieldIds, kV1PageFieldCount, {}};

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

// The tag box's command: the fields follow the box; every action becomes possible.
void ApplyTagBox(HWND page) {
    EnableFields(page, IsDlgButtonChecked(page, IDC_V1_TAG) == BST_CHECKED);
    EnableButtons(page, TRUE);
}

void EmptyFields(HWND page) {
    for (int field = 0; field < kV1PageFieldCount; field++)
        if (field != kV1PageGenre) SetDlgItemTextA(page, kFieldIds[field], "");
    SelectGenre(GetDlgItem(page, IDC_V1_GENRE), 255);
}

void ShowBlock(HWND page, const AudioFile* audio) {
    char text[kPageTextSize] = "";
    int track = Id3v1Track(audio);
    if (track >= 0) wsprintfA(text, "%d", track);
    SetDlgItemTextA(page, IDC_V1_TRACK, text);
    const struct {
        int id;
        Id3v1Field field;
    } texts[] = {{IDC_V1_TITLE, kFieldTitle},
                 {IDC_V1_ARTIST, kFieldArtist},
                 {IDC_V1_ALBUM, kFieldAlbum},
                 {IDC_V1_YEAR, kFieldYear},
                 {IDC_V1_COMMENT, kFieldComment}};
    for (const auto& t : texts) {
        Id3v1Text(audio, t.field, text, sizeof text);
        SetDlgItemTextA(page, t.id, text);
    }
    // Genre bytes without a name (148..254) find no entry and show the empty one.
    HWND genre = GetDlgItem(page, IDC_V1_GENRE);
    if (!SelectGenre(genre, audio->id3v1[kV1Genre])) SelectGenre(genre, 255);
}

void Load(HWND page) {
    int row = ShownRow();
    if (row < 0) {
        EnableWindow(GetDlgItem(page, IDC_V1_TAG), FALSE);
        EnableFields(page, FALSE);
        EmptyFields(page);
        EnableButtons(page, FALSE);
        ClearMarks(page);
        return;
    }
    EnableWindow(GetDlgItem(page, IDC_V1_TAG), TRUE);
    char path[kPathSize] = "";
    AudioFile audio;
    Reset(&audio);
    int hasTag = 0;
    if (RowPath(CurrentNode(), row, path) && Open(&audio, path, 0)) hasTag = ReadId3v1(&audio);
    CheckDlgButton(page, IDC_V1_TAG, hasTag ? BST_CHECKED : BST_UNCHECKED);
    ApplyTagBox(page);
    Close(&audio);
    if (hasTag) ShowBlock(page, &audio);
    else EmptyFields(page);
    Release(&audio);
    ClearMarks(page);
    EnableWindow(GetDlgItem(page, IDC_V1_RESTORE), FALSE);
    EnableWindow(GetDlgItem(page, IDC_V1_SAVE), FALSE);
    EnableWindow(GetDlgItem(page, IDC_V1_TRIM), hasTag);
}

struct SaveJob {
    int keepTag;
    Id3v1Edits edits;
};

int SaveFile(AudioFile* audio, const void* context) {
    const SaveJob* job = (const SaveJob*)context;
    if (!job->keepTag) return RemoveId3v1(audio);
    ReadId3v1(audio);  // a file without a block starts from a fresh one
    ApplyId3v1Edits(audio, &job->edits);
    return WriteId3v1(audio);
}

int TrimFile(AudioFile* audio, const void*) {
    if (!ReadId3v1(audio)) return 1;  // nothing to trim is not a failure
    TrimId3v1(audio);
    return WriteId3v1(audio);
}

void Save(HWND page) {
    SaveJob job = {};
    job.keepTag = IsDlgButtonChecked(page, IDC_V1_TAG) == BST_CHECKED;
    for (int field = 0; field < kV1PageFieldCount; field++) {
        job.edits.marked[field] = g_marks.marked[field];
        if (field != kV1PageGenre)
            GetDlgItemTextA(page, kFieldIds[field], job.edits.text[field], kPageTextSize);
    }
    char name[kPageTextSize];
    job.edits.genre = SelectedGenre(GetDlgItem(page, IDC_V1_GENRE), name, sizeof name);
    if (job.edits.genre < 0) job.edits.genre = 255;
    RunOverSelection(page, Msg(kMsgWritingId3v1), SaveFile, &job);
    ClearMarks(page);
}

void Trim(HWND page) {
    if (IsDlgButtonChecked(page, IDC_V1_TAG) != BST_CHECKED) return;
    RunOverSelection(page, Msg(kMsgWritingId3v1), TrimFile, nullptr);
    ClearMarks(page);
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(HWND page, HWND, LPARAM) {
    for (int field = 0; field < kV1PageFieldCount; field++)
        if (kFieldLimits[field])
            SendDlgItemMessageA(page, kFieldIds[field], EM_LIMITTEXT, kFieldLimits[field], 0);
    FillGenreList(GetDlgItem(page, IDC_V1_GENRE));
    SetControlToolTip(GetDlgItem(page, IDC_V1_TRIM), Msg(kMsgTipRemoveSpaces), kToolTipsAdd);
    for (int& mark : g_marks.marked) mark = 0;
    Load(page);
    return TRUE;
}

void OnDestroy(HWND page) { RemoveControlToolTip(GetDlgItem(page, IDC_V1_TRIM)); }

void OnCommand(HWND page, int id, HWND, UINT code) {
    switch (id) {
        case CMD_REFRESH:
        case IDC_V1_RESTORE: Load(page); return;
        case IDC_V1_SAVE:
            Save(page);
            Load(page);
            return;
        case IDC_V1_TRIM:
            Trim(page);
            Load(page);
            return;
        case IDC_V1_TAG:
            if (code == BN_CLICKED) ApplyTagBox(page);
            return;
        case IDC_V1_GENRE:
            if (code == CBN_SELCHANGE) Mark(page, kV1PageGenre);
            return;
    }
    int field = MarkedFieldOf(&g_marks, id);
    if (field >= 0 && code == EN_CHANGE) Mark(page, field);
}

// Marked fields are painted white on red, the genre list's own parts included.
INT_PTR OnCtlColor(HWND page, HDC dc, HWND control) {
    return PaintIfMarked(&g_marks, page, dc, control);
}

}  // namespace

INT_PTR CALLBACK Id3v1PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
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
