// The input plug-in's decoder: the own one for Layers I and II, the system's for Layer III.
#include "plugins/stream_decoder.h"

#include <cstring>

int StreamDecoderOpen(StreamDecoder* d, const MpegInfo& first) {
    memset(d, 0, sizeof *d);
    if (first.layer == 1 || first.layer == 2) {
        if (!Layer12StreamOpen(&d->layer12, first)) return 0;
        d->own = 1;
        d->sampleRate = first.sampleRate;
        d->channels = d->layer12.channels;
    } else {
        if (!AcmDecoderOpen(&d->acm, first)) return 0;
        d->sampleRate = d->acm.format.nSamplesPerSec;
        d->channels = d->acm.format.nChannels;
    }
    d->blockAlign = (uint32_t)d->channels * sizeof(int16_t);
    return 1;
}

void StreamDecoderClose(StreamDecoder* d) {
    if (!d->own) AcmDecoderClose(&d->acm);
    d->own = 0;
    d->sampleRate = 0;
    d->channels = 0;
    d->blockAlign = 0;
}

uint32_t StreamDecoderRoom(const StreamDecoder* d) {
    return d->own ? Layer12StreamRoom(&d->layer12) : AcmDecoderRoom(&d->acm);
}

void StreamDecoderFeed(StreamDecoder* d, const uint8_t* bytes, uint32_t size) {
    if (d->own) Layer12StreamFeed(&d->layer12, bytes, size);
    else AcmDecoderFeed(&d->acm, bytes, size);
}

int StreamDecoderRun(StreamDecoder* d, int last, uint32_t* pcmBytes) {
    if (!d->own) return AcmDecoderRun(&d->acm, last, pcmBytes);
    Layer12StreamRun(&d->layer12, last, pcmBytes);
    return 1;
}

uint8_t* StreamDecoderPcm(StreamDecoder* d) {
    return d->own ? (uint8_t*)d->layer12.pcm : d->acm.pcm;
}

int StreamDecoderPending(const StreamDecoder* d) {
    return d->own ? d->layer12.pending : d->acm.pending;
}

void StreamDecoderRestart(StreamDecoder* d) {
    if (d->own) Layer12StreamRestart(&d->layer12);
    else AcmDecoderRestart(&d->acm);
}
