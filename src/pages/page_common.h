// Window helpers the tag pages share: which row a page shows, the genre drop-down, the red
// marks of changed fields, and the batch loop that carries a page's work into every selected
// file.
#pragma once
#include <windows.h>

#include "tags/audio_file.h"

// The row a page shows: the selected and focused row, else the first selected one, else -1.
int ShownRow();

// Fills a genre drop-down with the 148 names and the empty entry, each carrying its number,
// and selects the empty entry.
void FillGenreList(HWND combo);
// Selects the entry carrying number; 0 when there is none (the selection is then cleared).
int SelectGenre(HWND combo, int number);
// Number carried by the selected entry and its text (cap bytes), or -1 with "" when none.
int SelectedGenre(HWND combo, char* text, int cap);

// 1 when control is the dialog item id or, for a combo box, its edit or drop-down list.
int IsFieldControl(HWND page, int id, HWND control);
// Colours a marked field white on red; returns the red brush for WM_CTLCOLOR*.
INT_PTR PaintMarked(HDC dc);

// A page's work on one opened file; returns 0 when a write failed.
typedef int (*FileWork)(AudioFile* audio, const void* context);
// The batch loop over the selected rows: progress, open-for-writing with its prompts, work,
// Release, RefreshRow; a failed write asks whether to go on. Ends with a redraw of the list.
void RunOverSelection(HWND page, const char* captionUtf8, FileWork work, const void* context);

// Dialog procedures of the three pages with their own behaviour.
INT_PTR CALLBACK Id3v1PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Id3v2PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MpegInfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
