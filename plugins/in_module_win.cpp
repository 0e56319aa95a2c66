// The input plug-in: plays MPEG audio files (.mp3, .mp2, .mp1) through the output record.
// Play finds the stream (mpeg_stream), opens a decoder for it (stream_decoder: the own one for
// Layers I and II, the Audio Compression Manager's for Layer III) and starts a decoding
// thread; the thread reads the audio between the tags, decodes it, runs it through the
// equalizer (equalizer) and hands it to the output record in pieces of at most
// kMaxOutputWrite bytes. The host's window thread talks to the thread only through a seek
// request and the equalizer settings, both under one lock, and a stop flag.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugin_api/plugin_records.h"
#include "plugins/equalizer.h"
#include "plugins/mpeg_stream.h"
#include "plugins/stream_decoder.h"
#include "tags/text_convert.h"

namespace {

// Return values of Play besides 0 (playing) and -1 (no such file).
enum PlayError {
    kPlayNotMpeg = 1,  // no MPEG audio stream in the file
    kPlayNoDecoder = 2,  // the platform has no decoder for the stream's layer (Layer III)
    kPlayNoOutput = 3,  // no output record, or it could not open
    kPlayNoThread = 4,
};
const int kNoSeek = -1;
// How long the thread sleeps while the output cannot take a piece.
const DWORD kWaitMs = 10;
// Compressed bytes read from the file at a time.
const uint32_t kReadBytes = 16384;
// A seek by constant bit rate lands up to a padding slot from the frame's start: one byte in
// Layers II and III, four in Layer I.
const uint32_t kSeekSlack = 4;
// Bytes searched for a frame start after a seek point.
const uint32_t kSeekSearch = 65536;
// Frames decoded and dropped before the one a seek goes to, so that the decoder has rebuilt
// its state by then: Layer III frames take part of their data from the frames before (the
// bit reservoir), and Wine's decoder gives silence for the first four after a restart; in
// Layers I and II only the synthesis filter's 512 samples of history need filling.
const uint32_t kPrerollLayer3 = 6;
const uint32_t kPrerollLayer12 = 2;

struct Playback {
    HANDLE thread;
    HANDLE file;  // the thread's own handle on the file
    char path[kPathSize];
    MpegStream stream;
    StreamDecoder decoder;
    Equalizer equalizer;
    volatile LONG stopping;
    int outputClosed;  // the thread closed the output at the end of the stream
    int paused;
    int seekMs;  // a seek asked for and not yet done, kNoSeek when none (under g_lock)
};

// The equalizer as the host set it; version counts the changes (under g_lock).
struct EqualizerSettings {
    int on;
    uint8_t bands[kEqualizerBandCount];
    int preamp;
    LONG version;
};

CRITICAL_SECTION g_lock;
Playback g_play;
EqualizerSettings g_equalizer = {0, {31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, 31, 0};
extern In_Module g_module;

struct Lock {
    Lock() { EnterCriticalSection(&g_lock); }
    ~Lock() { LeaveCriticalSection(&g_lock); }
};

int Stopping() { return InterlockedCompareExchange(&g_play.stopping, 0, 0) != 0; }

int PendingSeek() {
    Lock lock;
    return g_play.seekMs;
}

// A seek counts as pending until the output was flushed to its time, so that the position
// the host reads meanwhile is the one it asked for; a newer request stays pending.
void SeekDone(int timeMs) {
    Lock lock;
    if (g_play.seekMs == timeMs) g_play.seekMs = kNoSeek;
}

// Brings the thread's equalizer up to the host's settings when they changed.
void FollowEqualizer(LONG* seen) {
    EqualizerSettings now;
    {
        Lock lock;
        if (g_equalizer.version == *seen) return;
        now = g_equalizer;
    }
    *seen = now.version;
    EqualizerConfigure(&g_play.equalizer, now.on, now.bands, now.preamp);
}

int ReadFileAt(uint32_t offset, uint8_t* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    DWORD done = 0;
    if (!SetFilePointerEx(g_play.file, to, nullptr, FILE_BEGIN) ||
        !ReadFile(g_play.file, buffer, size, &done, nullptr))
        return 0;
    *got = done;
    return 1;
}

// Moves the stream to the frame holding timeMs and restarts the output clock there; returns
// the offset to read from next, and in *skipBytes the PCM to drop before the sound of that
// frame.
uint32_t SeekTo(int timeMs, Out_Module* out, uint8_t* scratch, uint32_t* skipBytes) {
    const MpegStream& s = g_play.stream;
    uint32_t preroll = s.first.layer == 3 ? kPrerollLayer3 : kPrerollLayer12;
    SeekPoint point = StreamSeekPoint(s, (uint32_t)timeMs, preroll);
    *skipBytes = point.skipSamples * g_play.decoder.blockAlign;
    uint32_t from = point.offset;
    if (!s.hasToc) from = from - s.audioStart > kSeekSlack ? from - kSeekSlack : s.audioStart;
    uint32_t offset = s.audioEnd, got = 0;
    uint32_t want = s.audioEnd - from < kSeekSearch ? s.audioEnd - from : kSeekSearch;
    if (from < s.audioEnd && ReadFileAt(from, scratch, want, &got)) {
        int at = FindFrameStart(scratch, got, s.first, from + got >= s.audioEnd);
        if (at >= 0) offset = from + (uint32_t)at;
    }
    StreamDecoderRestart(&g_play.decoder);
    EqualizerClear(&g_play.equalizer);
    out->Flush((int)point.timeMs);
    return offset;
}

// Closes the file and the decoder; Stop or the thread at the end of the stream, whichever
// comes first.
void CloseInput() {
    if (g_play.file && g_play.file != INVALID_HANDLE_VALUE) CloseHandle(g_play.file);
    g_play.file = nullptr;
    StreamDecoderClose(&g_play.decoder);
}

// Hands a piece to the host's visualisation hooks, when it has any.
void ShowPcm(Out_Module* out, uint8_t* pcm) {
    int channels = g_play.decoder.channels;
    int time = out->GetWrittenTime();
    if (g_module.SAAddPCMData) g_module.SAAddPCMData(pcm, channels, 16, time);
    if (g_module.VSAAddPCMData) g_module.VSAAddPCMData(pcm, channels, 16, time);
}

// The decoding thread: read, decode, equalize, write; at the end let the output play out
// and close it.
DWORD WINAPI DecodeThread(void*) {
    Playback& p = g_play;
    Out_Module* out = g_module.outMod;
    const MpegStream& s = p.stream;
    const uint32_t align = p.decoder.blockAlign;
    static uint8_t input[kSeekSearch > kReadBytes ? kSeekSearch : kReadBytes];
    uint32_t readAt = s.audioStart;
    uint32_t pcmSize = 0, pcmDone = 0, pcmEqualized = 0;
    uint32_t skipBytes = 0;  // decoded sound still to drop after a seek (the preroll)
    int inputDone = 0, wroteSinceFlush = 0;
    LONG equalizerSeen = -1;
    FollowEqualizer(&equalizerSeen);
    for (;;) {
        if (Stopping()) return 0;
        int seek = PendingSeek();
        if (seek != kNoSeek) {
            readAt = SeekTo(seek, out, input, &skipBytes);
            SeekDone(seek);
            pcmSize = pcmDone = pcmEqualized = 0;
            inputDone = wroteSinceFlush = 0;
            continue;
        }
        if (pcmDone < pcmSize) {
            // The next piece. It waits for room before it is equalized, so it goes out with
            // the settings of that moment: a change acts from the next piece on.
            uint32_t piece = pcmSize - pcmDone;
            if (piece > (uint32_t)kMaxOutputWrite)
                piece = kMaxOutputWrite - kMaxOutputWrite % align;
            uint8_t* at = StreamDecoderPcm(&p.decoder) + pcmDone;
            if (pcmEqualized <= pcmDone) {
                if (out->CanWrite() < (int)piece) {
                    Sleep(kWaitMs);
                    continue;
                }
                FollowEqualizer(&equalizerSeen);
                EqualizerProcess(&p.equalizer, (int16_t*)at, piece / align);
                ShowPcm(out, at);
                pcmEqualized = pcmDone + piece;
            }
            if (out->Write((char*)at, (int)piece) != 0) {
                Sleep(kWaitMs);
                continue;
            }
            pcmDone += piece;
            wroteSinceFlush = 1;
            continue;
        }
        uint32_t room = StreamDecoderRoom(&p.decoder);
        if (!inputDone && room > 0) {
            uint32_t want = s.audioEnd - readAt;
            if (want > room) want = room;
            if (want > kReadBytes) want = kReadBytes;
            uint32_t got = 0;
            if (want == 0 || !ReadFileAt(readAt, input, want, &got) || got == 0) {
                inputDone = 1;
            } else {
                StreamDecoderFeed(&p.decoder, input, got);
                readAt += got;
            }
        }
        uint32_t produced = 0;
        if (!StreamDecoderRun(&p.decoder, inputDone, &produced)) {
            StreamDecoderRestart(&p.decoder);  // damaged data: go on with what follows
            if (!inputDone) continue;
        }
        if (produced > 0) {
            uint32_t dropped = produced < skipBytes ? produced : skipBytes;
            skipBytes -= dropped;
            pcmSize = produced;
            pcmDone = pcmEqualized = dropped;
            continue;
        }
        if (!inputDone) {
            // A full buffer the codec takes nothing from holds no audio it can find.
            if (StreamDecoderRoom(&p.decoder) == 0 && !StreamDecoderPending(&p.decoder))
                StreamDecoderRestart(&p.decoder);
            continue;
        }
        // The end of the stream: the output plays what it holds (a pause holds it too).
        if (wroteSinceFlush)
            while (!Stopping() && PendingSeek() == kNoSeek && out->IsPlaying()) Sleep(kWaitMs);
        if (Stopping()) return 0;
        if (PendingSeek() != kNoSeek) continue;
        out->Close();
        p.outputClosed = 1;
        CloseInput();  // nothing holds the file once it has played
        return 0;
    }
}

// Frees what Play set up; the thread is gone by then.
void ReleasePlayback() {
    CloseInput();
    g_play.stream = MpegStream();
    g_play.path[0] = 0;
    g_play.paused = 0;
    g_play.outputClosed = 0;
    g_play.seekMs = kNoSeek;
}

// "Artist - Title" from the tags, else the file name; UTF-8 like the path.
void TitleOf(const char* path, char* title, size_t cap) {
    if (!title || cap == 0) return;
    title[0] = 0;
    AudioFile audio;
    memset(&audio, 0, sizeof audio);
    Reset(&audio);
    char name[kPathSize] = "", artist[kPathSize] = "";
    if (Open(&audio, path, 0)) {
        if (ReadId3v2(&audio)) {
            // The engine gives frame texts of every encoding in UTF-8.
            FindFrameText(&audio, FrameId("TIT2"), name, sizeof name);
            FindFrameText(&audio, FrameId("TPE1"), artist, sizeof artist);
        }
        if (!name[0] && ReadId3v1(&audio)) {
            Id3v1Text(&audio, kFieldTitle, name, sizeof name);
            Id3v1Text(&audio, kFieldArtist, artist, sizeof artist);
        }
    }
    Release(&audio);
    // Cut, when it must be, between two characters.
    if (name[0]) {
        CopyUtf8(title, cap, artist[0] ? (std::string(artist) + " - " + name).c_str() : name);
        return;
    }
    const char* base = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') base = c + 1;
    CopyUtf8(title, cap, base);
    char* dot = strrchr(title, '.');
    if (dot && dot != title) *dot = 0;
}

// ---- the record's entry points ----------------------------------------------------------

void Config(HWND) {}

void About(HWND parent) {
    MessageBoxW(parent, L"Velmora MPEG audio input", L"About", MB_OK | MB_ICONINFORMATION);
}

void Init() {}

void Stop() {
    if (g_play.thread) {
        InterlockedExchange(&g_play.stopping, 1);
        WaitForSingleObject(g_play.thread, INFINITE);
        CloseHandle(g_play.thread);
        g_play.thread = nullptr;
        if (!g_play.outputClosed && g_module.outMod) g_module.outMod->Close();
        if (g_module.SAVSADeInit) g_module.SAVSADeInit();
    }
    ReleasePlayback();
}

void Quit() { Stop(); }

void GetFileInfo(char* file, char* title, int* lengthMs) {
    const char* path = file && *file ? file : g_play.path;
    if (!*path) {
        if (title) title[0] = 0;
        if (lengthMs) *lengthMs = 0;
        return;
    }
    if (lengthMs) {
        if (path == g_play.path) {
            *lengthMs = (int)g_play.stream.lengthMs;
        } else {
            MpegStream stream;
            *lengthMs = LocateStreamOf(path, &stream, 0) ? (int)stream.lengthMs : 0;
        }
    }
    // Hosts give a title buffer of GETFILEINFO_TITLE_LENGTH (2048) bytes; a path's worth is
    // plenty.
    if (title) TitleOf(path, title, kPathSize);
}

int InfoBox(char*, HWND) { return 0; }

int IsOurFile(char*) { return 0; }  // the host goes by the file extensions

// file is a full path in UTF-8 (plugin_records.h): it is opened by its wide form, so a name in
// any script plays whatever the system's code page.
int Play(char* file) {
    Stop();
    Out_Module* out = g_module.outMod;
    if (!file || strlen(file) >= (size_t)kPathSize) return -1;
    const std::wstring widePath = Utf8ToWide(file);
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    if (!LocateStreamOf(file, &g_play.stream, 1)) {
        ReleasePlayback();
        return kPlayNotMpeg;
    }
    if (!StreamDecoderOpen(&g_play.decoder, g_play.stream.first)) {
        ReleasePlayback();
        return kPlayNoDecoder;
    }
    // A handle of the thread's own that lets the program rewrite or replace the file's tags
    // while it plays (delete sharing); the thread then goes on with the old bytes.
    g_play.file = CreateFileW(widePath.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (g_play.file == INVALID_HANDLE_VALUE) {
        g_play.file = nullptr;
        ReleasePlayback();
        return -1;
    }
    const int rate = (int)g_play.decoder.sampleRate, channels = g_play.decoder.channels;
    int latency = out ? out->Open(rate, channels, 16, -1, -1) : -1;
    if (latency < 0) {
        ReleasePlayback();
        return kPlayNoOutput;
    }
    strcpy(g_play.path, file);
    const MpegStream& s = g_play.stream;
    if (g_module.SetInfo)
        g_module.SetInfo((int)(s.averageBitRate / 1000), rate / 1000, channels, 1);
    if (g_module.SAVSAInit) g_module.SAVSAInit(latency, rate);
    if (g_module.VSASetInfo) g_module.VSASetInfo(channels, rate);
    EqualizerSetup(&g_play.equalizer, rate, channels);
    g_play.stopping = 0;
    g_play.seekMs = kNoSeek;
    g_play.thread = CreateThread(nullptr, 0, DecodeThread, nullptr, 0, nullptr);
    if (!g_play.thread) {
        if (g_module.SAVSADeInit) g_module.SAVSADeInit();
        out->Close();
        ReleasePlayback();
        return kPlayNoThread;
    }
    return 0;
}

void Pause() {
    g_play.paused = 1;
    if (g_play.thread && g_module.outMod) g_module.outMod->Pause(1);
}

void UnPause() {
    g_play.paused = 0;
    if (g_play.thread && g_module.outMod) g_module.outMod->Pause(0);
}

int IsPaused() { return g_play.paused; }

int GetLength() { return (int)g_play.stream.lengthMs; }

int GetOutputTime() {
    if (!g_play.thread || !g_module.outMod) return 0;
    {
        Lock lock;
        if (g_play.seekMs != kNoSeek) return g_play.seekMs;  // the thread is on its way there
    }
    return g_module.outMod->GetOutputTime();
}

void SetOutputTime(int timeMs) {
    if (!g_play.thread) return;
    Lock lock;
    int length = (int)g_play.stream.lengthMs;
    g_play.seekMs = timeMs < 0 ? 0 : timeMs > length ? length : timeMs;
}

void SetVolume(int volume) {
    if (g_module.outMod) g_module.outMod->SetVolume(volume);
}

void SetPan(int pan) {
    if (g_module.outMod) g_module.outMod->SetPan(pan);
}

void EQSet(int on, char bands[kPluginEqualizerBands], int preamp) {
    Lock lock;
    g_equalizer.on = on;
    if (bands) memcpy(g_equalizer.bands, bands, kEqualizerBandCount);
    g_equalizer.preamp = preamp;
    ++g_equalizer.version;
}

char g_description[] = "Velmora MPEG audio input";
char g_extensions[] =
    "MP3\0MPEG Layer 3 audio (*.MP3)\0MP2\0MPEG Layer 2 audio (*.MP2)\0"
    "MP1\0MPEG Layer 1 audio (*.MP1)\0";  // the literal's own NUL ends the list

}  // namespace

namespace {
In_Module g_module = {
    kInModuleVersion,
    g_description,
    nullptr,
    nullptr,
    g_extensions,
    1,  // seekable
    1,  // plays through the output record
    Config,
    About,
    Init,
    Quit,
    GetFileInfo,
    InfoBox,
    IsOurFile,
    Play,
    Pause,
    UnPause,
    IsPaused,
    Stop,
    GetLength,
    GetOutputTime,
    SetOutputTime,
    SetVolume,
    SetPan,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // visualisation and sound-processing hooks: the host's
    EQSet,
    nullptr,  // SetInfo: the host's
    nullptr,  // outMod: the host's
};
}  // namespace

extern "C" __declspec(dllexport) In_Module* winampGetInModule2() { return &g_module; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&g_lock);
        g_play.seekMs = kNoSeek;
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&g_lock);
    }
    return TRUE;
}
