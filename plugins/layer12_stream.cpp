// The own Layer I and II decoder over a stream of bytes.
#include "plugins/layer12_stream.h"

#include <cstring>

#include "plugins/mpeg_stream.h"
#include "tags/byte_order.h"

namespace {

// Bytes kept while looking for a frame start that the bytes held cannot confirm yet: more
// than the longest Layer I or II frame (2881 bytes: Layer II at 160 kbit/s and 8 kHz) and the
// header after it.
const uint32_t kResyncTail = 4096;
static_assert(kResyncTail < kLayer12InputCapacity, "a search keeps room for more bytes");

}  // namespace

int Layer12StreamOpen(Layer12Stream* s, const MpegInfo& first) {
    memset(s, 0, sizeof *s);
    if ((first.layer != 1 && first.layer != 2) || first.bitRate == 0 || first.sampleRate == 0)
        return 0;
    s->first = first;
    s->channels = first.channelMode == kSingleChannel ? 1 : 2;
    s->inStep = 1;
    Layer12Reset(&s->decoder);
    return 1;
}

uint32_t Layer12StreamRoom(const Layer12Stream* s) { return kLayer12InputCapacity - s->inputHave; }

void Layer12StreamFeed(Layer12Stream* s, const uint8_t* bytes, uint32_t size) {
    if (size > Layer12StreamRoom(s)) size = Layer12StreamRoom(s);
    memcpy(s->input + s->inputHave, bytes, size);
    s->inputHave += size;
}

void Layer12StreamRun(Layer12Stream* s, int last, uint32_t* pcmBytes) {
    const uint32_t capacity = sizeof s->pcm / sizeof s->pcm[0];
    const uint32_t perFrame = SamplesPerFrame(s->first) * (uint32_t)s->channels;
    uint32_t at = 0, produced = 0;
    s->pending = 0;
    while (s->inputHave - at >= kFrameHeaderBytes) {
        const uint8_t* p = s->input + at;
        uint32_t have = s->inputHave - at, length = 0;
        if (!s->inStep) {
            int start = FindFrameStart(p, have, s->first, last);
            if (start < 0) {
                // Nothing here starts a chain yet; only the tail may, once more bytes come.
                if (last) at = s->inputHave;
                else if (have > kResyncTail) at = s->inputHave - kResyncTail;
                break;
            }
            at += (uint32_t)start;
            s->inStep = 1;
            continue;
        }
        if (!IsFrameLike(Be32(p), s->first, &length)) {
            s->inStep = 0;  // bytes between frames: search from the next one
            ++at;
            continue;
        }
        if (length > have) {
            if (last) at = s->inputHave;  // a frame cut short by the end of the stream
            break;
        }
        if (produced + perFrame > capacity) {
            s->pending = 1;
            break;
        }
        uint32_t samples = 0;
        Layer12DecodeFrame(&s->decoder, p, length, s->channels, s->pcm + produced, &samples);
        produced += samples * (uint32_t)s->channels;
        at += length;
    }
    if (last && !s->pending && s->inputHave - at < kFrameHeaderBytes) at = s->inputHave;
    memmove(s->input, s->input + at, s->inputHave - at);
    s->inputHave -= at;
    *pcmBytes = produced * (uint32_t)sizeof(int16_t);
}

void Layer12StreamRestart(Layer12Stream* s) {
    s->inputHave = 0;
    s->pending = 0;
    s->inStep = 1;
    Layer12Reset(&s->decoder);
}
