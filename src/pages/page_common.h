// Window helpers the tag pages share: which row a page shows, the genre drop-down, the red
// marks of changed fields, and the batch loop that carries a page's work into every selected
// file.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/undo.h"
#include "tags/audio_file.h"

// The text of a control of a page as UTF-8, however long.
std::string ControlText(HWND page, int id);
// The first maxUnits UTF-16 units of a control's text (as a control counts its characters; never
// half a surrogate pair) as UTF-8 into out (cap bytes, terminated, cut between characters).
void ControlTextInto(HWND page, int id, char* out, size_t cap, size_t maxUnits);
// Shows a UTF-8 text in a control of a page, at most maxUnits UTF-16 units of it.
void SetControlText(HWND page, int id, const char* text, size_t maxUnits = SIZE_MAX);

// Fills a genre drop-down with the 148 names and the empty entry, each carrying its number,
// and selects the empty entry.
void FillGenreList(HWND combo);
// Selects the entry carrying number; 0 when there is none (the selection is then cleared).
int SelectGenre(HWND combo, int number);
// Number carried by the selected entry and its UTF-8 text (cap bytes), or -1 with "" when none.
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
// The colours of a mark, for a control the page paints itself.
const COLORREF kMarkBack = RGB(255, 0, 0);
const COLORREF kMarkText = RGB(255, 255, 255);
// Sets dc to white on red; the red brush, as a WM_CTLCOLOR* answer for a marked control.
INT_PTR PaintAsMarked(HDC dc);

// What a run's step made of one file.
enum StepOutcome {
    kStepDone,  // the file was handled; the run goes on
    kStepSkip,  // the file was left as it was; the run goes on
    kStepStop,  // the run ends here
    kStepWriteFailed,  // a write failed (the file stays as it was): the user decides what next
};
// kStepDone when written, else kStepWriteFailed.
StepOutcome OutcomeOfWrite(int written);

// What a run does around each step, beside the progress and the row's path.
enum RunOption {
    kRunOpenForWriting = 1,  // open the file for writing (OpenForWriting and its prompts) before
                             // the step, and reread its row after a step that wrote
    kRunRedrawRows = 2,  // redraw the list's visible rows when the run ends
};
// What every writing run does.
const int kRunWrites = kRunOpenForWriting | kRunRedrawRows;

// One selected file as a run hands it to its step.
struct RunFile {
    HWND page;  // the page that started the run, owner of the run's prompts
    int row;
    char path[kPathSize];  // RowPath of the row
    char name[kPathSize];  // the path's last component, as the prompts show it
    AudioFile audio;  // opened for writing with kRunOpenForWriting, else empty; released after
};
// A page's work on one file; context is what the page handed to the run.
typedef StepOutcome (*FileStep)(RunFile* file, void* context);
// The batch loop over the selected rows: progress, the row's path and name, what options ask
// for, the step, Release; a failed write asks whether to go on. The run is recorded for Edit >
// Undo as one change of kind change over the selected files: with kRunOpenForWriting the loop
// records each file's tags around its step; a step that renames moves through RecordedMove.
void RunOverSelection(HWND page, const char* captionUtf8, ChangeKind change, int options,
                      FileStep step, void* context);

// After the file of row moved to newPath: the row shows the new name and remembers the folder
// the file now lies in below the shown folder (a backslash in a tag text may put it deeper).
void MoveRowTo(int row, const char* folder, const char* newPath);

// Dialog procedures of the three pages with their own behaviour.
INT_PTR CALLBACK Id3v1PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Id3v2PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MpegInfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
