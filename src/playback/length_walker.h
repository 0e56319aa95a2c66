// Times files for the playback panel on a thread of its own. The input library times a file of
// variable bit rate without an information frame by walking all its frames, which on a long
// file or a slow share takes far longer than a window may stop answering; the walker makes
// that call and posts the panel a message when it is done. It times one file at a time, the
// one asked for last: a request that has not started yet gives way to a newer one.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "playback/length_cache.h"
#include "playback/plugin_host.h"

struct LengthWalker;

// A timing the walker finished.
struct TimedFile {
    std::string path;
    FileStamp stamp;  // the version of the file it timed
    uint32_t lengthMs;  // 0 when the file holds no audio the input plays
};

// Starts a walker that posts message (wParam and lParam 0) to window after each timing;
// nullptr when its thread could not start.
LengthWalker* StartLengthWalker(HWND window, UINT message);
// Asks for the length of path in the version stamp tells, through call, which the walker takes
// over (and lets go of). Nothing new starts when that file is already asked for or in hand.
void AskLength(LengthWalker* walker, const char* path, const FileStamp& stamp,
               FileLengthCall call);
// The timings finished since the last call, oldest first.
std::vector<TimedFile> TakeTimedFiles(LengthWalker* walker);
// Ends the walker without waiting for a timing in hand (a read from a dead share may not come
// back): it posts nothing more, and its thread frees it when it ends. nullptr is ignored.
void StopLengthWalker(LengthWalker* walker);
