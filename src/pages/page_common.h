// Window helpers the tag pages share: which row a page shows, the genre drop-down, the red
// marks of changed fields, and the batch loop that carries a page's work into every selected
// file.
#pragma once
#include <windows.h>

#include "tags/audio_file.h"

// Fills a genre drop-down with the 148 names and the empty entry, each carrying its number,
// and selects the empty entry.
void FillGenreList(HWND combo);
// Selects the entry carrying number; 0 when there is none (the selection is then cleared).
int SelectGenre(HWND combo, int number);
// Number carried by the selected entry and its text (cap bytes), or -1 with "" when none.
int SelectedGenre(HWND combo, char* text, int cap);

// The modification marks of a page's fields: a field the user changed since the page was
// last loaded is painted white on red and is the only one a save writes.
const int kMaxMarkedFields = 12;
struct FieldMarks {
    const int* ids;  // the fields' control identifiers, in field order
    int count;
    int marked[kMaxMarkedFields];
};
// The field whose control is id, or -1.
int MarkedFieldOf(const FieldMarks* marks, int id);
// 1 when any field is marked.
int AnyFieldMarked(const FieldMarks* marks);
// Marks a field and repaints it (a combo box's edit part too).
void SetFieldMark(FieldMarks* marks, HWND page, int field);
// Clears every mark and repaints the fields that had one.
void ClearFieldMarks(FieldMarks* marks, HWND page);
// WM_CTLCOLOR* of the page: white on red for a marked field (or a part of its combo box),
// the red brush as the result; FALSE for any other control.
INT_PTR PaintIfMarked(const FieldMarks* marks, HWND page, HDC dc, HWND control);

// A page's work on one opened file; returns 0 when a write failed.
typedef int (*FileWork)(AudioFile* audio, const void* context);
// The batch loop over the selected rows: progress, open-for-writing with its prompts, work,
// Release, RefreshRow; a failed write asks whether to go on. Ends with a redraw of the list.
void RunOverSelection(HWND page, const char* captionUtf8, FileWork work, const void* context);

// Dialog procedures of the three pages with their own behaviour.
INT_PTR CALLBACK Id3v1PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Id3v2PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MpegInfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
