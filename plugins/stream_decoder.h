// The decoder behind the input plug-in's thread: the library's own for Layers I and II (stock
// Windows has none), the Audio Compression Manager's for Layer III. Both take the same steps:
// compressed bytes go in while there is room, a run turns them into 16-bit PCM of the stream's
// rate and channels, a restart forgets them for a jump in the stream.
#pragma once
#include <cstdint>

#include "plugins/acm_decoder.h"
#include "plugins/layer12_stream.h"

struct StreamDecoder {
    int own;  // 1: the own Layer I and II decoder, 0: the Audio Compression Manager's
    AcmDecoder acm;
    Layer12Stream layer12;
    uint32_t sampleRate;
    int channels;
    uint32_t blockAlign;  // bytes of one sample frame of the PCM
};

// Opens the decoder for a stream whose first frame has that header; 0 when there is none for
// its layer on this system (nothing is then left open).
int StreamDecoderOpen(StreamDecoder* decoder, const MpegInfo& first);
// Closes it; safe on a decoder that never opened.
void StreamDecoderClose(StreamDecoder* decoder);
// How many compressed bytes StreamDecoderFeed takes now.
uint32_t StreamDecoderRoom(const StreamDecoder* decoder);
void StreamDecoderFeed(StreamDecoder* decoder, const uint8_t* bytes, uint32_t size);
// Decodes what was fed; the PCM is at StreamDecoderPcm, its size in *pcmBytes (0 when more
// input is needed or, with last, nothing more comes). last says no more input follows. 0 when
// the decoder failed.
int StreamDecoderRun(StreamDecoder* decoder, int last, uint32_t* pcmBytes);
uint8_t* StreamDecoderPcm(StreamDecoder* decoder);
// 1 when the last run stopped with output still to give: the next run gives it without input.
int StreamDecoderPending(const StreamDecoder* decoder);
// Drops the input held and what the decoder remembers: for a jump in the stream.
void StreamDecoderRestart(StreamDecoder* decoder);
