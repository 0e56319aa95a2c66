// The input plug-in: plays MPEG audio files (.mp3, .mp2, .mp1) through the output record.
// Play finds the stream (mpeg_stream), opens a decoder for it (stream_decoder: the own one for
// Layers I and II, the Audio Compression Manager's for Layer III) and starts a decoding
// thread; the thread reads the audio between the tags, decodes it, runs it through the
// equalizer (equalizer) and hands it to the output record in pieces of at most
// kMaxOutputWrite bytes. The host's window thread talks to the thread only through a seek
// request and the equalizer settings, both under one lock, and a stop flag.
//
// Stop waits for the thread a bounded time (kInputStopWaitMs): a read from a dead network share
// may not come back for minutes, and the host's window must not hang with it. Everything such a
// thread uses is its own (a Decoding record it shares with the host by reference count, and a
// reference to this library), and it reaches the output only under a lock that Stop takes to
// stop it, so once Stop returns it neither calls the output nor touches anything the host frees.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "plugin_api/plugin_records.h"
#include "plugins/equalizer.h"
#include "plugins/mpeg_stream.h"
#include "plugins/stream_decoder.h"
#include "tags/section_lock_win.h"
#include "tags/text_convert.h"

namespace {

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

// One file's decoding: made by Play, shared by the host's calls and the decoding thread, and
// freed by whichever of the two lets go of it last.
struct Decoding {
    volatile LONG references;  // the host's and the thread's
    volatile LONG stopping;  // set under g_outputLock
    HANDLE file;  // the thread's own handle on the file
    MpegStream stream;
    StreamDecoder decoder;
    Equalizer equalizer;
    Out_Module* out;  // reached only through OutputCall
    int outputClosed;  // the thread closed the output at the end of the stream (g_outputLock)
    int seekMs;  // a seek asked for and not yet done, kNoSeek when none (under g_lock)
    uint32_t lengthMs;  // the stream's length as the host sees it (under g_lock): Play's, then
                        // the thread's once it has walked the frames
    int lengthFinal;  // 0 while lengthMs is the estimate the walk will replace (under g_lock)
    uint8_t input[kSeekSearch > kReadBytes ? kSeekSearch : kReadBytes];  // compressed bytes
};

// What the host's calls see of the file playing; the window thread's alone.
struct Playback {
    HANDLE thread;
    Decoding* decoding;  // null when nothing plays
    char path[kPathSize];
    uint32_t lengthMs;  // of the last file Play started, kept after its end until Stop
    int paused;
};

// The equalizer as the host set it; version counts the changes (under g_lock).
struct EqualizerSettings {
    int on;
    uint8_t bands[kEqualizerBandCount];
    int preamp;
    LONG version;
};

CRITICAL_SECTION g_lock;
// Held by the decoding thread around each call into the output, and by Stop to stop it.
CRITICAL_SECTION g_outputLock;
Playback g_play;
EqualizerSettings g_equalizer = {0, {31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, 31, 0};
// Signalled while the decoding thread's reads and the timing of a file by GetFileInfo may go
// on; the test seam resets it (kInputHoldReadsExport).
HANDLE g_readsFlow;
HMODULE g_self;  // this library
extern In_Module g_module;

// The thread's way into the output: live is 0, and nothing may be called, once Stop has stopped
// the thread; the output stays locked from Stop meanwhile.
struct OutputCall {
    explicit OutputCall(const Decoding* d) : lock(&g_outputLock), live(!d->stopping) {}
    SectionLock lock;
    int live;
};

Decoding* NewDecoding() {
    Decoding* d = new (std::nothrow) Decoding();
    if (!d) return nullptr;
    d->references = 1;
    d->seekMs = kNoSeek;
    return d;
}

// Closes the file and the decoder; the thread at the end of the stream, or the last release.
void CloseInput(Decoding* d) {
    if (d->file && d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
    d->file = nullptr;
    StreamDecoderClose(&d->decoder);
}

void ReleaseDecoding(Decoding* d) {
    if (!d || InterlockedDecrement(&d->references) != 0) return;
    CloseInput(d);
    delete d;
}

int Stopping(const Decoding* d) { return InterlockedCompareExchange((LONG*)&d->stopping, 0, 0) != 0; }

int PendingSeek(const Decoding* d) {
    SectionLock lock(&g_lock);
    return d->seekMs;
}

// A seek counts as pending until the output was flushed to its time, so that the position
// the host reads meanwhile is the one it asked for; a newer request stays pending.
void SeekDone(Decoding* d, int timeMs) {
    SectionLock lock(&g_lock);
    if (d->seekMs == timeMs) d->seekMs = kNoSeek;
}

// Brings the thread's equalizer up to the host's settings when they changed.
void FollowEqualizer(Decoding* d, LONG* seen) {
    EqualizerSettings now;
    {
        SectionLock lock(&g_lock);
        if (g_equalizer.version == *seen) return;
        now = g_equalizer;
    }
    *seen = now.version;
    EqualizerConfigure(&d->equalizer, now.on, now.bands, now.preamp);
}

int ReadFileAt(HANDLE file, uint32_t offset, uint8_t* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    WaitForSingleObject(g_readsFlow, INFINITE);
    LARGE_INTEGER to;
    to.QuadPart = offset;
    DWORD done = 0;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ||
        !ReadFile(file, buffer, size, &done, nullptr))
        return 0;
    *got = done;
    return 1;
}

// Moves the stream to the frame holding timeMs and restarts the output clock there; returns
// the offset to read from next, and in *skipBytes the PCM to drop before the sound of that
// frame.
uint32_t SeekTo(Decoding* d, int timeMs, uint32_t* skipBytes) {
    const MpegStream& s = d->stream;
    uint32_t preroll = s.first.layer == 3 ? kPrerollLayer3 : kPrerollLayer12;
    SeekPoint point = StreamSeekPoint(s, (uint32_t)timeMs, preroll);
    *skipBytes = point.skipSamples * d->decoder.blockAlign;
    uint32_t from = point.offset;
    if (!s.hasToc) from = from - s.audioStart > kSeekSlack ? from - kSeekSlack : s.audioStart;
    uint32_t offset = s.audioEnd, got = 0;
    uint32_t want = s.audioEnd - from < kSeekSearch ? s.audioEnd - from : kSeekSearch;
    if (from < s.audioEnd && ReadFileAt(d->file, from, d->input, want, &got)) {
        int at = FindFrameStart(d->input, got, s.first, from + got >= s.audioEnd);
        if (at >= 0) offset = from + (uint32_t)at;
    }
    StreamDecoderRestart(&d->decoder);
    EqualizerClear(&d->equalizer);
    OutputCall call(d);
    if (call.live) d->out->Flush((int)point.timeMs);
    return offset;
}

// Hands a piece to the host's visualisation hooks, when it has any (under an OutputCall).
void ShowPcm(Decoding* d, uint8_t* pcm) {
    int channels = d->decoder.channels;
    int time = d->out->GetWrittenTime();
    if (g_module.SAAddPCMData) g_module.SAAddPCMData(pcm, channels, 16, time);
    if (g_module.VSAAddPCMData) g_module.VSAAddPCMData(pcm, channels, 16, time);
}

// How a piece of PCM fared at the output.
enum PieceOutcome { kPieceWritten, kPieceNoRoom, kPieceStopped };

// Equalizes the piece at `at` unless that was done (*equalized), then writes it.
PieceOutcome WritePiece(Decoding* d, uint8_t* at, uint32_t piece, int* equalized, LONG* seen) {
    OutputCall call(d);
    if (!call.live) return kPieceStopped;
    if (!*equalized) {
        // The piece waits for room before it is equalized, so it goes out with the settings of
        // that moment: a change acts from the next piece on.
        if (d->out->CanWrite() < (int)piece) return kPieceNoRoom;
        FollowEqualizer(d, seen);
        EqualizerProcess(&d->equalizer, (int16_t*)at, piece / d->decoder.blockAlign);
        ShowPcm(d, at);
        *equalized = 1;
    }
    return d->out->Write((char*)at, (int)piece) == 0 ? kPieceWritten : kPieceNoRoom;
}

// 1 while the output still plays what it was given (a pause holds it too).
int OutputPlaying(Decoding* d) {
    OutputCall call(d);
    return call.live && d->out->IsPlaying();
}

// The stream's length as the host sees it.
uint32_t LengthOf(const Decoding* d) {
    SectionLock lock(&g_lock);
    return d->lengthMs;
}

// The walk over every frame that Play left to the thread, so that the host's thread never
// reads the whole of a long file: the frame table for seeking and, for a stream of varying
// rate without an information frame, its true length.
void FinishStreamWalk(Decoding* d) {
    if (d->stream.walkPending == kWalkNone) return;
    WaitForSingleObject(g_readsFlow, INFINITE);  // the test seam
    const int walked = !Stopping(d) && CompleteStreamWalk((FileHandle)d->file, &d->stream);
    SectionLock lock(&g_lock);
    if (walked) d->lengthMs = d->stream.lengthMs;
    d->lengthFinal = 1;  // a walk that could not read keeps the estimate for good
}

// The decoding: read, decode, equalize, write; at the end let the output play out and close
// it.
void Decode(Decoding* d) {
    FinishStreamWalk(d);
    const MpegStream& s = d->stream;
    const uint32_t align = d->decoder.blockAlign;
    uint32_t readAt = s.audioStart;
    uint32_t pcmSize = 0, pcmDone = 0, pcmEqualized = 0;
    uint32_t skipBytes = 0;  // decoded sound still to drop after a seek (the preroll)
    int inputDone = 0, wroteSinceFlush = 0;
    LONG equalizerSeen = -1;
    FollowEqualizer(d, &equalizerSeen);
    for (;;) {
        if (Stopping(d)) return;
        int seek = PendingSeek(d);
        if (seek != kNoSeek) {
            readAt = SeekTo(d, seek, &skipBytes);
            SeekDone(d, seek);
            pcmSize = pcmDone = pcmEqualized = 0;
            inputDone = wroteSinceFlush = 0;
            continue;
        }
        if (pcmDone < pcmSize) {
            uint32_t piece = pcmSize - pcmDone;
            if (piece > (uint32_t)kMaxOutputWrite)
                piece = kMaxOutputWrite - kMaxOutputWrite % align;
            uint8_t* at = StreamDecoderPcm(&d->decoder) + pcmDone;
            int equalized = pcmEqualized > pcmDone;
            PieceOutcome outcome = WritePiece(d, at, piece, &equalized, &equalizerSeen);
            if (equalized) pcmEqualized = pcmDone + piece;
            if (outcome == kPieceStopped) return;
            if (outcome == kPieceNoRoom) {
                Sleep(kWaitMs);
                continue;
            }
            pcmDone += piece;
            wroteSinceFlush = 1;
            continue;
        }
        uint32_t room = StreamDecoderRoom(&d->decoder);
        if (!inputDone && room > 0) {
            uint32_t want = s.audioEnd - readAt;
            if (want > room) want = room;
            if (want > kReadBytes) want = kReadBytes;
            uint32_t got = 0;
            if (want == 0 || !ReadFileAt(d->file, readAt, d->input, want, &got) || got == 0) {
                inputDone = 1;
            } else {
                StreamDecoderFeed(&d->decoder, d->input, got);
                readAt += got;
            }
        }
        uint32_t produced = 0;
        if (!StreamDecoderRun(&d->decoder, inputDone, &produced)) {
            StreamDecoderRestart(&d->decoder);  // damaged data: go on with what follows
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
            if (StreamDecoderRoom(&d->decoder) == 0 && !StreamDecoderPending(&d->decoder))
                StreamDecoderRestart(&d->decoder);
            continue;
        }
        // The end of the stream: the output plays what it holds.
        if (wroteSinceFlush)
            while (!Stopping(d) && PendingSeek(d) == kNoSeek && OutputPlaying(d)) Sleep(kWaitMs);
        if (PendingSeek(d) != kNoSeek) continue;
        {
            OutputCall call(d);
            if (!call.live) return;
            d->out->Close();
            d->outputClosed = 1;
        }
        CloseInput(d);  // nothing holds the file once it has played
        return;
    }
}

// The decoding thread. It holds a reference to this library (taken by Play) and lets go of it
// as it ends, so that a host that frees the library after a Stop that gave up waiting does not
// pull the code from under it.
DWORD WINAPI DecodeThread(void* parameter) {
    Decoding* d = (Decoding*)parameter;
    Decode(d);
    ReleaseDecoding(d);
    FreeLibraryAndExitThread(g_self, 0);
    return 0;
}

// Forgets what Play set up; the thread has ended, or has been stopped and owns what it uses.
void ReleasePlayback() {
    ReleaseDecoding(g_play.decoding);
    g_play.decoding = nullptr;
    g_play.path[0] = 0;
    g_play.lengthMs = 0;
    g_play.paused = 0;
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
        Decoding* d = g_play.decoding;
        int outputClosed;
        {
            SectionLock stop(&g_outputLock);  // no call into the output is under way, and none follows
            InterlockedExchange(&d->stopping, 1);
            outputClosed = d->outputClosed;
        }
        // A thread still in a read by then is left to end by itself (kInputStopWaitMs).
        WaitForSingleObject(g_play.thread, kInputStopWaitMs);
        CloseHandle(g_play.thread);
        g_play.thread = nullptr;
        if (!outputClosed && g_module.outMod) g_module.outMod->Close();
        if (g_module.SAVSADeInit) g_module.SAVSADeInit();
    }
    ReleasePlayback();
}

void Quit() { Stop(); }

int GetLength();

void GetFileInfo(char* file, char* title, int* lengthMs) {
    const char* path = file && *file ? file : g_play.path;
    if (!*path) {
        if (title) title[0] = 0;
        if (lengthMs) *lengthMs = 0;
        return;
    }
    if (lengthMs) {
        if (path == g_play.path) {
            *lengthMs = (int)GetLength();
        } else {
            WaitForSingleObject(g_readsFlow, INFINITE);  // the test seam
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

// Opens d's file, decoder and output for the file at path; kInputPlayStarted or why not.
int OpenDecoding(Decoding* d, const char* path, const std::wstring& widePath) {
    if (!LocateStreamOf(path, &d->stream, 1, kWalkLater)) return kInputPlayNotMpeg;
    d->lengthMs = d->stream.lengthMs;
    d->lengthFinal = d->stream.walkPending != kWalkTotals;
    if (!StreamDecoderOpen(&d->decoder, d->stream.first)) return kInputPlayNoDecoder;
    // A handle of the thread's own that lets the program rewrite or replace the file's tags
    // while it plays (delete sharing); the thread then goes on with the old bytes.
    d->file = CreateFileW(widePath.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (d->file == INVALID_HANDLE_VALUE) {
        d->file = nullptr;
        return kInputPlayMissing;
    }
    d->out = g_module.outMod;
    return kInputPlayStarted;
}

// file is a full path in UTF-8 (plugin_records.h): it is opened by its wide form, so a name in
// any script plays whatever the system's code page.
int Play(char* file) {
    Stop();
    if (!file || strlen(file) >= (size_t)kPathSize) return kInputPlayMissing;
    const std::wstring widePath = Utf8ToWide(file);
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return kInputPlayMissing;
    Decoding* d = NewDecoding();
    if (!d) return kInputPlayNoThread;
    int opened = OpenDecoding(d, file, widePath);
    const int rate = (int)d->decoder.sampleRate, channels = d->decoder.channels;
    int latency = -1;
    if (opened == kInputPlayStarted) {
        latency = d->out ? d->out->Open(rate, channels, 16, -1, -1) : -1;
        if (latency < 0) opened = kInputPlayNoOutput;
    }
    if (opened != kInputPlayStarted) {
        ReleaseDecoding(d);
        return opened;
    }
    const MpegStream& s = d->stream;
    if (g_module.SetInfo)
        g_module.SetInfo((int)(s.averageBitRate / 1000), rate / 1000, channels, 1);
    if (g_module.SAVSAInit) g_module.SAVSAInit(latency, rate);
    if (g_module.VSASetInfo) g_module.VSASetInfo(channels, rate);
    EqualizerSetup(&d->equalizer, rate, channels);
    // The thread's own references: to the record and to this library.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCWSTR)(void*)&DecodeThread,
                       &self);
    d->references = 2;
    g_play.thread = self ? CreateThread(nullptr, 0, DecodeThread, d, 0, nullptr) : nullptr;
    if (!g_play.thread) {
        if (self) FreeLibrary(self);
        if (g_module.SAVSADeInit) g_module.SAVSADeInit();
        d->out->Close();
        d->references = 1;
        ReleaseDecoding(d);
        return kInputPlayNoThread;
    }
    g_play.decoding = d;
    strcpy(g_play.path, file);
    g_play.lengthMs = s.lengthMs;
    return kInputPlayStarted;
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

int GetLength() {
    // The decoding's own length while it lives: it grows exact once the thread has walked.
    if (g_play.decoding) return (int)LengthOf(g_play.decoding);
    return (int)g_play.lengthMs;
}

int GetOutputTime() {
    if (!g_play.thread || !g_module.outMod) return 0;
    {
        SectionLock lock(&g_lock);
        int seek = g_play.decoding->seekMs;
        if (seek != kNoSeek) return seek;  // the thread is on its way there
    }
    return g_module.outMod->GetOutputTime();
}

void SetOutputTime(int timeMs) {
    if (!g_play.thread) return;
    SectionLock lock(&g_lock);
    Decoding* d = g_play.decoding;
    // Before the thread has walked the frames the length is an estimate: a time past it is
    // kept, and the thread finds it in the walked stream (at most its end).
    const int top = d->lengthFinal ? (int)d->lengthMs : INT_MAX;
    d->seekMs = timeMs < 0 ? 0 : timeMs > top ? top : timeMs;
}

void SetVolume(int volume) {
    if (g_module.outMod) g_module.outMod->SetVolume(volume);
}

void SetPan(int pan) {
    if (g_module.outMod) g_module.outMod->SetPan(pan);
}

void EQSet(int on, char bands[kPluginEqualizerBands], int preamp) {
    SectionLock lock(&g_lock);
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

// The test seam (kInputHoldReadsExport): a test holds the reads of files to stand for a disk
// that stalls, which no test machine's disk does on demand.
extern "C" __declspec(dllexport) void velmoraHoldReads(int hold) {
    if (hold) ResetEvent(g_readsFlow);
    else SetEvent(g_readsFlow);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_self = instance;
        InitializeCriticalSection(&g_lock);
        InitializeCriticalSection(&g_outputLock);
        g_readsFlow = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (!g_readsFlow) return FALSE;
    } else if (reason == DLL_PROCESS_DETACH) {
        CloseHandle(g_readsFlow);
        DeleteCriticalSection(&g_outputLock);
        DeleteCriticalSection(&g_lock);
    }
    return TRUE;
}
