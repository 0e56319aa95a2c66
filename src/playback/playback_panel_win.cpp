// The playback panel. It plays the row a page would show (the focused selected row, else the
// first selected one) and polls the Player once a second while a file plays: the plug-ins play
// on threads of their own and report nothing by themselves. The length of a row's file comes
// from the input library through the length walker, off the window's thread, and is kept per
// version of the file; the list's row is given the same length, so both show one figure.
#include "playback/playback_panel.h"

#include <commctrl.h>
#include <windowsx.h>

#include "base/controls.h"
#include "base/messages.h"
#include "base/subclass.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "playback/length_cache.h"
#include "playback/length_walker.h"
#include "playback/panel_rules.h"
#include "playback/plugin_host.h"
#include "plugin_api/input_play.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

const UINT_PTR kPositionTimer = 1;
const UINT kPositionPeriodMs = 1000;
// The length walker's message: a timing is done.
const UINT kLengthTimedMessage = WM_APP + 1;
const uint32_t kPageParts = 50;  // a page of the slider is this part of the length
const int kButtons = 3;
const int kButtonIds[kButtons] = {IDC_PLAY, IDC_PAUSE, IDC_STOP};
const int kButtonIcons[kButtons] = {IDI_PLAY, IDI_PAUSE, IDI_STOP};

struct PanelWindow {
    uint32_t length;  // milliseconds of the file on display
    int sliderMargin;  // pixels between the slider's right edge and the panel's
    HBITMAP bitmaps[kButtons];  // the icons on the button face
    HBITMAP disabled[kButtons];  // the icons on white, which a disabled button greys in shape
    LengthWalker* walker;
    int failureShown;  // the status bar says why the last Play failed
    MessageId failure;
};
PanelWindow g_panel;
// Outlives the panel: a panel made again (a language switch does not, but a new main window
// does) still knows the files timed.
LengthCache g_lengths;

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

// The full path of the row the panel plays and that row; -1 when no row is selected.
int CurrentRowPath(char* path) {
    int row = ShownRow();
    return row >= 0 && ListRowPath(row, path) > 0 ? row : -1;
}

// The version of the file at path; 0 when it is gone.
int StampOf(const char* path, FileStamp* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    stamp->size = (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    stamp->writeTime =
        (uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
    return 1;
}

// Gives row the length found for its file, so that the list's length columns say what the
// panel says. Not while a run or a sort has the rows: the row may be another file's by then,
// and the cache gives the length again at the next selection.
void GiveRowLength(int row, uint32_t lengthMs) {
    if (lengthMs && !BatchRunActive()) SetRowMeasuredLength(row, lengthMs);
}

// Keeps the length found for the file at path and gives it to the row.
void KeepLength(int row, const char* path, const FileStamp& stamp, uint32_t lengthMs) {
    StoreCachedLength(&g_lengths, path, stamp, lengthMs);
    GiveRowLength(row, lengthMs);
}

// The length of row's file at path as far as it is known: from the cache, else 0 while the
// walker times it.
uint32_t RowLength(int row, const char* path) {
    FileStamp stamp;
    uint32_t length = 0;
    if (!StampOf(path, &stamp)) return 0;
    if (FindCachedLength(g_lengths, path, stamp, &length)) {
        GiveRowLength(row, length);
        return length;
    }
    FileLengthCall call;
    if (TakeFileLengthCall(g_player, &call)) AskLength(g_panel.walker, path, stamp, call);
    return 0;
}

// Shows the current row's length, unless a file is playing.
void Refresh(HWND panel) {
    char path[kPathSize];
    const int row = CurrentRowPath(path);
    if (PlayerIsPlaying(g_player)) return;
    if (row >= 0) {
        ShowState(panel, kPanelIdle);
        SetLength(panel, RowLength(row, path));
    } else {
        g_panel.length = 0;
        ShowState(panel, kPanelNoSelection);
    }
    ShowTime(panel, 0);
    SetSliderPosition(panel, 0);
}

// A timing is done: keep it, and show it when it is the idle panel's row's.
void OnLengthTimed(HWND panel) {
    char path[kPathSize];
    const int row = CurrentRowPath(path);
    for (const TimedFile& timed : TakeTimedFiles(g_panel.walker)) {
        StoreCachedLength(&g_lengths, timed.path.c_str(), timed.stamp, timed.lengthMs);
        if (row >= 0 && timed.path == path && !PlayerIsPlaying(g_player)) {
            GiveRowLength(row, timed.lengthMs);
            SetLength(panel, timed.lengthMs);
            ShowTime(panel, 0);
        }
    }
}

// The status bar's activity part says why a file did not play, until the selection changes
// or the next Play.
void ShowPlayFailure(MessageId why) {
    SetStatusTextUtf8(g_browser.windows.statusBar, kStatusActivity, Msg(why));
    g_panel.failure = why;
    g_panel.failureShown = 1;
}

void ClearPlayFailure() {
    if (!g_panel.failureShown) return;
    g_panel.failureShown = 0;
    HWND bar = g_browser.windows.statusBar;
    if (!bar) return;
    wchar_t text[kPathSize] = L"";
    const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, kStatusActivity, 0);
    if (LOWORD(length) < kPathSize) SendMessageW(bar, SB_GETTEXTW, kStatusActivity, (LPARAM)text);
    const LangPair& pair = MsgPair(g_panel.failure);
    // A run or a scan may have written its own text there since.
    if (Utf8ToWide(pair.english) == text || Utf8ToWide(pair.russian) == text)
        SetStatusTextUtf8(bar, kStatusActivity, "");
}

// Command 1350: play the current row from idle, or resume a paused file. Refused while a run
// or a sort has the rows, like Enter in the list.
void Play(HWND panel) {
    if (BatchRunActive()) return;
    if (PlayerIsPlaying(g_player)) {
        if (PlayerIsPaused(g_player) && PlayerResume(&g_player)) ShowState(panel, kPanelPlaying);
        return;
    }
    char path[kPathSize];
    const int row = CurrentRowPath(path);
    int result = kInputPlayStarted;
    if (row < 0 || !PlayerPlay(&g_player, path, &result)) return;
    ClearPlayFailure();
    if (result != kInputPlayStarted) {
        // The input said at once that it cannot play this file: idle, and the reason shown.
        Refresh(panel);
        ShowPlayFailure(PlayFailureMessage(result));
        return;
    }
    ShowState(panel, kPanelPlaying);
    const uint32_t length = (uint32_t)PlayerLength(g_player);
    SetLength(panel, length);
    FileStamp stamp;
    if (StampOf(path, &stamp)) KeepLength(row, path, stamp, length);
    ShowTime(panel, 0);
    SetTimer(panel, kPositionTimer, kPositionPeriodMs, nullptr);
}

// Command 1351.
void Pause(HWND panel) {
    if (PlayerIsPlaying(g_player) && PlayerPause(&g_player)) ShowState(panel, kPanelPaused);
}

// Command 1352: always stops the Player, which is safe to repeat; the output may say it is not
// playing while the decoder waits on a slow disk and goes on afterwards.
void Stop(HWND panel) {
    PlayerStop(&g_player);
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
    g_panel.walker = StartLengthWalker(panel, kLengthTimedMessage);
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
    StopLengthWalker(g_panel.walker);
    for (int i = 0; i < kButtons; ++i) {
        SendDlgItemMessageW(panel, kButtonIds[i], BM_SETIMAGE, IMAGE_BITMAP, 0);
        if (g_panel.bitmaps[i]) DeleteObject(g_panel.bitmaps[i]);
        if (g_panel.disabled[i]) DeleteObject(g_panel.disabled[i]);
    }
    g_panel = PanelWindow{};
}

void OnCommand(HWND panel, int id) {
    switch (id) {
        case CMD_REFRESH:
            ClearPlayFailure();
            Refresh(panel);
            return;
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
        case kLengthTimedMessage: OnLengthTimed(panel); return TRUE;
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
