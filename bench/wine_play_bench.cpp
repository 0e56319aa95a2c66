// Playback cost benchmark in the real main window, under Wine: a file plays from the panel for
// ten seconds while the program sits in its message loop with the panel's one-second timer
// running; the program's CPU time over that span (every thread: decoding, output, the window)
// as a share of one core; then ten more seconds with the equalizer on. bench/run gives Wine a
// sound device that plays in real time, so the sound played matches the time taken.
//
// usage: play_bench.exe FILE.mp3 [--seconds N]
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/prompt.h"
#include "browser/browser.h"
#include "playback/plugin_host.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/text_convert.h"
#include "bench_window.h"
#include "test_support.h"

namespace {

const int kDefaultSeconds = 10;
const double kTargetShare = 3.0;  // percent of one core

int AnswerPrompt(HWND, const std::wstring&, const std::wstring&, UINT) { return IDOK; }

int Fail(const char* what) {
    fprintf(stderr, "play_bench: %s\n", what);
    return 1;
}

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The program's own loop for a while: wait for messages, dispatch them.
void RunLoop(DWORD ms) {
    const DWORD start = GetTickCount();
    for (DWORD now = start; now - start < ms; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - (now - start), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Lets the program run for seconds and prints its CPU time over them as a share of one core;
// 0 when the file stopped playing before the end.
int Measure(const char* label, int seconds) {
    const double cpuStart = CpuSeconds();
    const DWORD wallStart = GetTickCount();
    const int positionStart = PlayerPosition(g_player);
    RunLoop((DWORD)seconds * 1000);
    const double cpu = CpuSeconds() - cpuStart;
    const double wall = (GetTickCount() - wallStart) / 1000.0;
    const int played = PlayerPosition(g_player) - positionStart;
    const int still = PlayerIsPlaying(g_player) != 0;
    const double share = 100.0 * cpu / wall;
    printf(
        "%s: %.2f%% of one core (%.3f s of CPU over %.1f s, %.1f s of sound played%s)"
        "   target < %.0f%%  %s\n",
        label, share, cpu, wall, played / 1000.0, still ? "" : ", ended early", kTargetShare,
        share < kTargetShare ? "ok" : "SLOW");
    fflush(stdout);
    return still;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: play_bench.exe FILE.mp3 [--seconds N]");
    int seconds = kDefaultSeconds;
    for (int i = 2; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--seconds")) seconds = atoi(argv[i + 1]);
    if (seconds < 1) seconds = 1;

    vt::TempDir dir;
    const std::string copy = dir.Path("bench.mp3");
    // The file's name as given, in any script: from the wide command line.
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool copied =
        arguments && count >= 2 && CopyFileW(arguments[1], Utf8ToWide(copy).c_str(), FALSE);
    LocalFree(arguments);
    if (!copied) return Fail("the audio file could not be read");

    SetPromptHandler(AnswerPrompt);
    if (!OpenBenchWindow()) return Fail("the main window could not be created");
    RunLoop(200);
    if (!PlayerBothLoaded(g_player)) return Fail("the plug-in libraries did not load");
    const std::string folder = copy.substr(0, copy.size() - strlen("\\bench.mp3"));
    if (!GoToTypedPath(folder.c_str())) return Fail("the folder could not be shown");
    LVITEMW state = {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(g_main.list, LVM_SETITEMSTATE, 0, (LPARAM)&state);
    SendMessageW(g_main.panel, WM_COMMAND, IDC_PLAY, 0);
    if (!PlayerIsPlaying(g_player)) return Fail("the file did not play");
    RunLoop(500);  // past the start of the output

    int still = Measure("playback", seconds);
    // The same with the equalizer shaping every sample (a preset's bands and a preamplifier).
    const uint8_t rock[kEqualizerBands] = {19, 24, 40, 44, 37, 25, 17, 14, 14, 14};
    PlayerSetEqualizer(&g_player, 1, rock, 25);
    still &= Measure("playback, equalizer on", seconds);
    SendMessageW(g_main.panel, WM_COMMAND, IDC_STOP, 0);
    DestroyWindow(g_main.hwnd);
    return still ? 0 : 1;
}
