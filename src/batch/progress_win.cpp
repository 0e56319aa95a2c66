// Batch run machinery. Runs happen on the interface thread; StepProgress keeps the window
// alive by handling the waiting messages between files, by time rather than at every step: a
// message peek costs far more under some systems than a sort's comparison. A close request
// during a run ends the run after the current file and is then carried out, so the program
// neither ignores it nor goes on working without its window. Escape ends a run over files
// after the file in hand; a sort runs to its end.
#include "batch/progress.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/controls.h"
#include "base/messages.h"
#include "base/prompt.h"
#include "base/paths.h"
#include "tags/text_convert.h"

namespace {

const int kBarInset = 2;
// Longest stretch of one pump: messages that keep coming (a flood of input, a window that
// keeps repainting) still leave the run most of its time.
const DWORD kPumpBudgetMs = 10;

HWND g_mainWindow = nullptr;
HWND g_statusBar = nullptr;
int g_activeRuns = 0;
int g_closePending = 0;
int g_stopPending = 0;  // the session is ending: every run stops before its next file
int g_quitPending = 0;
int g_quitCode = 0;
DWORD g_pumpInterval = kPumpIntervalMs;
uint64_t g_freeSpaceLimit = kFreeSpaceAsItIs;

int MainWindowGone() { return g_mainWindow && !IsWindow(g_mainWindow); }

// One step of the bar's count, which starts again from the beginning when it passes its end.
void AdvanceBar(ProgressWindow* progress) {
    progress->position = progress->position >= progress->range ? 0 : progress->position + 1;
}

// Shows the bar's count, when its filled width changed. The bar repaints itself at once when
// told, which costs far more than a sort's comparison: it is told only when messages are
// handled too, by time.
void ShowBar(ProgressWindow* progress) {
    if (!progress->bar || progress->range <= 0) return;
    const int pixel = (int)((long long)progress->position * progress->width / progress->range);
    if (pixel == progress->shownPixel) return;
    progress->shownPixel = pixel;
    if (IsWindow(progress->bar)) SendMessageW(progress->bar, PBM_SETPOS, progress->position, 0);
}

// Handles the messages waiting now, within the pump's budget. Escape is the run's own key: it
// cancels a run over files and is swallowed by a sort. A close or quit is held back until the
// run has ended rather than thrown away. Keyboard messages go without translation.
void PumpMessages(ProgressWindow* progress) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_quitPending = 1;
            g_quitCode = (int)msg.wParam;
        } else if (msg.message == WM_CLOSE) {
            if (msg.hwnd == g_mainWindow) g_closePending = 1;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            if (progress->kind == kProgressCancellable) progress->cancelled = 1;
        } else {
            DispatchMessageW(&msg);
        }
        if (progress->cancelled || g_closePending || g_quitPending || g_stopPending) break;
        if (GetTickCount() - start >= kPumpBudgetMs) break;
    }
    progress->lastPump = GetTickCount();
}

}  // namespace

void SetBatchWindows(HWND mainWindow, HWND statusBar) {
    g_mainWindow = mainWindow;
    g_statusBar = statusBar;
}

void SetPumpInterval(DWORD milliseconds) { g_pumpInterval = milliseconds; }

ProgressWindow BeginProgress(const char* textUtf8, int count, ProgressKind kind) {
    ProgressWindow progress = {};
    progress.kind = kind;
    progress.lastPump = GetTickCount();
    g_activeRuns++;
    SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
    SetStatusTextUtf8(g_statusBar, kStatusActivity, textUtf8);
    RECT part = {};
    if (g_statusBar) SendMessageW(g_statusBar, SB_GETRECT, kStatusProgress, (LPARAM)&part);
    progress.bar =
        CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, part.left + kBarInset,
                        part.top + kBarInset, part.right - part.left - 2 * kBarInset,
                        part.bottom - part.top - 2 * kBarInset, g_statusBar, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    progress.range = (WORD)count;
    progress.width = part.right - part.left - 2 * kBarInset;
    if (progress.bar) {
        SendMessageW(progress.bar, PBM_SETRANGE, 0, MAKELPARAM(0, (WORD)count));
        SendMessageW(progress.bar, PBM_SETPOS, 0, 0);
        SendMessageW(progress.bar, PBM_SETSTEP, 1, 0);
    }
    return progress;
}

int StepProgress(ProgressWindow* progress) {
    // The tick count is read from memory the system keeps up to date: cheap enough for every
    // comparison of a sort.
    AdvanceBar(progress);
    if (g_pumpInterval != kPumpNever && GetTickCount() - progress->lastPump >= g_pumpInterval) {
        ShowBar(progress);
        PumpMessages(progress);
    }
    if (progress->cancelled || g_closePending || g_quitPending || g_stopPending ||
        MainWindowGone())
        progress->stopRequested = 1;
    return progress->stopRequested ? 0 : 1;
}

void EndProgress(ProgressWindow* progress) {
    if (!MainWindowGone())
        SetStatusTextUtf8(g_statusBar, kStatusActivity,
                          progress->cancelled ? Msg(kMsgRunCancelled) : "");
    if (progress->bar && IsWindow(progress->bar)) DestroyWindow(progress->bar);
    progress->bar = nullptr;
    SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
    if (g_activeRuns > 0) g_activeRuns--;
    if (g_activeRuns > 0) return;  // an outer run carries the request out when it ends
    g_stopPending = 0;
    if (g_closePending) {
        g_closePending = 0;
        if (g_mainWindow && IsWindow(g_mainWindow)) PostMessageW(g_mainWindow, WM_CLOSE, 0, 0);
    }
    if (g_quitPending) {
        g_quitPending = 0;
        PostQuitMessage(g_quitCode);
    }
}

int BatchRunActive() { return g_activeRuns > 0; }

void RequestCloseAfterRun() { g_closePending = 1; }

void RequestRunStop() {
    if (g_activeRuns > 0) g_stopPending = 1;
}

namespace {

// Reset and Open for writing; on failure the record is released and error holds the system's
// reason, 0 when it gave none (a path longer than the engine takes, a file of 4 GiB or more).
// Open gives up right after the file layer's open, which fails straight from the system call
// (or sets the last error itself for a read-only file), so the last error is still its reason.
int OpenToWrite(AudioFile* audio, const char* path, DWORD* error) {
    Reset(audio);
    SetLastError(ERROR_SUCCESS);
    if (Open(audio, path, 1)) return 1;
    *error = GetLastError();
    Release(audio);
    return 0;
}

// 1 for a file (not a folder) whose read-only attribute is set.
int HasReadOnlyAttribute(const char* path) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// 1 when the write that just failed with error found the disk full, or the disk that holds path
// has less room left than a copy of the file (bytes) takes: a save that moves the audio writes
// the whole file beside the original before the swap.
int DiskFullFor(const char* path, uint64_t bytes, DWORD error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return 1;
    std::string folder = path;
    const size_t cut = folder.find_last_of("\\/");
    if (cut == std::string::npos) return 0;
    folder.resize(cut + 1);
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(Utf8ToWide(folder).c_str(), &available, nullptr, nullptr)) return 0;
    const uint64_t room =
        available.QuadPart < g_freeSpaceLimit ? available.QuadPart : g_freeSpaceLimit;
    return room < bytes;
}

// The read-only prompt for the file at path: on Yes its read-only attribute is cleared (when
// the system lets it) and kOpenOpened returned, to try again; kOpenSkip for No, kOpenStop for
// Cancel.
OpenOutcome AskToClearReadOnly(const char* path, const char* name, HWND owner,
                               const char* captionUtf8) {
    const int answer = ShowPromptW(owner, FormatText(Msg(kMsgReadOnlyPrompt), name), captionUtf8,
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return kOpenStop;
    if (answer != IDYES) return kOpenSkip;
    const std::wstring widePath = Utf8ToWide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(widePath.c_str(), attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
    return kOpenOpened;
}

// The write-error prompt for a file that could not be opened, with the system's reason when it
// gave one: 1 goes on with the next file, 0 stops.
int ContinueAfterOpenError(const char* name, DWORD error, HWND owner, const char* captionUtf8) {
    std::wstring reason = SystemErrorText(error);
    if (reason.empty()) return ContinueAfterWriteError(name, owner, captionUtf8);
    int answer = ShowPromptW(owner, FormatText(Msg(kMsgWriteErrorReasonPrompt), name, reason),
                             captionUtf8, MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES;
}

}  // namespace

OpenOutcome OpenForWriting(AudioFile* audio, const char* path, const char* name, HWND owner,
                           const char* captionUtf8) {
    DWORD error = ERROR_SUCCESS;
    if (OpenToWrite(audio, path, &error)) return kOpenOpened;
    // The read-only question only where clearing the attribute can help: a missing file, a
    // folder, a name or path the system refuses or a file another program holds is reported
    // with its cause straight away.
    if (HasReadOnlyAttribute(path)) {
        const OpenOutcome cleared = AskToClearReadOnly(path, name, owner, captionUtf8);
        if (cleared != kOpenOpened) return cleared;
        if (OpenToWrite(audio, path, &error)) return kOpenOpened;
    }
    return ContinueAfterOpenError(name, error, owner, captionUtf8) ? kOpenSkip : kOpenStop;
}

OpenOutcome AskAboutUnwritable(const char* path, const char* name, HWND owner,
                               const char* captionUtf8) {
    if (HasReadOnlyAttribute(path)) {
        const OpenOutcome cleared = AskToClearReadOnly(path, name, owner, captionUtf8);
        if (cleared != kOpenOpened) return cleared;
        if (!HasReadOnlyAttribute(path)) return kOpenOpened;
        // The user chose to clear it and the system would not: the write-error prompt follows.
    }
    return ContinueAfterWriteError(name, owner, captionUtf8) ? kOpenSkip : kOpenStop;
}

std::wstring WriteProblemText(const AudioFile* audio) {
    // Asked first: the failed write's own error, before any call here replaces it.
    const DWORD error = GetLastError();
    if (!audio) return std::wstring();
    if (audio->writeProblem == kWriteProblemNone && audio->path[0] &&
        DiskFullFor(audio->path, audio->fileSize, error))
        return Utf8ToWide(Msg(kMsgDiskFull));
    switch (audio->writeProblem) {
        case kWriteProblemTagNotWhole: return Utf8ToWide(Msg(kMsgTagNotReadWhole));
        case kWriteProblemOriginalAside:
            return FormatText(Msg(kMsgOriginalLeftAside),
                              audio->movedAside ? audio->movedAside : "");
        default: return std::wstring();
    }
}

void FreeSpaceLimit(uint64_t bytes) { g_freeSpaceLimit = bytes; }

int ContinueAfterWriteError(const char* name, HWND owner, const char* captionUtf8,
                            const std::wstring& reason) {
    const std::wstring text = reason.empty()
                                  ? FormatText(Msg(kMsgWriteErrorPrompt), name)
                                  : FormatText(Msg(kMsgWriteErrorReasonPrompt), name, reason);
    int answer = ShowPromptW(owner, text, captionUtf8, MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES;
}
