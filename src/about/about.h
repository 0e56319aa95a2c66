// The About box and the hidden credits animation that a Z drawn during a splitter drag starts.
#pragma once
#include <windows.h>

// Held together at OK or Escape, these letter keys swap the About box's picture between the
// application icon and the credits picture instead of closing it.
const int kPictureSwapKeyCount = 3;
const int kPictureSwapKeys[kPictureSwapKeyCount] = {'V', 'E', 'L'};

// Posted by the animation thread to the main window, which answers it with
// ShowCreditsAboutBox: the About box then belongs to the user-interface thread, like the window
// that owns it.
const UINT kMsgCreditsAbout = WM_APP + 0x71;

// The modal About box over owner in the current language (command 102, the first start).
void ShowAboutBox(HWND owner);

// Starts the credits animation of the main window on a thread of its own: the window shrinks
// away, the About box opens, and the window is painted back with one of four transition
// effects chosen at random. 0 when an animation is still running or the thread cannot start.
int StartCreditsAnimation(HWND mainWindow);
// The main window's answer to kMsgCreditsAbout: the About box, after which the animation goes
// on. Nothing when no animation waits for it.
void ShowCreditsAboutBox(HWND mainWindow);
// Whether an animation thread is still running.
int CreditsAnimationRunning();
// Tells a running animation to stop at once, without touching the main window again, and waits
// (5 seconds at most) for its thread while answering the messages the thread sends this one.
// For the main window's destruction; returns at once when nothing runs.
void StopCreditsAnimation();
