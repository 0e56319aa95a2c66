// The picture area of the ID3v2 page: the selected file's front cover (or the cover every
// selected file shares, or how many of them have one), its size and format, its place among
// the file's pictures, and the buttons and the drop that add, export and remove pictures. A new
// or removed picture waits, marked like a changed field, for the page's Save, which carries it
// into every selected file.
#pragma once
#include <windows.h>

#include "pages/page_common.h"
#include "pages/picture_edits.h"

// The area's own messages on the page (its drawing, its buttons and menu, its line's colour,
// the timer that follows the selection): 1 when it took msg, with *result the page's answer.
int PictureAreaMessage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result);
// Called after the tag page handled msg: sets the area up when the page is made and loads it
// again whenever the page loads its fields (a new row, Restore, Save, Remove spaces); keeps
// Save enabled while a change waits; frees the area with the page.
void PictureAreaAfter(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// 1 while the area waits for its worker to read the selection or decode the shown picture (a
// test waits for the area to settle).
int PictureAreaBusy();
// The change waiting for Save; kind kPictureKeep when there is none or no area.
const PictureEdit* PendingPictureEdit();
// A save's step when only pictures change (context is the PictureEdit): the file is written
// only when its pictures change; a file without a tag gets one for a new cover.
StepOutcome SavePictureFile(RunFile* file, void* context);
