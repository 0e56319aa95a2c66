// Small window helpers every window layer uses: the one tooltip control, button bitmaps and
// the status bar's texts.
#pragma once
#include <windows.h>

#include <string>

#include "base/status_bar.h"

enum ToolTipMode { kToolTipsAdd, kToolTipsUpdate };

// The program's tooltip control, created once with the main window (nullptr: none).
void SetToolTipControl(HWND tooltip);
// Registers or re-texts a control's tooltip (UTF-8 text, in the current language).
void SetControlToolTip(HWND control, const char* textUtf8, ToolTipMode mode);
// Removes a control's tooltip.
void RemoveControlToolTip(HWND control);
// Draws an icon resource on the button-face colour and returns a bitmap for a button.
HBITMAP IconToBitmap(HINSTANCE instance, int iconId);
// The same on another background colour (0x00BBGGRR). A button greys a disabled bitmap by
// turning every pixel that is not white into shadow, so an icon drawn on white keeps its shape
// there.
HBITMAP IconToBitmapOn(HINSTANCE instance, int iconId, COLORREF background);
// Sets a status-bar part's text (UTF-8, like every text); nothing without a bar.
void SetStatusTextUtf8(HWND bar, StatusPart part, const char* text);
// The whole text of a window (an edit, a static, a dialog item) in UTF-8; "" for no window.
std::string WindowTextUtf8(HWND window);
// The same in UTF-16, as the control holds it.
std::wstring WindowTextWide(HWND window);
