// The MPEG audio frame header, the bit-rate tables, the search for frames, the information
// header an encoder puts in a stream's first frame, and the values derived from them.
#include <algorithm>
#include <cstring>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"

namespace {

// Kilobits per second for indexes 1..14 (ISO/IEC 11172-3 and 13818-3).
const uint16_t kMpeg1Rates[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},  // Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // Layer III
};
const uint16_t kMpeg2Rates[2][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},  // Layers II and III
};
const uint16_t kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},  // MPEG-2.5
};

// The header field layout (bit positions of the big-endian word).
const uint32_t kSyncMask = 0xFFE00000u;
inline uint32_t Bits(uint32_t word, int shift, uint32_t mask) { return word >> shift & mask; }

// The scan reads the stream in windows of this many bytes rather than 4 bytes per try.
const uint32_t kScanWindow = 8192;

const uint8_t kLayer3 = 3;
const int kLowestRateIndex = 1, kHighestRateIndex = 14;
const uint32_t kSamplesLayer1 = 384, kSamplesLayer2 = 1152;
const uint32_t kSamplesLayer3Mpeg1 = 1152, kSamplesLayer3Mpeg2 = 576;

// Information headers. Xing (Info when the encoder used one bit rate) follows the side
// information: the offset from the frame's start depends on the version and the channels.
const size_t kXingOffsetMpeg1 = 36, kXingOffsetMpeg1Mono = 21;
const size_t kXingOffsetMpeg2 = 21, kXingOffsetMpeg2Mono = 13;
const uint32_t kXingHasFrames = 0x1, kXingHasBytes = 0x2, kXingHasToc = 0x4;
const size_t kTagBytes = 4, kFieldBytes = 4, kTocBytes = 100;
// VBRI sits 32 bytes after the header: tag, version, delay, quality, byte count, frame count.
const size_t kVbriOffset = 36, kVbriBytesAt = 10, kVbriFramesAt = 14;
// The most of a frame a parse looks at: Xing after MPEG-1 side information with every field.
const uint32_t kInfoHeaderSpan = kXingOffsetMpeg1 + kTagBytes + 3 * kFieldBytes + kTocBytes;
const uint64_t kMillisecondsPerSecond = 1000;
const uint64_t kBitsPerByte = 8;

// Layer I counts a frame in slots of four bytes, Layers II and III in single bytes.
const uint32_t kLayer1SlotBytes = 4;
// Bytes of a frame times the sampling rate over the bit rate: its samples over the bits of a
// byte.
const uint32_t kLayer1Factor = kSamplesLayer1 / kBitsPerByte;
const uint32_t kFullFactor = kSamplesLayer2 / kBitsPerByte;  // also MPEG-1 Layer III
const uint32_t kHalfFactor = kSamplesLayer3Mpeg2 / kBitsPerByte;

// Frame length in bytes, header included, with integer division: whole slots, then the padding
// slot.
uint32_t FrameLength(uint8_t versionCode, uint8_t layer, uint32_t bitRate, uint32_t sampleRate,
                     uint32_t padding) {
    if (sampleRate == 0) return 0;
    if (layer == 1)
        return (kLayer1Factor / kLayer1SlotBytes * bitRate / sampleRate + padding) *
               kLayer1SlotBytes;
    return FrameLengthFactor(versionCode, layer) * bitRate / sampleRate + padding;
}

// 1 when bytes [at, at + count) lie inside a buffer of length bytes.
int Holds(size_t length, size_t at, size_t count) { return at <= length && count <= length - at; }

size_t XingOffset(const MpegInfo& info) {
    int mono = info.channelMode == kSingleChannel;
    if (info.versionCode == kMpeg1) return mono ? kXingOffsetMpeg1Mono : kXingOffsetMpeg1;
    return mono ? kXingOffsetMpeg2Mono : kXingOffsetMpeg2;
}

// A table of contents maps rising time to rising position; any other is of no use for seeking.
int TocRises(const uint8_t* toc) {
    for (size_t i = 1; i < kTocBytes; ++i)
        if (toc[i] < toc[i - 1]) return 0;
    return 1;
}

// Totals from the record's information header; 0 when it has none or its counts could not
// describe this file: the counted frames follow the header's own frame, and each of them is
// no shorter than the lowest bit rate and no longer than the highest allow.
int HeaderTotals(const AudioFile* audio, StreamTotals* out) {
    const MpegInfo& m = audio->mpeg;
    uint64_t samples = SamplesPerFrame(m);
    // A free-format frame has no length of its own to measure the counts by.
    if (audio->infoFrames == 0 || m.layer != kLayer3 || m.bitRate == 0 || samples == 0 ||
        m.sampleRate == 0 || audio->firstFrameOffset >= audio->fileSize)
        return 0;
    uint64_t streamBytes = audio->fileSize - audio->firstFrameOffset;
    uint64_t bytes = audio->infoBytes ? audio->infoBytes : streamBytes;
    if (bytes > streamBytes || bytes <= m.frameLength) return 0;
    uint64_t frameBytes = bytes - m.frameLength, frames = audio->infoFrames;
    uint64_t shortest =
        FrameLength(m.versionCode, m.layer, BitRateFor(m.versionCode, m.layer, kLowestRateIndex),
                    m.sampleRate, 0);
    uint64_t longest =
        FrameLength(m.versionCode, m.layer, BitRateFor(m.versionCode, m.layer, kHighestRateIndex),
                    m.sampleRate, 1);
    if (frames * shortest > frameBytes || frames * longest < frameBytes) return 0;
    uint64_t milliseconds = frames * samples * kMillisecondsPerSecond / m.sampleRate;
    if (milliseconds == 0 || milliseconds > UINT32_MAX) return 0;
    out->frames = audio->infoFrames;
    out->milliseconds = (uint32_t)milliseconds;
    // The header's frame carries no sound: the average is that of the frames it counts.
    out->bitRate = (uint32_t)(frameBytes * kBitsPerByte * m.sampleRate / (frames * samples));
    out->fromHeader = 1;
    return 1;
}

}  // namespace

uint32_t BitRateFor(int versionCode, int layer, int index) {
    if (index < 1 || index > 14 || layer < 1 || layer > 3) return 0;
    if (versionCode == 10) return kMpeg1Rates[layer - 1][index - 1] * 1000u;
    if (versionCode == 20 || versionCode == 25)
        return kMpeg2Rates[layer == 1 ? 0 : 1][index - 1] * 1000u;
    return 0;
}

uint32_t FrameLengthFactor(int versionCode, int layer) {
    if (layer == 1) return kLayer1Factor;
    if (layer == 2 || versionCode == kMpeg1) return kFullFactor;
    return kHalfFactor;
}

int DecodeFrameHeader(uint32_t header, MpegInfo* info) {
    uint32_t version = Bits(header, 19, 3), layerBits = Bits(header, 17, 3);
    uint32_t rateIndex = Bits(header, 12, 15), sampleIndex = Bits(header, 10, 3);
    if ((header & kSyncMask) != kSyncMask || version == 1 || layerBits == 0 || rateIndex == 15 ||
        sampleIndex == 3 || Bits(header, 0, 3) == 2)
        return -1;
    MpegInfo m;
    memset(&m, 0, sizeof m);
    m.versionCode = version == 0 ? 25 : version == 2 ? 20 : 10;
    m.layer = (uint8_t)(4 - layerBits);
    m.isProtected = Bits(header, 16, 1) ? 0 : 1;
    m.bitRate = BitRateFor(m.versionCode, m.layer, (int)rateIndex);
    m.sampleRate = kSampleRates[version == 3 ? 0 : version == 2 ? 1 : 2][sampleIndex];
    m.padding = (uint8_t)Bits(header, 9, 1);
    m.privateBit = (uint8_t)Bits(header, 8, 1);
    m.channelMode = Bits(header, 6, 3);
    m.modeExtension = (uint8_t)Bits(header, 4, 3);
    m.copyright = (uint8_t)Bits(header, 3, 1);
    m.original = (uint8_t)Bits(header, 2, 1);
    m.emphasis = Bits(header, 0, 3);
    m.frameLength = FrameLength(m.versionCode, m.layer, m.bitRate, m.sampleRate, m.padding);
    *info = m;
    return (int)m.frameLength;
}

uint32_t SamplesPerFrame(const MpegInfo& info) {
    if (info.layer == 1) return kSamplesLayer1;
    if (info.layer == 2) return kSamplesLayer2;
    if (info.layer == kLayer3)
        return info.versionCode == kMpeg1 ? kSamplesLayer3Mpeg1 : kSamplesLayer3Mpeg2;
    return 0;
}

int ParseInfoHeader(const uint8_t* frame, size_t length, const MpegInfo& info, InfoHeader* out) {
    if (!out) return 0;
    memset(out, 0, sizeof *out);
    if (!frame || info.layer != kLayer3) return 0;
    InfoHeader header;
    memset(&header, 0, sizeof header);
    size_t at = XingOffset(info);
    if (Holds(length, at, kTagBytes + kFieldBytes) &&
        (memcmp(frame + at, "Xing", kTagBytes) == 0 ||
         memcmp(frame + at, "Info", kTagBytes) == 0)) {
        uint32_t flags = Be32(frame + at + kTagBytes);
        size_t field = at + kTagBytes + kFieldBytes;
        // Every field the flags announce must be inside the frame, or the frame is cut short.
        if (!(flags & kXingHasFrames) || !Holds(length, field, kFieldBytes)) return 0;
        header.frames = Be32(frame + field);
        field += kFieldBytes;
        if (flags & kXingHasBytes) {
            if (!Holds(length, field, kFieldBytes)) return 0;
            header.bytes = Be32(frame + field);
            field += kFieldBytes;
        }
        if (flags & kXingHasToc) {
            if (!Holds(length, field, kTocBytes)) return 0;
            memcpy(header.toc, frame + field, kTocBytes);
            header.hasToc = TocRises(header.toc);
        }
    } else if (Holds(length, kVbriOffset, kVbriFramesAt + kFieldBytes) &&
               memcmp(frame + kVbriOffset, "VBRI", kTagBytes) == 0) {
        header.bytes = Be32(frame + kVbriOffset + kVbriBytesAt);
        header.frames = Be32(frame + kVbriOffset + kVbriFramesAt);
    } else {
        return 0;
    }
    if (header.frames == 0) return 0;
    header.present = 1;
    *out = header;
    return 1;
}

int ScanFrames(AudioFile* audio, int wanted, int missLimit) {
    if (!audio) return 0;
    memset(&audio->mpeg, 0, sizeof audio->mpeg);
    audio->firstFrameOffset = 0;
    audio->infoFrames = 0;
    audio->infoBytes = 0;
    if (!audio->handle || wanted <= 0) return 0;

    // One window read at offset 0 gives the tag header and, for an ordinary file, the
    // first frame as well; further windows only when the scan walks past it.
    uint8_t window[kScanWindow];
    uint32_t winLen = 0;
    if (!FileReadAt(audio->handle, 0, window, kScanWindow, &winLen)) return 0;
    return ScanFramesIn(audio, wanted, missLimit, window, kScanWindow, winLen);
}

int ScanFramesIn(AudioFile* audio, int wanted, int missLimit, uint8_t* window, uint32_t capacity,
                 uint32_t winLen) {
    memset(&audio->mpeg, 0, sizeof audio->mpeg);
    audio->firstFrameOffset = 0;
    audio->infoFrames = 0;
    audio->infoBytes = 0;
    if (!audio->handle || wanted <= 0) return 0;
    uint32_t winStart = 0;
    if (winLen == 3) return 0;  // a file of exactly 3 bytes holds no frame
    uint64_t pos = 0;
    if (audio->id3v2.audioStartKnown) {
        pos = audio->id3v2.audioStart;  // ReadId3v2 or a write found where the tag ends
    } else if (winLen >= 3 && memcmp(window, "ID3", 3) == 0) {
        // The scan reads the header bytes even when fewer are there; missing ones are 0.
        uint8_t header[kId3HeaderSize] = {};
        memcpy(header, window, winLen < kId3HeaderSize ? winLen : kId3HeaderSize);
        TagHead head;
        DecodeTagHead(header, kId3HeaderSize, &head);
        // Where the tag really ends, the window being the file's first bytes.
        if (winLen >= kId3HeaderSize)
            LoadTag(audio->handle, audio->fileSize, window, winLen, &head, nullptr);
        pos = head.audioStart;
    }

    const int64_t stopAt = (int64_t)audio->fileSize - 3;
    int found = 0, misses = 0;
    while (found < wanted) {
        // The four header bytes at pos; fewer than four left in the file ends the scan
        // (an ID3v2 size beyond the end gives no frame).
        if (pos < winStart || pos + 4 > (uint64_t)winStart + winLen) {
            if (pos + 4 > 0xFFFFFFFFull) break;
            if (winLen < capacity && pos >= winStart && winStart + (uint64_t)winLen >= pos)
                break;  // the current window already reaches the end of the file
            winStart = (uint32_t)pos;
            if (!FileReadAt(audio->handle, winStart, window, capacity, &winLen) || winLen < 4)
                break;
        }
        const uint8_t* p = window + (pos - winStart);
        MpegInfo info;
        int length = DecodeFrameHeader(Be32(p), &info);
        if (length < 0) {
            // The scan steps back 3 bytes after reading 4: the next try is one byte further.
            // A frame starts with the byte 0xFF, so the tries up to the next such byte in the
            // window all miss: they are counted at once.
            const uint8_t* end = window + winLen;
            const uint8_t* next = (const uint8_t*)memchr(p + 1, 0xFF, (size_t)(end - p - 1));
            const uint32_t skipped = (uint32_t)((next ? next : end) - p);
            pos += skipped;
            misses += (int)skipped;
            if (misses >= missLimit) return found;
            continue;
        }
        audio->mpeg = info;
        if (found == 0) {
            audio->firstFrameOffset = (uint32_t)pos;
            // The window holds the frame's information header unless the frame starts near
            // the window's end; then one small read fetches it.
            uint32_t have = (uint32_t)(winStart + (uint64_t)winLen - pos);
            uint32_t needed = std::min((uint32_t)length, kInfoHeaderSpan);
            uint8_t spill[kInfoHeaderSpan];
            const uint8_t* frame = p;
            uint32_t got = 0;
            if (have < needed && winLen == capacity &&
                FileReadAt(audio->handle, (uint32_t)pos, spill, needed, &got)) {
                frame = spill;
                have = got;
            }
            InfoHeader header;
            if (ParseInfoHeader(frame, std::min(have, (uint32_t)length), info, &header)) {
                audio->infoFrames = header.frames;
                audio->infoBytes = header.bytes;
            }
        }
        ++found;
        pos += (uint32_t)length;  // skip frameLength - 4 after the 4 header bytes
        if ((int64_t)pos >= stopAt) return found;
    }
    return found;
}

uint32_t PlayingSeconds(const AudioFile* audio) {
    if (!audio || audio->mpeg.bitRate / 8 == 0) return 0;
    return audio->fileSize / (audio->mpeg.bitRate / 8);
}

uint32_t FrameTotal(const AudioFile* audio) {
    if (!audio || audio->mpeg.frameLength == 0) return 0;
    return audio->fileSize / audio->mpeg.frameLength;
}

StreamTotals StreamTotalsOf(const AudioFile* audio) {
    StreamTotals totals;
    memset(&totals, 0, sizeof totals);
    if (!audio) return totals;
    if (!HeaderTotals(audio, &totals)) {
        const MpegInfo& m = audio->mpeg;
        totals.frames = FrameTotal(audio);
        totals.bitRate = m.bitRate;
        if (m.bitRate / kBitsPerByte != 0)
            totals.milliseconds = (uint32_t)std::min<uint64_t>(
                audio->fileSize * kMillisecondsPerSecond / (m.bitRate / kBitsPerByte), UINT32_MAX);
    }
    if (audio->measuredMs && totals.bitRate) totals.milliseconds = audio->measuredMs;
    return totals;
}
