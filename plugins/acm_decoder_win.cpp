// The Audio Compression Manager decoder of the input plug-in.
#include "plugins/acm_decoder.h"

#include <cstring>

namespace {

// Compressed bytes per run: a handful of frames of any layer and rate.
const uint32_t kInputCapacity = 16384;
// PCM room per run when the codec does not say: it is a bound only, a codec with more to give
// hands the rest over on the next run.
const uint32_t kMinPcmCapacity = 65536;
// The delay the Layer III codecs are registered with (samples); decoders only read it.
const WORD kLayer3CodecDelay = 1393;
// Emphasis codes of MPEG1WAVEFORMAT for the header's emphasis 0, 1, 2 (reserved), 3.
const WORD kAcmEmphasis[4] = {1, 2, 3, 4};

WORD AcmMode(const MpegInfo& info) {
    switch (info.channelMode) {
        case 0: return ACM_MPEG_STEREO;
        case 1: return ACM_MPEG_JOINTSTEREO;
        case 2: return ACM_MPEG_DUALCHANNEL;
        default: return ACM_MPEG_SINGLECHANNEL;
    }
}

WORD ChannelsOf(const MpegInfo& info) { return info.channelMode == 3 ? 1 : 2; }

// The frame length without padding: the block the codecs are told about.
WORD BlockOf(const MpegInfo& info) {
    return (WORD)(info.frameLength - (info.padding ? (info.layer == 1 ? 4 : 1) : 0));
}

void DescribeLayer3(const MpegInfo& info, MPEGLAYER3WAVEFORMAT* f) {
    memset(f, 0, sizeof *f);
    f->wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f->wfx.nChannels = ChannelsOf(info);
    f->wfx.nSamplesPerSec = info.sampleRate;
    f->wfx.nAvgBytesPerSec = info.bitRate / 8;
    f->wfx.nBlockAlign = 1;
    f->wfx.wBitsPerSample = 0;
    f->wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f->wID = MPEGLAYER3_ID_MPEG;
    f->fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    f->nBlockSize = BlockOf(info);
    f->nFramesPerBlock = 1;
    f->nCodecDelay = kLayer3CodecDelay;
}

void DescribeLayer12(const MpegInfo& info, MPEG1WAVEFORMAT* f) {
    memset(f, 0, sizeof *f);
    f->wfx.wFormatTag = WAVE_FORMAT_MPEG;
    f->wfx.nChannels = ChannelsOf(info);
    f->wfx.nSamplesPerSec = info.sampleRate;
    f->wfx.nAvgBytesPerSec = info.bitRate / 8;
    f->wfx.nBlockAlign = BlockOf(info);
    f->wfx.wBitsPerSample = 0;
    f->wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    f->fwHeadLayer = info.layer == 1 ? ACM_MPEG_LAYER1 : ACM_MPEG_LAYER2;
    f->dwHeadBitrate = info.bitRate;
    f->fwHeadMode = AcmMode(info);
    f->fwHeadModeExt = info.channelMode == 1 ? (WORD)(1 << info.modeExtension) : 0;
    f->wHeadEmphasis = kAcmEmphasis[info.emphasis & 3];
    f->fwHeadFlags = (WORD)((info.versionCode == 10 ? ACM_MPEG_ID_MPEG1 : 0) |
                            (info.isProtected ? ACM_MPEG_PROTECTIONBIT : 0) |
                            (info.privateBit ? ACM_MPEG_PRIVATEBIT : 0) |
                            (info.copyright ? ACM_MPEG_COPYRIGHT : 0) |
                            (info.original ? ACM_MPEG_ORIGINALHOME : 0));
}

}  // namespace

int AcmDecoderOpen(AcmDecoder* d, const MpegInfo& first) {
    memset(d, 0, sizeof *d);
    if (first.layer < 1 || first.layer > 3 || first.sampleRate == 0) return 0;
    MPEGLAYER3WAVEFORMAT layer3;
    MPEG1WAVEFORMAT layer12;
    WAVEFORMATEX* source;
    if (first.layer == 3) {
        DescribeLayer3(first, &layer3);
        source = &layer3.wfx;
    } else {
        DescribeLayer12(first, &layer12);
        source = &layer12.wfx;
    }
    WAVEFORMATEX& pcm = d->format;
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = source->nChannels;
    pcm.nSamplesPerSec = first.sampleRate;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = (WORD)(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    // No driver named: the manager picks whichever installed codec takes the format.
    if (acmStreamOpen(&d->stream, nullptr, source, &pcm, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        d->stream = nullptr;
        return 0;
    }
    DWORD suggested = 0;
    if (acmStreamSize(d->stream, kInputCapacity, &suggested, ACM_STREAMSIZEF_SOURCE) !=
        MMSYSERR_NOERROR)
        suggested = 0;
    d->inputCapacity = kInputCapacity;
    d->pcmCapacity = suggested > kMinPcmCapacity ? suggested : kMinPcmCapacity;
    d->pcmCapacity -= d->pcmCapacity % pcm.nBlockAlign;
    d->input = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, d->inputCapacity);
    d->pcm = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, d->pcmCapacity);
    d->header.cbStruct = sizeof d->header;
    d->header.pbSrc = d->input;
    d->header.cbSrcLength = d->inputCapacity;
    d->header.pbDst = d->pcm;
    d->header.cbDstLength = d->pcmCapacity;
    if (!d->input || !d->pcm || acmStreamPrepareHeader(d->stream, &d->header, 0) != 0) {
        d->header.fdwStatus = 0;  // not prepared: close must not unprepare it
        AcmDecoderClose(d);
        return 0;
    }
    d->restart = 1;
    return 1;
}

void AcmDecoderClose(AcmDecoder* d) {
    if (d->stream) {
        if (d->header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
            // The header must carry the lengths it was prepared with.
            d->header.cbSrcLength = d->inputCapacity;
            d->header.cbDstLength = d->pcmCapacity;
            acmStreamUnprepareHeader(d->stream, &d->header, 0);
        }
        acmStreamClose(d->stream, 0);
    }
    if (d->input) HeapFree(GetProcessHeap(), 0, d->input);
    if (d->pcm) HeapFree(GetProcessHeap(), 0, d->pcm);
    memset(d, 0, sizeof *d);
}

uint32_t AcmDecoderRoom(const AcmDecoder* d) {
    return d->pending ? 0 : d->inputCapacity - d->inputHave;
}

void AcmDecoderFeed(AcmDecoder* d, const uint8_t* bytes, uint32_t size) {
    if (size > AcmDecoderRoom(d)) size = AcmDecoderRoom(d);
    memcpy(d->input + d->inputHave, bytes, size);
    d->inputHave += size;
}

int AcmDecoderRun(AcmDecoder* d, int last, uint32_t* pcmBytes) {
    *pcmBytes = 0;
    if (!d->stream) return 0;
    d->header.cbSrcLength = d->inputHave;
    d->header.cbSrcLengthUsed = 0;
    d->header.cbDstLength = d->pcmCapacity;
    d->header.cbDstLengthUsed = 0;
    DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
    if (d->restart) flags |= ACM_STREAMCONVERTF_START;
    if (acmStreamConvert(d->stream, &d->header, flags) != MMSYSERR_NOERROR) return 0;
    d->restart = 0;
    // A codec may take only whole frames and leave the rest for the next run.
    uint32_t used =
        d->header.cbSrcLengthUsed < d->inputHave ? d->header.cbSrcLengthUsed : d->inputHave;
    memmove(d->input, d->input + used, d->inputHave - used);
    d->inputHave -= used;
    // Some codecs (Wine's) take all the input at once and keep what did not fit in the
    // output; they give it on the next run.
    d->pending = d->header.cbDstLengthUsed >= d->pcmCapacity;
    *pcmBytes = d->header.cbDstLengthUsed - d->header.cbDstLengthUsed % d->format.nBlockAlign;
    return 1;
}

void AcmDecoderRestart(AcmDecoder* d) {
    d->inputHave = 0;
    d->pending = 0;
    d->restart = 1;
}
