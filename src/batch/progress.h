// Batch runs: the progress bar in the status bar, message pumping between files, and the
// open-for-writing step with its prompts. The loop over the file list's selected rows that
// uses them is pages/page_common.h's.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "tags/audio_file.h"

// What Escape does to a run: a run over files stops after the file in hand, while a sort,
// which cannot be left half done, goes on to its end.
enum ProgressKind { kProgressCancellable, kProgressWhole };

// One run's progress bar, placed on status-bar part 3 while part 2 shows the operation.
struct ProgressWindow {
    HWND bar;
    int stopRequested;  // the run must stop: the program is closing, or Escape cancelled it
    int cancelled;  // Escape cancelled the run (kProgressCancellable only)
    ProgressKind kind;
    int range;  // the bar's upper bound (the expected steps, kept to 16 bits)
    int position;  // steps so far, starting again from 0 past the end as the bar does
    int width;  // the bar's width in pixels
    int shownPixel;  // the filled width the bar shows now
    DWORD lastPump;  // tick count when waiting messages were last handled
};

// Messages are handled at a step once at least this many milliseconds have passed since they
// last were: often enough for the window to repaint and answer, rarely enough that a sort of
// many thousand rows costs little more than its comparisons.
const DWORD kPumpIntervalMs = 30;
// SetPumpInterval value that never handles messages during a run.
const DWORD kPumpNever = 0xFFFFFFFF;

// Where the runs show their progress: the main window and its status bar.
void SetBatchWindows(HWND mainWindow, HWND statusBar);
// Sets the time between message pumps (kPumpIntervalMs unless changed): 0 pumps at every step,
// kPumpNever never. For tests that must see messages handled at once, and benchmarks.
void SetPumpInterval(DWORD milliseconds);

// Starts a run: wait cursor, text in status-bar part 2, bar over part 3 with range 0..count.
ProgressWindow BeginProgress(const char* textUtf8, int count,
                             ProgressKind kind = kProgressCancellable);
// One step of the run: counts it on the bar and, when the pump interval has passed, shows the
// bar's new position and handles the messages waiting (Escape cancels a cancellable run; a
// close or quit is held back for EndProgress). 0 when the run must stop before its next file:
// closing, or cancelled.
int StepProgress(ProgressWindow* progress);
// Ends a run however it ended: clears part 2 (or says there that the run was cancelled),
// destroys the bar, arrow cursor, then carries out a close request that arrived during it.
void EndProgress(ProgressWindow* progress);
// 1 while a run or a sort is going. What would change the rows, the folder, the selection or
// the tags is refused meanwhile (the main window's commands and notifications, the pages'
// commands, the list's and the path box's own input), and closing waits for the run's end.
int BatchRunActive();
// Asks the running batch to stop at the next file and close the program afterwards.
void RequestCloseAfterRun();
// Asks the running batch (and any run inside it) to stop before its next file, the program
// staying open: the session is ending. Nothing when no run is going.
void RequestRunStop();

enum OpenOutcome { kOpenOpened, kOpenSkip, kOpenStop };
// Opens path for writing into audio. A file whose read-only attribute is set brings the offer
// to clear it; any other failure, or a second one, the write-error prompt with the system's
// reason. name is what the prompts show.
OpenOutcome OpenForWriting(AudioFile* audio, const char* path, const char* name, HWND owner,
                           const char* captionUtf8);
// The reason for the failed write of audio, for the write-error prompt, asked right after the
// write: the engine's (a tag not read whole, an original left under another name), else a full
// disk (the system said so, or the file's disk has less room than a copy of the file takes);
// empty when there is none to give.
std::wstring WriteProblemText(const AudioFile* audio);
// FreeSpaceLimit value that reads the free space as the system gives it (the start value).
const uint64_t kFreeSpaceAsItIs = ~(uint64_t)0;
// Test hook: every disk reads as having at most bytes free, as a full disk would.
void FreeSpaceLimit(uint64_t bytes);
// Write-error prompt for a file whose write failed, with the reason on a line of its own when
// there is one: 1 goes on with the next file, 0 stops.
int ContinueAfterWriteError(const char* name, HWND owner, const char* captionUtf8,
                            const std::wstring& reason = std::wstring());
// The prompts of OpenForWriting for a file that a write of its own (an undo) could not open
// for writing: kOpenOpened when the read-only attribute was cleared at the user's word (try
// again), kOpenSkip or kOpenStop by the answer.
OpenOutcome AskAboutUnwritable(const char* path, const char* name, HWND owner,
                               const char* captionUtf8);
