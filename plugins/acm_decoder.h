// MPEG audio decoding through the platform's Audio Compression Manager (msacm32): Layer III
// as WAVE_FORMAT_MPEGLAYER3, Layers I and II as WAVE_FORMAT_MPEG, into 16-bit PCM of the
// stream's rate and channels. Compressed bytes go in, PCM comes out; the decoder keeps what a
// codec left unconverted and hands it back first on the next run. The plug-in plays Layer III
// through it; Layers I and II it decodes itself (stock Windows has no codec for them), and the
// tests hold the two against each other where one is installed.
#pragma once
#include <windows.h>
// windows.h first: the multimedia headers build on it.
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>

#include "tags/audio_file.h"

struct AcmDecoder {
    HACMSTREAM stream;
    ACMSTREAMHEADER header;  // prepared once over the two buffers below
    uint8_t* input;  // compressed bytes waiting for the codec
    uint32_t inputHave, inputCapacity;
    uint8_t* pcm;  // output of the last run
    uint32_t pcmCapacity;
    int restart;  // the next run tells the codec to start afresh (after opening or a seek)
    int pending;  // the last run filled the PCM buffer: the codec may hold more output
    WAVEFORMATEX format;  // the PCM produced
};

// Opens a decoder for a stream whose first frame has that header; 0 when the platform has
// no decoder for its layer (nothing is then left open).
int AcmDecoderOpen(AcmDecoder* decoder, const MpegInfo& first);
// Closes the codec and frees the buffers; safe on a decoder that never opened.
void AcmDecoderClose(AcmDecoder* decoder);
// How many compressed bytes AcmDecoderFeed takes now: none while the codec may still hold
// output of what it was given, so the codec never piles up input.
uint32_t AcmDecoderRoom(const AcmDecoder* decoder);
// Appends compressed bytes (at most AcmDecoderRoom).
void AcmDecoderFeed(AcmDecoder* decoder, const uint8_t* bytes, uint32_t size);
// Converts what was fed; the PCM is in decoder->pcm, its size in *pcmBytes (0 when the codec
// wants more input or, with last, has nothing more). last says no more input follows. 0 when
// the codec failed.
int AcmDecoderRun(AcmDecoder* decoder, int last, uint32_t* pcmBytes);
// Drops the input held and has the next run start afresh: for a jump in the stream.
void AcmDecoderRestart(AcmDecoder* decoder);
