// Decoding benchmark under Wine: the input plug-in decodes a file (Layer III through the Audio
// Compression Manager) as fast as it can into an output record that discards the sound, once
// with the equalizer off and once with it on and every band in use. Prints seconds of audio
// per second of CPU time of the process (the decoding thread does all the work), and the time
// GetFileInfo takes to give the file's length. Given a Layer II file too, it decodes that
// straight through the own Layer I and II decoder and through the system's (Wine's ACM codec)
// and prints both speeds, and the plug-in's playing it.
//
// usage: decode_bench.exe file.mp3 [file.mp2] [--reps N]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin_api/plugin_records.h"
#include "plugins/acm_decoder.h"
#include "plugins/layer12_stream.h"
#include "plugins/mpeg_stream.h"
#include "tags/text_convert.h"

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

// One straight decode of a stream's bytes: the seconds of audio it gave.
typedef double (*DecodeOnce)(const MpegStream& stream, const std::vector<uint8_t>& bytes);

double OwnOnce(const MpegStream& stream, const std::vector<uint8_t>& bytes) {
    static Layer12Stream s;
    if (!Layer12StreamOpen(&s, stream.first)) return 0;
    uint64_t pcmBytes = 0;
    size_t at = 0;
    for (;;) {
        uint32_t take = Layer12StreamRoom(&s);
        if (take > bytes.size() - at) take = (uint32_t)(bytes.size() - at);
        Layer12StreamFeed(&s, bytes.data() + at, take);
        at += take;
        uint32_t got = 0;
        Layer12StreamRun(&s, at == bytes.size(), &got);
        pcmBytes += got;
        if (at == bytes.size() && !s.pending) break;
    }
    return (double)pcmBytes / (2.0 * s.channels * stream.first.sampleRate);
}

double AcmOnce(const MpegStream& stream, const std::vector<uint8_t>& bytes) {
    AcmDecoder d;
    if (!AcmDecoderOpen(&d, stream.first)) return 0;
    uint64_t pcmBytes = 0;
    size_t at = 0;
    for (;;) {
        uint32_t take = AcmDecoderRoom(&d);
        if (take > bytes.size() - at) take = (uint32_t)(bytes.size() - at);
        AcmDecoderFeed(&d, bytes.data() + at, take);
        at += take;
        int last = at == bytes.size();
        uint32_t got = 0;
        if (!AcmDecoderRun(&d, last, &got)) break;
        pcmBytes += got;
        if (last && got == 0 && !d.pending) break;
        if (!last && got == 0 && !d.pending && AcmDecoderRoom(&d) == 0) break;
    }
    double seconds = (double)pcmBytes / d.format.nAvgBytesPerSec;
    AcmDecoderClose(&d);
    return seconds;
}

// CPU time the straight decodes are repeated for in one measurement: the process times tick
// too coarsely for one decode of a minute of audio.
const double kStraightCpuSeconds = 1.0;

// The best (least CPU per audio second) of reps measurements, each of as many straight decodes
// as fill kStraightCpuSeconds.
Run MeasureStraight(DecodeOnce decode, const MpegStream& stream, const std::vector<uint8_t>& bytes,
                    int reps) {
    Run best = {0, 0, 0};
    for (int i = 0; i < reps; ++i) {
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        double cpu0 = CpuSeconds();
        QueryPerformanceCounter(&start);
        Run run = {0, 0, 0};
        do {
            double audio = decode(stream, bytes);
            if (audio <= 0) return Run{1, 0, 0};
            run.audio += audio;
            run.cpu = CpuSeconds() - cpu0;
        } while (run.cpu < kStraightCpuSeconds);
        QueryPerformanceCounter(&stop);
        run.wall = (double)(stop.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (best.audio == 0 || run.audio / run.cpu > best.audio / best.cpu) best = run;
    }
    return best;
}

}  // namespace

int main() {
    // The files' names may be in any script: the arguments come from the wide command line,
    // in UTF-8 as the plug-in takes them.
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    const char* layer3 = nullptr;
    const char* layer2 = nullptr;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        if (args[i] == "--reps" && i + 1 < argc) reps = atoi(args[++i].c_str());
        else if (!layer3) layer3 = args[i].c_str();
        else layer2 = args[i].c_str();
    }
    if (!layer3) {
        fprintf(stderr, "usage: decode_bench.exe file.mp3 [file.mp2] [--reps N]\n");
        return 2;
    }
    if (reps < 1) reps = 1;
    std::string dir = VELMORA_PLUGIN_DIR;
    HMODULE library = LoadLibraryW(Utf8ToWide(dir + "\\in_velmora.dll").c_str());
    auto get = library ? (InModuleGetter)(void*)GetProcAddress(library, kInModuleExport) : nullptr;
    if (!get) {
        fprintf(stderr, "decode_bench: in_velmora.dll did not load from %s\n", dir.c_str());
        return 1;
    }
    In_Module* in = get();
    in->hDllInstance = library;
    in->outMod = &g_discard;
    in->Init();

    Measure(in, layer3, 1);  // warm-up: the codec and the file in memory
    char flat[10] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    in->EQSet(0, flat, 31);
    Run off = Measure(in, layer3, reps);
    Run layer2Played = {0, 0, 0};
    if (layer2) layer2Played = Measure(in, layer2, reps);
    char rock[10] = {19, 24, 40, 44, 37, 25, 17, 14, 14, 14};  // every band away from 0 dB
    in->EQSet(1, rock, 25);
    Run on = Measure(in, layer3, reps);
    // What the playback panel pays for each row it shows: the length without playing.
    const int kInfoCalls = 200;
    std::string file = layer3;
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
    if (!layer2) return 0;

    MpegStream stream;
    std::vector<uint8_t> whole;
    if (FILE* in2 = _wfopen(Utf8ToWide(layer2).c_str(), L"rb")) {
        uint8_t block[65536];
        for (size_t got; (got = fread(block, 1, sizeof block, in2)) > 0;)
            whole.insert(whole.end(), block, block + got);
        fclose(in2);
    }
    if (!LocateStreamOf(layer2, &stream, 0) || stream.audioEnd > whole.size()) {
        fprintf(stderr, "decode_bench: no MPEG audio in %s\n", layer2);
        return 1;
    }
    std::vector<uint8_t> bytes(whole.begin() + stream.audioStart, whole.begin() + stream.audioEnd);
    Run own = MeasureStraight(OwnOnce, stream, bytes, reps);
    Run acm = MeasureStraight(AcmOnce, stream, bytes, reps);
    printf(
        "Layer II: a %.1f s file at %u kbit/s, %u Hz, decoded straight for %.0f s of CPU, "
        "best of %d\n",
        (double)stream.lengthMs / 1000, stream.first.bitRate / 1000, stream.first.sampleRate,
        kStraightCpuSeconds, reps);
    printf("  own decoder: %.0fx, the system's (ACM): %s (audio seconds per CPU second)\n",
           own.audio / own.cpu,
           acm.audio > 0 ? (std::to_string((int)(acm.audio / acm.cpu + 0.5)) + "x").c_str()
                         : "none installed");
    printf("  played through the input plug-in (own decoder, equalizer off): %.0fx (%.3f s CPU)\n",
           layer2Played.audio / layer2Played.cpu, layer2Played.cpu);
    return 0;
}
