// The input library's own decoder of MPEG audio Layers I and II (MPEG-1, the half rates of
// MPEG-2 and the quarter rates of MPEG-2.5): stock Windows decodes Layer III only. One whole
// frame goes in, interleaved 16-bit PCM comes out. The only state kept from frame to frame is
// the synthesis filter's history, so a seek needs nothing but Layer12Reset. Free of any
// platform call: tested and fuzzed natively.
#pragma once
#include <cstdint>

// Sample frames (samples per channel) a Layer II frame holds; a Layer I frame holds 384.
const uint32_t kLayer12MaxSamples = 1152;
const int kLayer12MaxChannels = 2;
// The sound of input sample n of an encoder that filters as MPEG audio describes comes out
// as sample n + 481: the delay of the two filter banks together, fixed, with no frame of
// start-up dropped.
const uint32_t kLayer12FilterBankDelay = 481;

// What Layer12DecodeFrame made of a frame.
enum Layer12Result {
    kLayer12NotDecodable = -1,  // no Layer I or II header with a bit rate: nothing written
    kLayer12Damaged = 0,  // the frame's contents do not hold together: decoded as silence
    kLayer12Decoded = 1,
};

struct Layer12Decoder {
    // Per channel, the synthesis filter's last sixteen blocks of 64 values, newest first from
    // newest[channel]; each block is stored twice, 1024 values apart, so that a read of the
    // sixteen never wraps.
    float history[kLayer12MaxChannels][2048];
    uint32_t newest[kLayer12MaxChannels];
};

// Clears the synthesis history: for a new stream or a jump in one.
void Layer12Reset(Layer12Decoder* decoder);
// Decodes one frame (its header first, size bytes of it at frame) into SamplesPerFrame of its
// header x channels interleaved samples at pcm (room for kLayer12MaxSamples x channels); the
// count of sample frames goes to *samples. channels (1 or 2) is the output's: a mono frame is
// heard on both, a two-channel frame into one output is mixed. A frame cut short by size,
// with a forbidden allocation or an impossible sample code, decodes as a frame in which no
// subband sounds (the sound before it fades out, the time stays right) and gives
// kLayer12Damaged. The CRC, when there is one, is skipped, not checked.
int Layer12DecodeFrame(Layer12Decoder* decoder, const uint8_t* frame, uint32_t size, int channels,
                       int16_t* pcm, uint32_t* samples);
