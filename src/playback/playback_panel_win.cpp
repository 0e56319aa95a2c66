// The playback panel. It plays the row a page would show (the focused selected row, else the
// first selected one) and polls the Player once a second while a file plays: the plug-ins play
// on threads of their own and report nothing by themselves.
#include "playback/playback_panel.h"

#include <commctrl.h>
#include <windowsx.h>

#include "base/controls.h"
#include "base/subclass.h"
#include "browser/file_list.h"
#include "playback/panel_rules.h"
#include "playback/plugin_host.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

const UINT_PTR kPositionTimer = 1;
const UINT kPositionPeriodMs = 1000;
const DWORD kStartPollMs = 10;
const uint32_t kPageParts = 50;  // a page of the slider is this part of the length
const int kButtons = 3;
const int kButtonIds[kButtons] = {IDC_PLAY, IDC_PAUSE, IDC_STOP};
const int kButtonIcons[kButtons] = {IDI_PLAY, IDI_PAUSE, IDI_STOP};

struct PanelWindow {
    uint32_t length;  // milliseconds of the file on display
    int sliderMargin;  // pixels between the slider's right edge and the panel's
    HBITMAP bitmaps[kButtons];  // the icons on the button face
    HBITMAP disabled[kButtons];  // the icons on white, which a disabled button greys in shape
};
PanelWindow g_panel;

HWND Slider(HWND panel) { return GetDlgItem(panel, IDC_PLAY_POSITION); }

// Enables or disables button i with the bitmap that reads in that state.
void EnableButton(HWND panel, int i, bool enable) {
    HWND button = GetDlgItem(panel, kButtonIds[i]);
    HBITMAP image = enable ? g_panel.bitmaps[i] : g_panel.disabled[i];
    if (image && (HBITMAP)SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0) != image)
        SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)image);
    EnableWindow(button, enable);
}

void ShowState(HWND panel, PanelState state) {
    const PanelControls c = ControlsOfState(state);
    EnableButton(panel, 0, c.play);
    EnableButton(panel, 1, c.pause);
    EnableButton(panel, 2, c.stop);
    EnableWindow(Slider(panel), c.slider);
    EnableWindow(GetDlgItem(panel, IDC_PLAY_TIME), c.timeText);
}

void ShowTime(HWND panel, uint32_t positionMs) {
    char text[kPanelTimeTextSize];
    PanelTimeText(positionMs, g_panel.length, text, sizeof text);
    SetDlgItemTextW(panel, IDC_PLAY_TIME, Utf8ToWide(text).c_str());
}

void SetSliderPosition(HWND panel, uint32_t positionMs) {
    SendMessageW(Slider(panel), TBM_SETPOS, TRUE, (LPARAM)positionMs);
}

void SetLength(HWND panel, uint32_t lengthMs) {
    g_panel.length = lengthMs;
    SendMessageW(Slider(panel), TBM_SETRANGEMAX, TRUE, (LPARAM)lengthMs);
    SendMessageW(Slider(panel), TBM_SETPAGESIZE, 0, (LPARAM)(lengthMs / kPageParts));
}

// The full path of the row the panel plays; 0 when no row is selected.
int CurrentRowPath(char* path) {
    int row = ShownRow();
    return row >= 0 && ListRowPath(row, path) > 0;
}

// Command 900: show the current row's length, unless a file is playing.
void Refresh(HWND panel) {
    char path[kPathSize];
    const int haveRow = CurrentRowPath(path);
    if (PlayerIsPlaying(g_player)) return;
    if (haveRow) {
        ShowState(panel, kPanelIdle);
        int length = 0;
        PlayerFileLength(g_player, path, &length);
        SetLength(panel, (uint32_t)length);
    } else {
        g_panel.length = 0;
        ShowState(panel, kPanelNoSelection);
    }
    ShowTime(panel, 0);
    SetSliderPosition(panel, 0);
}

// Waits, at most kPanelStartWaitMs, until the Player plays; 0 when it never did.
int AwaitPlaying() {
    const DWORD start = GetTickCount();
    while (!PlayerIsPlaying(g_player)) {
        if (GetTickCount() - start >= kPanelStartWaitMs) return 0;
        Sleep(kStartPollMs);
    }
    return 1;
}

// Command 1350: play the current row from idle, or resume a paused file.
void Play(HWND panel) {
    if (PlayerIsPlaying(g_player)) {
        if (PlayerIsPaused(g_player) && PlayerResume(&g_player)) ShowState(panel, kPanelPlaying);
        return;
    }
    char path[kPathSize];
    if (!CurrentRowPath(path) || !PlayerPlay(&g_player, path)) return;
    if (!AwaitPlaying()) {
        // The decoder could not start this file: back to idle.
        PlayerStop(&g_player);
        Refresh(panel);
        return;
    }
    ShowState(panel, kPanelPlaying);
    SetLength(panel, (uint32_t)PlayerLength(g_player));
    ShowTime(panel, 0);
    SetTimer(panel, kPositionTimer, kPositionPeriodMs, nullptr);
}

// Command 1351.
void Pause(HWND panel) {
    if (PlayerIsPlaying(g_player) && PlayerPause(&g_player)) ShowState(panel, kPanelPaused);
}

// Command 1352.
void Stop(HWND panel) {
    if (!PlayerIsPlaying(g_player) || !PlayerStop(&g_player)) return;
    KillTimer(panel, kPositionTimer);
    Refresh(panel);
}

// Timer 1: follow the position, or notice the end of the file.
void OnTimer(HWND panel, UINT id) {
    if (id != kPositionTimer) return;
    if (PlayerIsPlaying(g_player)) {
        if (PlayerIsPaused(g_player)) return;
        const uint32_t position = (uint32_t)PlayerPosition(g_player);
        if (position < g_panel.length) {
            SetSliderPosition(panel, position);
            ShowTime(panel, position);
            return;
        }
    }
    PlayerStop(&g_player);
    KillTimer(panel, kPositionTimer);
    Refresh(panel);
    SetSliderPosition(panel, 0);
    ShowTime(panel, 0);
}

// A drag of the thumb seeks at every movement; a click in the channel arrives as an end of
// tracking from the slider's own procedure below.
void OnHScroll(HWND panel, HWND control, UINT code) {
    if (control != Slider(panel) || (code != TB_THUMBTRACK && code != TB_ENDTRACK)) return;
    const uint32_t position = (uint32_t)SendMessageW(control, TBM_GETPOS, 0, 0);
    PlayerSeek(&g_player, (int)position);
    ShowTime(panel, position);
}

// The slider seeks straight to a click in its channel, where a trackbar would only page.
LRESULT SliderSubclass(HWND slider, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        POINT click = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT thumb = {};
        SendMessageW(slider, TBM_GETTHUMBRECT, 0, (LPARAM)&thumb);
        if (!PtInRect(&thumb, click)) {
            RECT channel = {};
            SendMessageW(slider, TBM_GETCHANNELRECT, 0, (LPARAM)&channel);
            const uint32_t minimum = (uint32_t)SendMessageW(slider, TBM_GETRANGEMIN, 0, 0);
            const uint32_t maximum = (uint32_t)SendMessageW(slider, TBM_GETRANGEMAX, 0, 0);
            const uint32_t position =
                ChannelClickPosition(click.x, channel.left, channel.right, minimum, maximum);
            SendMessageW(slider, TBM_SETPOS, TRUE, (LPARAM)position);
            SendMessageW(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
            return 0;
        }
    }
    return CallNextSubclass(slider, msg, wParam, lParam);
}

BOOL OnInitDialog(HWND panel) {
    const HINSTANCE instance = (HINSTANCE)GetWindowLongPtrW(panel, GWLP_HINSTANCE);
    const COLORREF kWhite = RGB(255, 255, 255);
    for (int i = 0; i < kButtons; ++i) {
        g_panel.bitmaps[i] = IconToBitmap(instance, kButtonIcons[i]);
        g_panel.disabled[i] = IconToBitmapOn(instance, kButtonIcons[i], kWhite);
        if (g_panel.bitmaps[i])
            SendDlgItemMessageW(panel, kButtonIds[i], BM_SETIMAGE, IMAGE_BITMAP,
                                (LPARAM)g_panel.bitmaps[i]);
    }
    HWND slider = Slider(panel);
    RECT client = {}, bounds = {};
    GetClientRect(panel, &client);
    GetWindowRect(slider, &bounds);
    MapWindowPoints(nullptr, panel, (POINT*)&bounds, 2);
    g_panel.sliderMargin = client.right - bounds.right;
    SubclassControl(slider, SliderSubclass);
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 0);
    SetSliderPosition(panel, 0);
    Refresh(panel);
    return TRUE;
}

void OnSize(HWND panel, int width) {
    HWND slider = Slider(panel);
    RECT bounds = {};
    GetWindowRect(slider, &bounds);
    MapWindowPoints(nullptr, panel, (POINT*)&bounds, 2);
    const int sliderWidth = width - g_panel.sliderMargin - bounds.left;
    SetWindowPos(slider, nullptr, 0, 0, sliderWidth > 0 ? sliderWidth : 0,
                 bounds.bottom - bounds.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnDestroy(HWND panel) {
    KillTimer(panel, kPositionTimer);
    for (int i = 0; i < kButtons; ++i) {
        SendDlgItemMessageW(panel, kButtonIds[i], BM_SETIMAGE, IMAGE_BITMAP, 0);
        if (g_panel.bitmaps[i]) DeleteObject(g_panel.bitmaps[i]);
        if (g_panel.disabled[i]) DeleteObject(g_panel.disabled[i]);
    }
    g_panel = PanelWindow{};
}

void OnCommand(HWND panel, int id) {
    switch (id) {
        case CMD_REFRESH: Refresh(panel); return;
        case IDC_PLAY: Play(panel); return;
        case IDC_PAUSE: Pause(panel); return;
        case IDC_STOP: Stop(panel); return;
    }
}

INT_PTR CALLBACK PanelProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(panel);
        case WM_SIZE: OnSize(panel, (short)LOWORD(lParam)); return TRUE;
        case WM_COMMAND: OnCommand(panel, LOWORD(wParam)); return TRUE;
        case WM_TIMER: OnTimer(panel, (UINT)wParam); return TRUE;
        case WM_HSCROLL: OnHScroll(panel, (HWND)lParam, LOWORD(wParam)); return TRUE;
        case WM_DESTROY: OnDestroy(panel); return FALSE;
    }
    return FALSE;
}

}  // namespace

HWND CreatePlaybackPanel(HWND mainWindow) {
    HWND panel = CreateDialogParamW((HINSTANCE)GetWindowLongPtrW(mainWindow, GWLP_HINSTANCE),
                                    MAKEINTRESOURCEW(IDD_PLAYBACK_PANEL), mainWindow, PanelProc, 0);
    if (panel) ShowWindow(panel, SW_SHOW);
    return panel;
}
