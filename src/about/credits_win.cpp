// The credits animation: the main window shrinks away, the About box opens, and the window
// comes back with one of four transition effects.
//
// The animation runs on a thread of its own so the program stays responsive. That thread only
// reads the screen, draws on it and on the main window's device context, and changes the
// window's region; each region change is carried out by the user-interface thread, which the
// system asks synchronously. So the user-interface thread must never wait for the animation
// thread without answering such requests, and the About box itself is shown by the
// user-interface thread (kMsgCreditsAbout): a modal dialog of another thread owned by the main
// window would tie the two threads' input together and make each wait on the other.
#include "about/about.h"

#include <random>

namespace {

const DWORD kCreditsPauseMs = 500;  // before the window is copied, and before it comes back
const int kDissolveBlocks = 200000;
const int kDissolveBlock = 3;  // pixels per side of a dissolve block
const int kDissolveStopCheck = 4096;  // blocks between two looks at the stop signal
const int kBlindsSpacing = 30;  // pixels between two lines drawn in the same step
const DWORD kBlindsStepMs = 10;
const DWORD kGrowStepMs = 2;
const DWORD kStopWaitMs = 5000;  // longest wait for a stopping animation thread

// Transition effects that paint the main window back after the credits.
enum CreditsEffect {
    kEffectDissolve,
    kEffectVerticalBlinds,
    kEffectHorizontalBlinds,
    kEffectGrowingRectangle,
    kEffectCount
};

// What one animation thread works with. Made before the thread starts and freed by the
// user-interface thread only after the thread has ended.
struct CreditsRun {
    HWND mainWindow;
    HANDLE stop;  // manual reset: the main window is going away
    HANDLE aboutClosed;  // auto reset: the About box of this run has closed
};

// User-interface thread only.
struct Credits {
    HANDLE thread;
    CreditsRun* run;
    int generation;  // tells a finished run from the next one
} g_credits;

// The main window as it was when the animation began, in an off-screen bitmap.
struct SavedImage {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    int w, h;
};

// Waits ms unless told to stop; true to go on.
bool Pause(const CreditsRun* run, DWORD ms) {
    return WaitForSingleObject(run->stop, ms) == WAIT_TIMEOUT;
}

bool Stopped(const CreditsRun* run) { return WaitForSingleObject(run->stop, 0) == WAIT_OBJECT_0; }

// Copies what the screen shows of the window, frame included.
bool SaveImage(const RECT& rc, SavedImage* image) {
    image->w = rc.right - rc.left;
    image->h = rc.bottom - rc.top;
    if (image->w <= 0 || image->h <= 0) return false;
    HDC screen = GetDC(nullptr);
    image->dc = CreateCompatibleDC(screen);
    image->bitmap = image->dc ? CreateCompatibleBitmap(screen, image->w, image->h) : nullptr;
    if (image->bitmap) {
        image->old = SelectObject(image->dc, image->bitmap);
        BitBlt(image->dc, 0, 0, image->w, image->h, screen, rc.left, rc.top, SRCCOPY);
    }
    ReleaseDC(nullptr, screen);
    return image->bitmap != nullptr;
}

void ReleaseImage(SavedImage* image) {
    if (image->dc && image->bitmap) SelectObject(image->dc, image->old);
    if (image->bitmap) DeleteObject(image->bitmap);
    if (image->dc) DeleteDC(image->dc);
    *image = SavedImage{};
}

// The window's region closes in a pixel at a time on every side, with a raised edge drawn
// along it, until nothing is left.
bool Shrink(const CreditsRun* run, int w, int h) {
    for (int i = 0; i < w / 2 && i < h / 2; i++) {
        if (Stopped(run)) return false;
        SetWindowRgn(run->mainWindow, CreateRectRgn(i, i, w - i, h - i), TRUE);
        // The window repaints what the new region shows first, so the edge stays on top.
        RedrawWindow(run->mainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        HDC dc = GetWindowDC(run->mainWindow);
        if (dc) {
            RECT edge = {i, i, w - i, h - i};
            DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
            ReleaseDC(run->mainWindow, dc);
        }
    }
    SetWindowRgn(run->mainWindow, CreateRectRgn(0, 0, 0, 0), TRUE);
    return !Stopped(run);
}

// Has the user-interface thread show the About box and waits until it has closed.
bool AwaitAboutBox(const CreditsRun* run) {
    if (!PostMessageW(run->mainWindow, kMsgCreditsAbout, 0, 0)) return false;
    HANDLE events[2] = {run->stop, run->aboutClosed};
    return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

void Copy(HDC screen, const SavedImage& image, int x, int y, int left, int top, int cx, int cy) {
    BitBlt(screen, x + left, y + top, cx, cy, image.dc, left, top, SRCCOPY);
}

bool Dissolve(const CreditsRun* run, HDC screen, const SavedImage& image, int x, int y) {
    std::minstd_rand random(GetTickCount());
    const int columns = image.w / kDissolveBlock, rows = image.h / kDissolveBlock;
    if (columns <= 0 || rows <= 0) return true;  // too small for a single block
    for (int i = 0; i < kDissolveBlocks; i++) {
        if (i % kDissolveStopCheck == 0 && Stopped(run)) return false;
        int a = (int)(random() % (unsigned)columns);
        int b = (int)(random() % (unsigned)rows);
        Copy(screen, image, x, y, kDissolveBlock * a, kDissolveBlock * b, kDissolveBlock,
             kDissolveBlock);
    }
    return true;
}

bool Blinds(const CreditsRun* run, HDC screen, const SavedImage& image, int x, int y,
            bool vertical) {
    const int extent = vertical ? image.w : image.h;
    for (int i = 0; i < kBlindsSpacing; i++) {
        for (int k = 0; kBlindsSpacing * k < extent; k++) {
            const int at = i + kBlindsSpacing * k;
            if (vertical) Copy(screen, image, x, y, at, 0, 1, image.h);
            else Copy(screen, image, x, y, 0, at, image.w, 1);
        }
        if (!Pause(run, kBlindsStepMs)) return false;
    }
    return true;
}

bool GrowingRectangle(const CreditsRun* run, HDC screen, const SavedImage& image, int x, int y) {
    for (int n = image.w / 2 < image.h / 2 ? image.w / 2 : image.h / 2; n > 0; n--) {
        Copy(screen, image, x, y, n, n, image.w - 2 * n, image.h - 2 * n);
        if (!Pause(run, kGrowStepMs)) return false;
    }
    return true;
}

// Paints the saved image onto the screen at (x, y) with the effect, then all of it at once.
bool PaintBack(const CreditsRun* run, const SavedImage& image, int x, int y, int effect) {
    HDC screen = GetDC(nullptr);
    if (!screen) return !Stopped(run);
    bool goOn = true;
    switch (effect) {
        case kEffectDissolve: goOn = Dissolve(run, screen, image, x, y); break;
        case kEffectVerticalBlinds: goOn = Blinds(run, screen, image, x, y, true); break;
        case kEffectHorizontalBlinds: goOn = Blinds(run, screen, image, x, y, false); break;
        case kEffectGrowingRectangle: goOn = GrowingRectangle(run, screen, image, x, y); break;
    }
    if (goOn) Copy(screen, image, x, y, 0, 0, image.w, image.h);
    ReleaseDC(nullptr, screen);
    return goOn;
}

void RunCredits(const CreditsRun* run) {
    HWND main = run->mainWindow;
    RECT rc;
    if (!GetWindowRect(main, &rc) || !Pause(run, kCreditsPauseMs)) return;
    SavedImage image = {};
    if (!SaveImage(rc, &image)) {
        ReleaseImage(&image);
        return;  // nothing to paint back with: the window stays as it is
    }
    bool goOn = Shrink(run, image.w, image.h) && AwaitAboutBox(run) && Pause(run, kCreditsPauseMs);
    if (goOn) {
        std::minstd_rand random(GetTickCount());
        GetWindowRect(main, &rc);
        goOn = PaintBack(run, image, rc.left, rc.top, (int)(random() % kEffectCount));
    }
    ReleaseImage(&image);
    // Told to stop: the window is being destroyed, and is left alone.
    if (!goOn && Stopped(run)) return;
    SetWindowRgn(main, nullptr, TRUE);
    SetForegroundWindow(main);
    UpdateWindow(main);
}

DWORD WINAPI CreditsThread(void* param) {
    RunCredits((const CreditsRun*)param);
    return 0;
}

// Frees what a finished thread leaves; the run must not be running.
void ForgetRun() {
    if (g_credits.thread) CloseHandle(g_credits.thread);
    if (g_credits.run) {
        if (g_credits.run->stop) CloseHandle(g_credits.run->stop);
        if (g_credits.run->aboutClosed) CloseHandle(g_credits.run->aboutClosed);
        delete g_credits.run;
    }
    g_credits.thread = nullptr;
    g_credits.run = nullptr;
    g_credits.generation++;
}

}  // namespace

int CreditsAnimationRunning() {
    return g_credits.thread && WaitForSingleObject(g_credits.thread, 0) == WAIT_TIMEOUT;
}

int StartCreditsAnimation(HWND mainWindow) {
    if (CreditsAnimationRunning()) return 0;
    ForgetRun();
    CreditsRun* run = new CreditsRun{};
    run->mainWindow = mainWindow;
    run->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    run->aboutClosed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_credits.run = run;
    if (!run->stop || !run->aboutClosed) {
        ForgetRun();
        return 0;
    }
    g_credits.thread = CreateThread(nullptr, 0, CreditsThread, run, 0, nullptr);
    if (!g_credits.thread) {
        ForgetRun();
        return 0;
    }
    return 1;
}

void ShowCreditsAboutBox(HWND mainWindow) {
    if (!g_credits.run || !CreditsAnimationRunning()) return;
    const int generation = g_credits.generation;
    ShowAboutBox(mainWindow);
    // The window may have been destroyed while the box was open, and the run with it.
    if (g_credits.run && g_credits.generation == generation) SetEvent(g_credits.run->aboutClosed);
}

void StopCreditsAnimation() {
    if (!g_credits.thread) return;
    SetEvent(g_credits.run->stop);
    // The thread may be waiting for this thread to carry out a region change: answer the
    // messages it sends while waiting, and dispatch nothing else.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD waited = GetTickCount() - start;
        if (waited >= kStopWaitMs) break;
        DWORD result = MsgWaitForMultipleObjects(1, &g_credits.thread, FALSE, kStopWaitMs - waited,
                                                 QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (CreditsAnimationRunning()) return;  // left to end with the process
    ForgetRun();
}
