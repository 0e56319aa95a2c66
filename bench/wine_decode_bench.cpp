// Decoding benchmark under Wine: the input plug-in decodes a file (through the Audio
// Compression Manager) as fast as it can into an output record that discards the sound, once
// with the equalizer off and once with it on and every band in use. Prints seconds of audio
// per second of CPU time of the process (the decoding thread does all the work), and the time
// GetFileInfo takes to give the file's length.
//
// usage: decode_bench.exe file.mp3 [--reps N]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin_api/plugin_records.h"

namespace {

volatile LONG g_closed = 0;
LONGLONG g_bytes = 0;
int g_rate = 0, g_channels = 0;

void Nothing(HWND) {}
void NothingAtAll() {}
int DiscardOpen(int rate, int channels, int, int, int) {
    g_rate = rate;
    g_channels = channels;
    g_bytes = 0;
    return 0;
}
void DiscardClose() { InterlockedExchange(&g_closed, 1); }
int DiscardWrite(char*, int length) {
    g_bytes += length;
    return 0;
}
int DiscardCanWrite() { return 1 << 20; }
int DiscardIsPlaying() { return 0; }
int DiscardPause(int) { return 0; }
void DiscardLevel(int) {}
void DiscardFlush(int) {}
int DiscardTime() { return 0; }

char g_name[] = "discard";
Out_Module g_discard = {
    kOutModuleVersion, g_name,       65536,           nullptr,          nullptr,
    Nothing,           Nothing,      NothingAtAll,    NothingAtAll,     DiscardOpen,
    DiscardClose,      DiscardWrite, DiscardCanWrite, DiscardIsPlaying, DiscardPause,
    DiscardLevel,      DiscardLevel, DiscardFlush,    DiscardTime,      DiscardTime,
};

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return (((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Run {
    double cpu, wall, audio;
};

// Plays the file to its end; the best (least CPU) of reps runs.
Run Measure(In_Module* in, const std::string& path, int reps) {
    Run best = {1e9, 0, 0};
    for (int i = 0; i < reps; ++i) {
        g_closed = 0;
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        double cpu0 = CpuSeconds();
        QueryPerformanceCounter(&start);
        std::string file = path;
        if (in->Play(&file[0]) != 0) {
            fprintf(stderr, "decode_bench: cannot play %s\n", path.c_str());
            exit(1);
        }
        while (!g_closed) Sleep(1);
        in->Stop();
        QueryPerformanceCounter(&stop);
        Run run = {CpuSeconds() - cpu0,
                   (double)(stop.QuadPart - start.QuadPart) / frequency.QuadPart,
                   (double)g_bytes / (g_rate * g_channels * 2)};
        if (run.cpu < best.cpu) best = run;
    }
    return best;
}

// The file argument as the input record takes a path: UTF-8, read from the wide command line
// so that a name in any script arrives whole.
std::string FileArgument() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string file;
    if (arguments && count >= 2) {
        int size = WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            file.resize((size_t)size);
            WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, &file[0], size, nullptr, nullptr);
            file.resize((size_t)size - 1);
        }
    }
    LocalFree(arguments);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: decode_bench.exe file.mp3 [--reps N]\n");
        return 2;
    }
    int reps = argc >= 4 && strcmp(argv[2], "--reps") == 0 ? atoi(argv[3]) : 3;
    if (reps < 1) reps = 1;
    HMODULE library = LoadLibraryW(L"" VELMORA_PLUGIN_DIR L"\\in_velmora.dll");
    auto get = library ? (InModuleGetter)(void*)GetProcAddress(library, kInModuleExport) : nullptr;
    if (!get) {
        fprintf(stderr, "decode_bench: in_velmora.dll did not load from %s\n", VELMORA_PLUGIN_DIR);
        return 1;
    }
    const std::string path = FileArgument();
    In_Module* in = get();
    in->hDllInstance = library;
    in->outMod = &g_discard;
    in->Init();

    Measure(in, path, 1);  // warm-up: the codec and the file in memory
    char flat[10] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    in->EQSet(0, flat, 31);
    Run off = Measure(in, path, reps);
    char rock[10] = {19, 24, 40, 44, 37, 25, 17, 14, 14, 14};  // every band away from 0 dB
    in->EQSet(1, rock, 25);
    Run on = Measure(in, path, reps);
    // What the playback panel pays for each row it shows: the length without playing.
    const int kInfoCalls = 200;
    std::string file = path;
    int length = 0;
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kInfoCalls; ++i) in->GetFileInfo(&file[0], nullptr, &length);
    QueryPerformanceCounter(&stop);
    double infoMs =
        (double)(stop.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart / kInfoCalls;
    in->Quit();
    FreeLibrary(library);

    printf(
        "wine playback: decoding a %.1f s file through the input plug-in into a discarding "
        "output, best of %d\n",
        off.audio, reps);
    printf("  equalizer off: %.0fx (%.3f s CPU, %.3f s wall for %.1f s of audio)\n",
           off.audio / off.cpu, off.cpu, off.wall, off.audio);
    printf("  equalizer on, ten bands and the preamplifier: %.0fx (%.3f s CPU, %.3f s wall)\n",
           on.audio / on.cpu, on.cpu, on.wall);
    printf("  length without playing (GetFileInfo, %d ms): %.2f ms a call\n", length, infoMs);
    return 0;
}
