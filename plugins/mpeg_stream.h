// Where the audio of an MPEG file lies, how long it plays and where to resume for a given
// time: the stream arithmetic of the input plug-in, free of any platform call so it is tested
// natively. The tag engine finds the first frame and reads the headers; this code adds the
// bounds of the audio (no tag is ever fed to the decoder), the totals and the seek points.
#pragma once
#include <cstdint>
#include <vector>

#include "tags/audio_file.h"

// Where the audio is and how long it plays.
struct MpegStream {
    MpegInfo first;  // header of the first frame
    uint32_t firstFrame;  // offset of the first frame (an info frame when there is one)
    uint32_t audioStart;  // first byte handed to the decoder: after the info frame, if any
    uint32_t audioEnd;  // first byte after the audio: the trailing tags start here
    uint32_t samplesPerFrame;
    uint32_t frames;  // audio frames, the info frame not counted
    uint32_t lengthMs;
    uint32_t averageBitRate;  // bits per second
    int constantBitRate;  // 1 when every frame has the first frame's bit rate
    int hasToc;  // 1 when toc holds the info header's table of contents
    uint8_t toc[100];  // byte position of each percent of the time, in 256ths of tocBytes
    uint32_t tocBytes;  // the stream bytes the table of contents spans, from firstFrame
    std::vector<uint32_t> frameOffsets;  // every frame's offset, for seeking a stream that
                                         // has neither a constant bit rate nor a table
    int walkPending;  // StreamWalk: the walk LocateStream left for CompleteStreamWalk
};

// What LocateStream does about the walk over every frame that a stream with neither a constant
// bit rate nor an information frame needs for its totals (and one with neither a constant bit
// rate nor a table of contents for seeking): kWalkNow walks at once; kWalkLater leaves it
// (totals from the first frame's rate meanwhile) for CompleteStreamWalk, so that a caller on
// the window's thread does not read the whole of a long file.
enum StreamWalk { kWalkNone = 0, kWalkTable = 1, kWalkTotals = 2 };
enum StreamWalkTime { kWalkNow = 0, kWalkLater = 1 };

// A place to resume decoding: the offset of the frame to feed the decoder from, how many
// sample frames of its output to drop (the preroll), and the time the first sample kept is
// heard at.
struct SeekPoint {
    uint32_t offset;
    uint32_t skipSamples;
    uint32_t timeMs;
};

// 1 when the header word decodes to a frame of the same stream as like (version, layer,
// sampling rate) with a known bit rate; its length goes to *length.
int IsFrameLike(uint32_t word, const MpegInfo& like, uint32_t* length);
// Offset in bytes of the first frame like `like` that is followed by another such frame (or by
// the end of bytes, when atEnd says the stream ends there); -1 when there is none.
int FindFrameStart(const uint8_t* bytes, uint32_t size, const MpegInfo& like, int atEnd);

// Offset where the trailing tags (ID3v1, APEv2, Lyrics3 v2, an appended ID3v2) begin; fileSize
// when there are none. hasId3v1 says the last 128 bytes are an ID3v1 block.
uint32_t AudioEndOf(FileHandle file, uint32_t fileSize, int hasId3v1);
// Finds the stream of an open file: first frame, bounds, totals and the seeking aids. The
// totals come from the encoder's information frame when it has counts that fit the file,
// else from the bit rate when it is constant, else from counting the frames. With
// wantFrameTable the offsets of every frame are kept when seeking needs them (neither a
// constant bit rate nor a table of contents). 0 when the file holds no MPEG audio.
int LocateStream(AudioFile* audio, MpegStream* stream, int wantFrameTable,
                 StreamWalkTime when = kWalkNow);
// Opens path, locates its stream and closes it again; 0 when it cannot be read or holds no
// MPEG audio.
int LocateStreamOf(const char* path, MpegStream* stream, int wantFrameTable,
                   StreamWalkTime when = kWalkNow);
// Makes the walk LocateStream left for later over the open file: the frame table, and the
// totals when they were estimated. Nothing to do gives 1; 0 when the file could not be read
// (the estimate stays).
int CompleteStreamWalk(FileHandle file, MpegStream* stream);

// Start time of frame index (counted from audioStart) in milliseconds.
uint32_t FrameTimeMs(const MpegStream& stream, uint64_t frameIndex);
// Where to resume for timeMs: the frame holding that time, through the table of contents when
// there is one. Decoding starts up to preroll frames earlier, whose output is dropped: a
// decoder needs the frames before to rebuild its state (Layer III's bit reservoir). With a
// constant bit rate the frame may start up to a padding slot either side of the offset (one byte,
// four in Layer I), with the table of contents anywhere near it: search for the frame start
// (FindFrameStart) from a little before. The times are exact but for the table of contents.
SeekPoint StreamSeekPoint(const MpegStream& stream, uint32_t timeMs, uint32_t preroll);
