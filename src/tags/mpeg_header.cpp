// The MPEG audio frame header, the bit-rate tables and the search for frames.
#include <cstring>

#include "tags/audio_file.h"
#include "tags/id3v2_format.h"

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

}  // namespace

uint32_t BitRateFor(int versionCode, int layer, int index) {
    if (index < 1 || index > 14 || layer < 1 || layer > 3) return 0;
    if (versionCode == 10) return kMpeg1Rates[layer - 1][index - 1] * 1000u;
    if (versionCode == 20 || versionCode == 25)
        return kMpeg2Rates[layer == 1 ? 0 : 1][index - 1] * 1000u;
    return 0;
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
    if (m.layer == 1) m.frameLength = (12 * m.bitRate / m.sampleRate + m.padding) * 4;
    else if (m.layer == 2 || m.versionCode == 10)
        m.frameLength = 144 * m.bitRate / m.sampleRate + m.padding;
    else m.frameLength = 72 * m.bitRate / m.sampleRate + m.padding;
    *info = m;
    return (int)m.frameLength;
}

int ScanFrames(AudioFile* audio, int wanted, int missLimit) {
    if (!audio) return 0;
    memset(&audio->mpeg, 0, sizeof audio->mpeg);
    if (!audio->handle || wanted <= 0) return 0;

    // One window read at offset 0 gives the tag header and, for an ordinary file, the
    // first frame as well; further windows only when the scan walks past it.
    uint8_t window[kScanWindow];
    uint32_t winStart = 0, winLen = 0;
    if (!ReadAt(audio->handle, 0, window, kScanWindow, &winLen)) return 0;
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
        // Where the tag really ends; the file is positioned right after the window.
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
            if (winLen < kScanWindow && pos >= winStart && winStart + (uint64_t)winLen >= pos)
                break;  // the current window already reaches the end of the file
            winStart = (uint32_t)pos;
            if (!ReadAt(audio->handle, winStart, window, kScanWindow, &winLen) || winLen < 4) break;
        }
        const uint8_t* p = window + (pos - winStart);
        MpegInfo info;
        int length = DecodeFrameHeader(Be32(p), &info);
        if (length < 0) {
            // The scan steps back 3 bytes after reading 4: the next try is one byte further.
            ++pos;
            if (++misses >= missLimit) return found;
            continue;
        }
        audio->mpeg = info;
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
