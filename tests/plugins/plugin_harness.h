// What the plug-in tests share: the two built libraries loaded as a host loads them, the
// generated audio files, an output record that captures the PCM the input library produces
// (instead of playing it), and measurements on that PCM.
#pragma once
#include <windows.h>
// windows.h first: the multimedia headers build on it.
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin_api/plugin_records.h"

namespace vp {

struct Plugins {
    HMODULE inputLibrary;
    HMODULE outputLibrary;
    In_Module* input;
    Out_Module* output;  // the waveOut output library
};

// Loads in_velmora.dll and out_velmora.dll through their exports and initialises them as a
// host does; the input plays through the waveOut output. Empty records when they fail.
Plugins LoadPlugins();
void UnloadPlugins(Plugins* plugins);
// Full path of a generated audio file.
std::string Fixture(const char* name);

// One Flush the input asked of the capture output.
struct CapturedFlush {
    size_t frame;  // sample frames captured before it
    int timeMs;
};

// Everything the capture output was given since ResetCapture.
struct Capture {
    int sampleRate, channels, bitsPerSample;
    int opens, closes;
    std::vector<int16_t> samples;  // interleaved
    std::vector<CapturedFlush> flushes;
};

// The capture output record: takes PCM as fast as the input gives it, never plays it.
Out_Module* CaptureOutput();
// Empties the capture. With gateBytes, CanWrite says there is room until that many bytes
// came (the piece that crosses the mark still gets through), then none until OpenGate: a test
// can act while the input waits mid-stream.
void ResetCapture(size_t gateBytes = SIZE_MAX);
void OpenGate();
// Has each Flush of the capture output take that long before it acts, as a slow device may.
void DelayFlushes(int ms);
// A copy of the capture as it is now.
Capture Captured();
// Sample frames captured so far.
size_t CapturedFrames();

// The Audio Compression Manager drivers (disabled ones too) that decode MPEG audio, either
// WAVE_FORMAT_MPEGLAYER3 or WAVE_FORMAT_MPEG.
std::vector<HACMDRIVERID> MpegDecoders();
// Those that take that format tag (WAVE_FORMAT_MPEG: Layers I and II).
std::vector<HACMDRIVERID> DecodersOf(WORD formatTag);
// Enables or disables them for every program that uses the manager.
void EnableDecoders(const std::vector<HACMDRIVERID>& drivers, bool enable);

// Polls condition every 10 ms for at most timeoutMs; its last value.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);
// Threads of this process (Toolhelp snapshot).
int ThreadCount();
// 1 when path can be opened for reading and writing with no sharing: nobody holds it open.
bool FileIsFree(const std::string& path);

// Holds an input library's reads of files (its test seam: the decoding thread's and the timing
// of a file) while it lives, as a stalled disk would, at most limitMs: a call that waits for
// them without a bound still returns and lets the test go on. It keeps the library loaded
// until the reads go on.
class HeldReads {
  public:
    HeldReads(HMODULE inputLibrary, int limitMs);
    ~HeldReads();
    // Lets the reads go on and the library go (once).
    void Release();
    // Whether the library has the seam.
    bool Holding() const { return hold_ != nullptr; }

  private:
    InputHoldReads hold_ = nullptr;
    HMODULE library_ = nullptr;
    HANDLE released_ = nullptr;
    HANDLE watchdog_ = nullptr;
};

// Runs a call on a thread of its own, so that a test can time it and go on when it never
// returns.
class CallOnThread {
  public:
    explicit CallOnThread(std::function<void()> call);
    // Waits for the thread until the call returned; also at destruction.
    ~CallOnThread();
    // Milliseconds from the start to the call's return, or -1 when it had not returned within
    // limitMs.
    int Wait(int limitMs);

  private:
    std::function<void()> call_;
    DWORD start_ = 0;
    volatile LONG tookMs_ = -1;
    HANDLE thread_ = nullptr;
};

// Root-mean-square level of the first channel of frames [from, from + count) in dB relative
// to full scale.
double LevelDb(const Capture& capture, size_t from, size_t count);
// Frequency of the first channel over frames [from, from + count), from its rising zero
// crossings.
double FrequencyHz(const Capture& capture, size_t from, size_t count);

}  // namespace vp
