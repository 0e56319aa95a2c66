// The own Layer I and II decoder over a stream: compressed bytes go in, in pieces of any size;
// they are cut into frames at their headers and each frame is decoded (mpeg_layer12) into
// 16-bit PCM of the first frame's rate and channels. It takes the same steps as the
// Audio Compression Manager's decoder (acm_decoder): room, feed, run, restart. Free of any
// platform call.
#pragma once
#include <cstdint>

#include "plugins/mpeg_layer12.h"
#include "tags/audio_file.h"

// Compressed bytes held at most: many frames of any Layer I or II stream.
const uint32_t kLayer12InputCapacity = 16384;
// Frames decoded in one run at most.
const uint32_t kLayer12FramesPerRun = 16;

struct Layer12Stream {
    MpegInfo first;  // the stream's first header: every frame has its version, layer and rate
    int channels;  // of the PCM: the first frame's
    int inStep;  // the next byte held starts a frame (after a decoded frame or a restart)
    int pending;  // the last run stopped with whole frames still held: the PCM was full
    uint32_t inputHave;
    Layer12Decoder decoder;
    uint8_t input[kLayer12InputCapacity];
    int16_t pcm[kLayer12FramesPerRun * kLayer12MaxSamples * kLayer12MaxChannels];
};

// Sets the stream up for frames like first; 0 when first is not a Layer I or II header with
// a bit rate.
int Layer12StreamOpen(Layer12Stream* stream, const MpegInfo& first);
// How many bytes Layer12StreamFeed takes now.
uint32_t Layer12StreamRoom(const Layer12Stream* stream);
// Appends bytes (at most Layer12StreamRoom) that follow those fed before.
void Layer12StreamFeed(Layer12Stream* stream, const uint8_t* bytes, uint32_t size);
// Decodes the whole frames held into stream->pcm, the bytes of PCM to *pcmBytes (0 when
// nothing was ready). Bytes between frames are skipped: after a frame that did not end where
// the next one starts, the stream resumes at a header followed by another (or by the end).
// With last no more bytes follow: a frame cut short at the end is dropped.
void Layer12StreamRun(Layer12Stream* stream, int last, uint32_t* pcmBytes);
// Drops the bytes held and the synthesis history: the next byte fed starts a frame.
void Layer12StreamRestart(Layer12Stream* stream);
