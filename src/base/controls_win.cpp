#include "base/controls.h"

#include <commctrl.h>

#include <string>

#include "tags/text_convert.h"

namespace {
HWND g_tooltip = nullptr;
}  // namespace

void SetToolTipControl(HWND tooltip) { g_tooltip = tooltip; }

void SetControlToolTip(HWND control, const char* textUtf8, ToolTipMode mode) {
    if (!g_tooltip || !control) return;
    std::wstring text = Utf8ToWide(textUtf8);
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = control;
    info.uId = (UINT_PTR)control;
    info.hinst = GetModuleHandleW(nullptr);
    info.lpszText = &text[0];
    SendMessageW(g_tooltip, mode == kToolTipsAdd ? TTM_ADDTOOLW : TTM_SETTOOLINFOW, 0,
                 (LPARAM)&info);
}

void RemoveControlToolTip(HWND control) {
    if (!g_tooltip || !control) return;
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = control;
    info.uId = (UINT_PTR)control;
    SendMessageW(g_tooltip, TTM_DELTOOLW, 0, (LPARAM)&info);
}

HBITMAP IconToBitmap(HINSTANCE instance, int iconId) {
    return IconToBitmapOn(instance, iconId, GetSysColor(COLOR_BTNFACE));
}

HBITMAP IconToBitmapOn(HINSTANCE instance, int iconId, COLORREF background) {
    HICON icon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, 0, 0, 0);
    if (!icon) return nullptr;
    ICONINFO info = {};
    GetIconInfo(icon, &info);
    BITMAP bm = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    int cx = bm.bmWidth, cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rc = {0, 0, cx, cy};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
    return bitmap;
}

void SetStatusTextUtf8(HWND bar, StatusPart part, const char* text) {
    if (!bar) return;
    std::wstring wide = Utf8ToWide(text);
    SendMessageW(bar, SB_SETTEXTW, (WPARAM)part, (LPARAM)wide.c_str());
}

std::wstring WindowTextWide(HWND window) {
    int length = window ? GetWindowTextLengthW(window) : 0;
    if (length <= 0) return std::wstring();
    std::wstring text((size_t)length + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(got > 0 ? (size_t)got : 0);
    return text;
}

std::string WindowTextUtf8(HWND window) { return WideToUtf8(WindowTextWide(window).c_str()); }
