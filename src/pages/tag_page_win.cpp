// The message handlers of the ID3v1 and ID3v2 pages. A field's mark is what lets one edit (say,
// the album) go to a whole selection while each file keeps its own other fields; the record of
// the page says which fields, boxes and steps are its own.
#include "pages/tag_page.h"

#include "base/controls.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "resources/resource_ids.h"
#include "tags/genres.h"

namespace {

int FieldId(const TagPage* shape, int field) { return shape->marks->ids[field]; }

int Ticked(HWND page, int box) { return IsDlgButtonChecked(page, box) == BST_CHECKED; }

void EnableButtons(const TagPage* shape, HWND page, BOOL enable) {
    const int buttons[] = {shape->restoreButton, shape->saveButton, shape->trimButton};
    for (int id : buttons) EnableWindow(GetDlgItem(page, id), enable);
}

void EnableFields(const TagPage* shape, HWND page, BOOL enable) {
    for (int field = 0; field < shape->marks->count; field++)
        EnableWindow(GetDlgItem(page, FieldId(shape, field)), enable);
}

void ClearMarks(const TagPage* shape, HWND page) { ClearFieldMarks(shape->marks, page); }

void Mark(const TagPage* shape, HWND page, int field) {
    SetFieldMark(shape->marks, page, field);
    EnableButtons(shape, page, TRUE);
}

// The tag box's command: the fields follow the box; every action becomes possible.
void ApplyTagBox(const TagPage* shape, HWND page) {
    EnableFields(shape, page, Ticked(page, shape->tagBox));
    EnableButtons(shape, page, TRUE);
}

// A ticked ReWrite box is reason enough to save; unticked, Save waits for a marked field.
void ApplyReWriteBox(const TagPage* shape, HWND page) {
    HWND save = GetDlgItem(page, shape->saveButton);
    if (Ticked(page, shape->rewriteBox)) EnableWindow(save, TRUE);
    else if (!AnyFieldMarked(shape->marks)) EnableWindow(save, FALSE);
}

void EmptyFields(const TagPage* shape, HWND page) {
    for (int field = 0; field < shape->marks->count; field++)
        if (field != shape->genreField) SetDlgItemTextW(page, FieldId(shape, field), L"");
    SelectGenre(GetDlgItem(page, FieldId(shape, shape->genreField)), kGenreNone);
}

void ResetReWriteBox(const TagPage* shape, HWND page, BOOL enable) {
    if (!shape->rewriteBox) return;
    HWND box = GetDlgItem(page, shape->rewriteBox);
    if (enable) EnableWindow(box, TRUE);
    CheckDlgButton(page, shape->rewriteBox, BST_UNCHECKED);
    if (!enable) EnableWindow(box, FALSE);
}

void Load(const TagPage* shape, HWND page) {
    int row = ShownRow();
    if (row < 0) {
        EnableWindow(GetDlgItem(page, shape->tagBox), FALSE);
        EnableFields(shape, page, FALSE);
        EmptyFields(shape, page);
        ResetReWriteBox(shape, page, FALSE);
        EnableButtons(shape, page, FALSE);
        ClearMarks(shape, page);
        return;
    }
    EnableWindow(GetDlgItem(page, shape->tagBox), TRUE);
    ResetReWriteBox(shape, page, TRUE);
    char path[kPathSize] = "";
    AudioFile audio;
    Reset(&audio);
    int hasTag = 0;
    if (RowPath(CurrentNode(), row, path) && Open(&audio, path, 0)) hasTag = shape->readTag(&audio);
    CheckDlgButton(page, shape->tagBox, hasTag ? BST_CHECKED : BST_UNCHECKED);
    ApplyTagBox(shape, page);
    Close(&audio);
    if (hasTag) shape->showTag(page, &audio);
    else EmptyFields(shape, page);
    Release(&audio);
    ClearMarks(shape, page);
    EnableWindow(GetDlgItem(page, shape->restoreButton), FALSE);
    EnableWindow(GetDlgItem(page, shape->saveButton), FALSE);
    EnableWindow(GetDlgItem(page, shape->trimButton), hasTag);
}

void Save(const TagPage* shape, HWND page) {
    shape->save(page, shape->marks);
    ClearMarks(shape, page);
}

void Trim(const TagPage* shape, HWND page) {
    if (shape->trimNeedsTagBox && !Ticked(page, shape->tagBox)) return;
    RunOverSelection(page, Msg(shape->caption), shape->trimChange, kRunWrites, shape->trimFile,
                     nullptr);
    ClearMarks(shape, page);
}

// --- messages -----------------------------------------------------------------------------

BOOL OnInitDialog(const TagPage* shape, HWND page) {
    for (int field = 0; shape->fieldLimit && field < shape->marks->count; field++)
        if (int limit = shape->fieldLimit(field))
            SendDlgItemMessageW(page, FieldId(shape, field), EM_LIMITTEXT, limit, 0);
    FillGenreList(GetDlgItem(page, FieldId(shape, shape->genreField)));
    SetControlToolTip(GetDlgItem(page, shape->trimButton), Msg(kMsgTipRemoveSpaces), kToolTipsAdd);
    for (int& mark : shape->marks->marked) mark = 0;
    Load(shape, page);
    return TRUE;
}

void OnDestroy(const TagPage* shape, HWND page) {
    RemoveControlToolTip(GetDlgItem(page, shape->trimButton));
}

void OnCommand(const TagPage* shape, HWND page, int id, UINT code) {
    if (id == CMD_REFRESH || id == shape->restoreButton) {
        Load(shape, page);
    } else if (id == shape->saveButton) {
        Save(shape, page);
        Load(shape, page);
    } else if (id == shape->trimButton) {
        Trim(shape, page);
        Load(shape, page);
    } else if (id == shape->tagBox) {
        if (code == BN_CLICKED) ApplyTagBox(shape, page);
    } else if (shape->rewriteBox && id == shape->rewriteBox) {
        if (code == BN_CLICKED) ApplyReWriteBox(shape, page);
    } else if (id == FieldId(shape, shape->genreField)) {
        if (code == CBN_SELCHANGE || (shape->genreTyped && code == CBN_EDITCHANGE))
            Mark(shape, page, shape->genreField);
    } else {
        int field = MarkedFieldOf(shape->marks, id);
        if (field >= 0 && code == EN_CHANGE) Mark(shape, page, field);
    }
}

// Marked fields are painted white on red, the genre box's edit and list parts included.
INT_PTR OnCtlColor(const TagPage* shape, HWND page, HDC dc, HWND control) {
    return PaintIfMarked(shape->marks, page, dc, control);
}

}  // namespace

INT_PTR TagPageProc(const TagPage* shape, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(shape, page);
        case WM_DESTROY: OnDestroy(shape, page); return FALSE;
        case WM_COMMAND: OnCommand(shape, page, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: return OnCtlColor(shape, page, (HDC)wParam, (HWND)lParam);
    }
    return FALSE;
}
