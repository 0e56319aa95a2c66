// The output plug-in: PCM to the default sound device through waveOut, with a small ring of
// buffers that the device plays in turn. Volume and balance are applied to the samples, so
// they act the same on every device, a null device included. Every entry point takes one
// lock: the input plug-in writes from its decoding thread while the host asks for the
// position from its window thread.
#include <windows.h>
// windows.h first: the multimedia header builds on it.
#include <mmsystem.h>

#include <cstring>

#include "plugin_api/plugin_records.h"
#include "plugins/sample_gain.h"
#include "tags/section_lock_win.h"

namespace {

const int kBlockCount = 8;
const int kBlockMs = 50;  // the ring holds kBlockCount x kBlockMs of sound,
// and never less than two of the largest writes, whatever the rate: a slow stream (8000 Hz
// mono) would otherwise never have room for one.
const uint32_t kMinBlockBytes = 2 * kMaxOutputWrite / kBlockCount;
// After Open or Flush the stream counts as playing until data comes, for at most this long:
// a host polling right after a start or a seek must not take the empty ring for the end.
const DWORD kAwaitDataMs = 2000;
const int kOutputId = 0x10000 + 0x564D;  // a third-party module id

struct Device {
    HWAVEOUT wave;  // null while closed
    WAVEFORMATEX format;
    WAVEHDR blocks[kBlockCount];
    uint8_t* memory;  // kBlockCount blocks of blockBytes
    uint32_t blockBytes;
    int oldest;  // the oldest block with the device
    int queued;  // blocks with the device, from oldest on
    uint32_t fillBytes;  // bytes in the block after the queued ones
    uint64_t writtenBytes;  // since Open or the last Flush
    uint64_t queuedBytes;  // handed to the device since then
    DWORD positionBase;  // the device's byte position at that moment
    int baseMs;  // the stream time at that moment
    int paused;
    int awaitingData;
    DWORD awaitingSince;
};

CRITICAL_SECTION g_lock;
Device g_out;
int g_volume = kVolumeFull;
int g_pan = 0;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Takes back the blocks the device has finished with.
void Reclaim() {
    while (g_out.queued > 0 && (g_out.blocks[g_out.oldest].dwFlags & WHDR_DONE)) {
        g_out.oldest = (g_out.oldest + 1) % kBlockCount;
        --g_out.queued;
    }
}

WAVEHDR* FillBlock() { return &g_out.blocks[(g_out.oldest + g_out.queued) % kBlockCount]; }

// Hands the block being filled to the device (whole sample frames only).
void Submit() {
    uint32_t align = g_out.format.nBlockAlign;
    uint32_t length = g_out.fillBytes - g_out.fillBytes % align;
    if (length == 0 || g_out.queued == kBlockCount) return;
    WAVEHDR* block = FillBlock();
    uint32_t rest = g_out.fillBytes - length;
    block->dwBufferLength = length;
    block->dwFlags &= ~WHDR_DONE;
    if (waveOutWrite(g_out.wave, block, sizeof *block) != MMSYSERR_NOERROR) {
        block->dwFlags |= WHDR_DONE;  // dropped: the ring goes on
    }
    ++g_out.queued;
    g_out.queuedBytes += length;
    g_out.fillBytes = 0;
    if (rest && g_out.queued < kBlockCount) {  // a stray partial sample frame moves along
        memmove(FillBlock()->lpData, block->lpData + length, rest);
        g_out.fillBytes = rest;
    }
}

uint32_t FreeBytes() {
    return (uint32_t)(kBlockCount - g_out.queued) * g_out.blockBytes - g_out.fillBytes;
}

// The device's play position in bytes since it was opened or reset (modulo 2^32).
DWORD DevicePosition() {
    MMTIME time;
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(g_out.wave, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
    switch (time.wType) {
        case TIME_BYTES: return time.u.cb;
        case TIME_SAMPLES: return time.u.sample * g_out.format.nBlockAlign;
        case TIME_MS: return (DWORD)((uint64_t)time.u.ms * g_out.format.nAvgBytesPerSec / 1000);
        default: return 0;
    }
}

// Bytes the device has played since Open or the last Flush.
uint64_t PlayedBytes() {
    uint64_t played = (DWORD)(DevicePosition() - g_out.positionBase);
    return played < g_out.queuedBytes ? played : g_out.queuedBytes;
}

void StartAwaiting() {
    g_out.awaitingData = 1;
    g_out.awaitingSince = GetTickCount();
}

// Closes the device and forgets the stream, including a pause or a flush time that came while
// no device was open: each Open starts afresh.
void CloseDevice() {
    if (g_out.wave) {
        waveOutReset(g_out.wave);
        for (WAVEHDR& block : g_out.blocks)
            if (block.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(g_out.wave, &block, sizeof block);
        waveOutClose(g_out.wave);
    }
    if (g_out.memory) HeapFree(GetProcessHeap(), 0, g_out.memory);
    memset(&g_out, 0, sizeof g_out);
}

// ---- the record's entry points ----------------------------------------------------------

void Config(HWND) {}

void About(HWND parent) {
    MessageBoxW(parent, L"Velmora sound output (waveOut)", L"About", MB_OK | MB_ICONINFORMATION);
}

void Init() {}

void Quit() {
    SectionLock lock(&g_lock);
    CloseDevice();
}

int Open(int sampleRate, int channels, int bitsPerSample, int, int) {
    SectionLock lock(&g_lock);
    CloseDevice();
    if (sampleRate <= 0 || channels < 1 || channels > 2 ||
        (bitsPerSample != 8 && bitsPerSample != 16))
        return -1;
    WAVEFORMATEX& f = g_out.format;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = (WORD)channels;
    f.nSamplesPerSec = (DWORD)sampleRate;
    f.wBitsPerSample = (WORD)bitsPerSample;
    f.nBlockAlign = (WORD)(channels * bitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    if (waveOutOpen(&g_out.wave, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        memset(&g_out, 0, sizeof g_out);
        return -1;
    }
    uint32_t bytes = f.nAvgBytesPerSec / (1000 / kBlockMs);
    if (bytes < kMinBlockBytes) bytes = kMinBlockBytes;
    g_out.blockBytes = bytes - bytes % f.nBlockAlign;
    g_out.memory =
        (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, g_out.blockBytes * kBlockCount);
    if (!g_out.memory) {
        CloseDevice();
        return -1;
    }
    for (int i = 0; i < kBlockCount; ++i) {
        WAVEHDR& block = g_out.blocks[i];
        block.lpData = (LPSTR)(g_out.memory + (size_t)i * g_out.blockBytes);
        block.dwBufferLength = g_out.blockBytes;
        if (waveOutPrepareHeader(g_out.wave, &block, sizeof block) != MMSYSERR_NOERROR) {
            CloseDevice();
            return -1;
        }
        block.dwFlags |= WHDR_DONE;  // free until written
    }
    g_out.positionBase = DevicePosition();
    StartAwaiting();
    return (int)BytesToMs((uint64_t)g_out.blockBytes * kBlockCount, f.nAvgBytesPerSec);
}

void Close() {
    SectionLock lock(&g_lock);
    CloseDevice();
}

int Write(char* buffer, int length) {
    SectionLock lock(&g_lock);
    if (!g_out.wave || length < 0) return 1;
    Reclaim();
    if ((uint32_t)length > FreeBytes()) return 1;
    const uint8_t* from = (const uint8_t*)buffer;
    uint32_t left = (uint32_t)length;
    while (left > 0) {
        uint32_t room = g_out.blockBytes - g_out.fillBytes;
        uint32_t take = left < room ? left : room;
        uint8_t* to = (uint8_t*)FillBlock()->lpData + g_out.fillBytes;
        CopyWithGain(to, from, take, g_out.format.wBitsPerSample, g_out.format.nChannels, g_volume,
                     g_pan);
        g_out.fillBytes += take;
        from += take;
        left -= take;
        if (g_out.fillBytes == g_out.blockBytes) Submit();
    }
    g_out.writtenBytes += (uint32_t)length;
    g_out.awaitingData = 0;
    return 0;
}

int CanWrite() {
    SectionLock lock(&g_lock);
    if (!g_out.wave) return 0;
    Reclaim();
    return (int)FreeBytes();
}

int IsPlaying() {
    SectionLock lock(&g_lock);
    if (!g_out.wave) return 0;
    Reclaim();
    // A part-filled block goes out once the device is about to run dry: at the end of a
    // stream nothing else would send it.
    if (g_out.fillBytes > 0 && g_out.queued <= 1 && !g_out.paused) Submit();
    if (g_out.awaitingData && GetTickCount() - g_out.awaitingSince >= kAwaitDataMs)
        g_out.awaitingData = 0;
    return g_out.paused || g_out.queued > 0 || g_out.fillBytes > 0 || g_out.awaitingData;
}

int Pause(int pause) {
    SectionLock lock(&g_lock);
    int was = g_out.paused;
    g_out.paused = pause ? 1 : 0;
    if (g_out.wave && g_out.paused != was) {
        if (g_out.paused) waveOutPause(g_out.wave);
        else waveOutRestart(g_out.wave);
    }
    return was;
}

void SetVolume(int volume) {
    if (volume < 0) return;  // hosts pass -666 to mean "as before"
    SectionLock lock(&g_lock);
    g_volume = Clamp(volume, 0, kVolumeFull);
}

void SetPan(int pan) {
    SectionLock lock(&g_lock);
    g_pan = Clamp(pan, -kPanLimit, kPanLimit);
}

void Flush(int timeMs) {
    SectionLock lock(&g_lock);
    g_out.baseMs = timeMs > 0 ? timeMs : 0;
    if (!g_out.wave) return;
    waveOutReset(g_out.wave);
    for (WAVEHDR& block : g_out.blocks) block.dwFlags |= WHDR_DONE;
    g_out.oldest = 0;
    g_out.queued = 0;
    g_out.fillBytes = 0;
    g_out.writtenBytes = 0;
    g_out.queuedBytes = 0;
    // A reset device may or may not keep its pause; it must stay as the host left it.
    if (g_out.paused) waveOutPause(g_out.wave);
    g_out.positionBase = DevicePosition();
    StartAwaiting();
}

int GetOutputTime() {
    SectionLock lock(&g_lock);
    if (!g_out.wave) return 0;
    return g_out.baseMs + (int)BytesToMs(PlayedBytes(), g_out.format.nAvgBytesPerSec);
}

int GetWrittenTime() {
    SectionLock lock(&g_lock);
    if (!g_out.wave) return 0;
    return g_out.baseMs + (int)BytesToMs(g_out.writtenBytes, g_out.format.nAvgBytesPerSec);
}

char g_description[] = "Velmora sound output (waveOut)";

Out_Module g_module = {
    kOutModuleVersion,
    g_description,
    kOutputId,
    nullptr,
    nullptr,
    Config,
    About,
    Init,
    Quit,
    Open,
    Close,
    Write,
    CanWrite,
    IsPlaying,
    Pause,
    SetVolume,
    SetPan,
    Flush,
    GetOutputTime,
    GetWrittenTime,
};

}  // namespace

extern "C" __declspec(dllexport) Out_Module* winampGetOutModule() { return &g_module; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&g_lock);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&g_lock);
    }
    return TRUE;
}
