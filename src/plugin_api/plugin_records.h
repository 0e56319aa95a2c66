// The two records of the published player plug-in interface, as the host and our own
// plug-in libraries both declare them: an input record (decoder) from the export
// winampGetInModule2 and an output record (sound output) from winampGetOutModule.
//
// The layout is fixed by the published interface and must agree byte for byte with every
// plug-in: each member is one pointer-sized or int-sized field in this order, natural
// alignment, the compiler's default C calling convention. The records' own texts (description,
// file extensions) are plain ASCII.
//
// File names: both libraries are the program's own, so the host passes every file name (Play,
// GetFileInfo, InfoBox, IsOurFile) as a full path in UTF-8, like every text of the program, and
// the input library opens it through its wide form; a name in any script plays whatever the
// system's code page. The title GetFileInfo writes is UTF-8 too.
// This header holds declarations only, so the plug-in libraries can share it without
// linking anything of the program.
#pragma once
#include <windows.h>

#include "plugin_api/input_play.h"

const int kOutModuleVersion = 0x10;
const int kInModuleVersion = 0x100;
// Largest piece of PCM handed to the output record's Write in one call.
const int kMaxOutputWrite = 8192;
// Number of bytes in the band array of EQSet.
const int kPluginEqualizerBands = 10;

inline constexpr char kInModuleExport[] = "winampGetInModule2";
inline constexpr char kOutModuleExport[] = "winampGetOutModule";

struct Out_Module {
    int version;  // kOutModuleVersion
    char* description;
    int id;  // third-party modules use values of 65536 and above
    HWND hMainWindow;  // filled in by the host
    HINSTANCE hDllInstance;  // filled in by the host
    void (*Config)(HWND parent);
    void (*About)(HWND parent);
    void (*Init)();
    void (*Quit)();
    // The maximum latency in milliseconds; negative on failure.
    int (*Open)(int sampleRate, int channels, int bitsPerSample, int bufferLenMs, int prebufferMs);
    void (*Close)();
    // 0 when written, 1 when it cannot take the data yet; length at most kMaxOutputWrite.
    int (*Write)(char* buffer, int length);
    // How many bytes Write would take now.
    int (*CanWrite)();
    // Non-zero while sound is still being output or buffered.
    int (*IsPlaying)();
    // The previous pause state.
    int (*Pause)(int pause);
    void (*SetVolume)(int volume);  // 0 .. 255
    void (*SetPan)(int pan);  // -128 .. 128
    // Drops buffered sound and restarts the output clock at timeMs (seeking).
    void (*Flush)(int timeMs);
    int (*GetOutputTime)();  // milliseconds of sound actually played
    int (*GetWrittenTime)();  // milliseconds of sound written
};

struct In_Module {
    int version;  // kInModuleVersion
    char* description;
    HWND hMainWindow;  // filled in by the host
    HINSTANCE hDllInstance;  // filled in by the host
    // Pairs of NUL-terminated strings ("mp3", "MPEG Layer 3", ...), ended by an extra NUL.
    char* FileExtensions;
    int is_seekable;
    int UsesOutputPlug;  // 1 when the module plays through the output record
    void (*Config)(HWND parent);
    void (*About)(HWND parent);
    void (*Init)();
    void (*Quit)();
    // file (UTF-8) null or empty means the file playing; title (UTF-8) may be null. With a file
    // given and no title, the program's input library may be called from any thread.
    void (*GetFileInfo)(char* file, char* title, int* lengthMs);
    int (*InfoBox)(char* file, HWND parent);
    int (*IsOurFile)(char* file);
    // Plays file, a full path in UTF-8: kInputPlayStarted, or why it could not (input_play.h).
    int (*Play)(char* file);
    void (*Pause)();
    void (*UnPause)();
    int (*IsPaused)();  // 1 when paused
    // Waits at most kInputStopWaitMs for the decoding thread (input_play.h).
    void (*Stop)();
    int (*GetLength)();  // milliseconds
    int (*GetOutputTime)();  // milliseconds played
    void (*SetOutputTime)(int timeMs);  // seek
    void (*SetVolume)(int volume);  // 0 .. 255
    void (*SetPan)(int pan);  // -127 .. 127
    // Visualisation, sound processing and info hooks, all filled in by the host.
    void (*SAVSAInit)(int maxLatencyMs, int sampleRate);
    void (*SAVSADeInit)();
    void (*SAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timestamp);
    int (*SAGetMode)();
    void (*SAAdd)(void* data, int timestamp, int mode);
    void (*VSAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timestamp);
    int (*VSAGetMode)(int* specChannels, int* waveChannels);
    void (*VSAAdd)(void* data, int timestamp);
    void (*VSASetInfo)(int channels, int sampleRate);
    int (*dsp_isactive)();  // 1 when a sound processor may change the number of samples
    // The number of samples after processing.
    int (*dsp_dosamples)(short* samples, int sampleCount, int bitsPerSample, int channels,
                         int sampleRate);
    // Values 0 .. 63, 31 neutral, 0 the highest boost.
    void (*EQSet)(int on, char bands[kPluginEqualizerBands], int preamp);
    void (*SetInfo)(int bitrate, int sampleRate, int stereo, int synched);
    Out_Module* outMod;  // filled in by the host
};

typedef In_Module* (*InModuleGetter)();
typedef Out_Module* (*OutModuleGetter)();
