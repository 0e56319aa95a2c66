// What the program's input library promises about starting and stopping a file, beside the
// published records (plugin_records.h): the values its Play returns and how long its Stop waits
// for the decoding thread. Free of any platform header, so the host's rules that read them are
// tested natively too.
#pragma once

// The values of In_Module::Play.
enum InputPlayResult {
    kInputPlayStarted = 0,
    kInputPlayMissing = -1,  // no such file (or a folder, or a path too long)
    kInputPlayNotMpeg = 1,  // no MPEG audio stream in the file
    kInputPlayNoDecoder = 2,  // the system has no decoder for the stream's layer (Layer III)
    kInputPlayNoOutput = 3,  // no output record, or the sound device would not open
    kInputPlayNoThread = 4,  // the decoding thread could not start
};

// Longest In_Module::Stop (and Quit) waits for the decoding thread, in milliseconds. A thread
// still in a read from a stalled disk or a dead network share by then is left to end by itself:
// it closes nothing of the host's, calls the output no more, and holds its own reference to the
// library until it is gone.
const unsigned kInputStopWaitMs = 1000;

// The input library's test seam, an export beside its record: void (int hold). While held, the
// decoding thread's reads of the file and the timing of a file by GetFileInfo wait, as they
// would on a stalled disk or a dead network share.
inline constexpr char kInputHoldReadsExport[] = "velmoraHoldReads";
typedef void (*InputHoldReads)(int hold);
