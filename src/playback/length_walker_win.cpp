/*
 * Shares one waiting request, the walk in hand and the finished timings between the caller's
 * thread and a worker thread, under a critical section. AskLength replaces the waiting request and
 * sets an auto-reset event. The worker takes requests with TakeRequest, runs the length call
 * outside the lock, and posts the window after each result. Two references, one for the caller and
 * one for the thread, decide which side frees the struct.
 */
#include "playback/length_walker.h"

#include <new>

#include "tags/section_lock_win.h"

// Shared by the panel and the thread, under lock; freed by the last of the two to let go.
struct LengthWalker {
    CRITICAL_SECTION lock;
    HANDLE wake;  // auto-reset: a request came, or the end
    volatile LONG references;
    HWND window;  // told after each timing; null once stopped
    UINT message;
    int stopped;
    int asked;  // a request waits in path, stamp and call
    std::string path;
    FileStamp stamp;
    FileLengthCall call;
    int walking;  // the thread times walkingPath now
    std::string walkingPath;
    FileStamp walkingStamp;
    std::vector<TimedFile> timed;
};

namespace {

bool SameFile(const std::string& path, const FileStamp& stamp, const char* otherPath,
              const FileStamp& other) {
    return path == otherPath && stamp.size == other.size && stamp.writeTime == other.writeTime;
}

void ReleaseWalker(LengthWalker* walker) {
    // The second release frees the struct with any call still waiting; the first only drops the
    // count.
    if (InterlockedDecrement(&walker->references) != 0) return;
    ReleaseFileLengthCall(&walker->call);
    CloseHandle(walker->wake);
    DeleteCriticalSection(&walker->lock);
    delete walker;
}

// Takes the waiting request into the walk in hand; 0 when there is none or the walker stopped.
int TakeRequest(LengthWalker* walker, std::string* path, FileStamp* stamp, FileLengthCall* call) {
    SectionLock locked(&walker->lock);
    if (walker->stopped || !walker->asked) return 0;
    *path = walker->path;
    *stamp = walker->stamp;
    *call = walker->call;
    // The call now belongs to the walk; the slot is emptied so that AskLength and ReleaseWalker
    // release only calls still waiting.
    walker->call = FileLengthCall{};
    walker->asked = 0;
    walker->walking = 1;
    walker->walkingPath = *path;
    walker->walkingStamp = *stamp;
    return 1;
}

DWORD WINAPI WalkerThread(void* parameter) {
    LengthWalker* walker = (LengthWalker*)parameter;
    for (;;) {
        // Each wake drains every waiting request, and the loop ends only once stopped is set.
        WaitForSingleObject(walker->wake, INFINITE);
        std::string path;
        FileStamp stamp;
        FileLengthCall call;
        while (TakeRequest(walker, &path, &stamp, &call)) {
            // Runs outside the lock, so AskLength and TakeTimedFiles never wait on a slow read.
            const int length = CallFileLength(call, path.c_str());
            ReleaseFileLengthCall(&call);
            SectionLock locked(&walker->lock);
            walker->walking = 0;
            walker->timed.push_back(TimedFile{path, stamp, length > 0 ? (uint32_t)length : 0});
            // StopLengthWalker clears window under this same lock, so nothing is posted once a
            // stop has returned.
            if (walker->window) PostMessageW(walker->window, walker->message, 0, 0);
        }
        SectionLock locked(&walker->lock);
        if (walker->stopped) break;
    }
    ReleaseWalker(walker);
    return 0;
}

}  // namespace

LengthWalker* StartLengthWalker(HWND window, UINT message) {
    LengthWalker* walker = new (std::nothrow) LengthWalker();
    if (!walker) return nullptr;
    walker->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!walker->wake) {
        delete walker;
        return nullptr;
    }
    InitializeCriticalSection(&walker->lock);
    walker->window = window;
    walker->message = message;
    walker->references = 2;
    HANDLE thread = CreateThread(nullptr, 0, WalkerThread, walker, 0, nullptr);
    if (!thread) {
        // No thread started, so only the caller's reference remains, and the struct is freed at
        // once.
        walker->references = 1;
        ReleaseWalker(walker);
        return nullptr;
    }
    CloseHandle(thread);
    return walker;
}

void AskLength(LengthWalker* walker, const char* path, const FileStamp& stamp,
               FileLengthCall call) {
    if (!walker) {
        ReleaseFileLengthCall(&call);
        return;
    }
    {
        SectionLock locked(&walker->lock);
        // A file already walked or waiting with the same path and stamp is left as it is; the new
        // call goes unused and is released below.
        const bool known = (walker->walking && SameFile(walker->walkingPath, walker->walkingStamp,
                                                        path, stamp)) ||
                           (walker->asked && SameFile(walker->path, walker->stamp, path, stamp));
        if (!known) {
            ReleaseFileLengthCall(&walker->call);  // a request not started gives way
            walker->path = path;
            walker->stamp = stamp;
            walker->call = call;
            walker->asked = 1;
            // Emptied so that the release below does not let go of the call just stored.
            call = FileLengthCall{};
        }
    }
    ReleaseFileLengthCall(&call);
    SetEvent(walker->wake);
}

std::vector<TimedFile> TakeTimedFiles(LengthWalker* walker) {
    std::vector<TimedFile> timed;
    if (!walker) return timed;
    SectionLock locked(&walker->lock);
    timed.swap(walker->timed);
    return timed;
}

void StopLengthWalker(LengthWalker* walker) {
    if (!walker) return;
    {
        SectionLock locked(&walker->lock);
        // Makes TakeRequest refuse further requests and the thread leave its loop; a walk in hand
        // still finishes but posts nothing.
        walker->stopped = 1;
        walker->window = nullptr;
    }
    SetEvent(walker->wake);
    ReleaseWalker(walker);
}
