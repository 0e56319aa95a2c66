// The Options dialog: the file list's colours, the font style of selected rows, and what Enter
// and a double click in the list do. It works on copies, so only OK changes a setting.
#pragma once
#include <windows.h>
#include <commdlg.h>

const int kCustomColourCount = 16;
// The custom colours the colour dialog starts with every time (0x00BBGGRR).
const COLORREF kStandardPalette[kCustomColourCount] = {
    0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
    0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

// The modal Options dialog over owner (command 103) in the current language.
void ShowOptionsDialog(HWND owner);

// The colour dialog over owner, starting from *colour, with customColours (16 entries) or, when
// null, a fresh copy of the standard palette as its custom colours; fullOpen shows the part
// that defines colours at once. Nonzero when the user confirmed a colour, which is then in
// *colour; otherwise *colour is unchanged.
int ChooseColour(HWND owner, COLORREF* customColours, COLORREF* colour, LPARAM customData,
                 int fullOpen);

// Answers a filled colour request as ChooseColorW does: nonzero with request->rgbResult set
// when a colour was confirmed.
typedef BOOL (*ColourChooser)(CHOOSECOLORW* request);
// Routes every colour request to chooser instead of the screen; nullptr shows the system
// dialog again. For tests, as SetPromptHandler is for prompts.
void SetColourChooser(ColourChooser chooser);
