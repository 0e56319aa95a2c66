// Batch runs: the progress bar in the status bar, message pumping between files, the loop
// over the file list's selected rows, and the open-for-writing step with its two prompts.
#pragma once
#include <windows.h>

#include "tags/audio_file.h"

// One run's progress bar, placed on status-bar part 3 while part 2 shows the operation.
struct ProgressWindow {
    HWND bar;
    int stopRequested;  // the program was asked to close during the run
    int range;  // the bar's upper bound (the expected steps, kept to 16 bits)
    int position;  // steps so far, starting again from 0 past the end as the bar does
    int width;  // the bar's width in pixels
    int shownPixel;  // the filled width the bar shows now
};

// Where the runs show their progress: the main window and its status bar.
void SetBatchWindows(HWND mainWindow, HWND statusBar);

// Starts a run: wait cursor, text in status-bar part 2, bar over part 3 with range 0..count.
ProgressWindow BeginProgress(const char* textUtf8, int count);
// Handles one pending message and advances the bar; 0 when the run must stop because the
// program is closing (the close request is kept and carried out by EndProgress).
int StepProgress(ProgressWindow* progress);
// Ends a run however it ended: clears part 2, destroys the bar, arrow cursor, then carries out
// a close request that arrived during the run.
void EndProgress(ProgressWindow* progress);
// 1 while a run is going; the main window defers closing until it ends.
int BatchRunActive();
// Asks the running batch to stop at the next file and close the program afterwards.
void RequestCloseAfterRun();

enum OpenOutcome { kOpenOpened, kOpenSkip, kOpenStop };
// Opens path for writing into audio. A file whose read-only attribute is set brings the offer
// to clear it; any other failure, or a second one, the write-error prompt with the system's
// reason. name is what the prompts show.
OpenOutcome OpenForWriting(AudioFile* audio, const char* path, const char* name, HWND owner,
                           const char* captionUtf8);
// Write-error prompt for a file whose write failed: 1 goes on with the next file, 0 stops.
int ContinueAfterWriteError(const char* name, HWND owner, const char* captionUtf8);
