// The stream arithmetic of the input plug-in: bounds, totals and seek points.
#include "plugins/mpeg_stream.h"

#include <cstring>

#include "tags/byte_order.h"
#include "tags/id3v2_format.h"

namespace {

// How far past the ID3v2 tag, or past junk between frames, the search for a frame goes.
const uint32_t kResyncWindow = 65536;
// The bytes read around each frame sampled for its bit rate: several frames of any kind.
const uint32_t kSampleWindow = 8192;
// Frames whose bit rate is compared with the first one's to tell a constant bit rate.
const int kBitRateSamples = 8;
// Trailing tag markers.
const uint32_t kApeFooterSize = 32;
const uint32_t kApeHasHeader = 0x80000000u;
const uint32_t kLyricsTrailerSize = 15;  // six size digits and "LYRICS200"

int ReadBytesAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    *got = 0;
    return file && FileSeek(file, offset) && FileRead(file, buffer, size, got);
}

// A file read in windows for walking frame by frame.
struct Window {
    explicit Window(FileHandle f, uint32_t capacity = kResyncWindow) : file(f), data(capacity) {}
    FileHandle file;
    uint32_t start = 0, length = 0;
    std::vector<uint8_t> data;  // its size is how far a search for a frame goes
};

// The bytes [offset, offset + need) if the file has them; nullptr past its end.
const uint8_t* BytesAt(Window* w, uint32_t offset, uint32_t need) {
    if (offset < w->start || (uint64_t)offset + need > (uint64_t)w->start + w->length) {
        uint32_t got = 0;
        if (!ReadBytesAt(w->file, offset, w->data.data(), (uint32_t)w->data.size(), &got))
            return nullptr;
        w->start = offset;
        w->length = got;
        if (got < need) return nullptr;
    }
    return w->data.data() + (offset - w->start);
}

// Offset of the first frame at or after from that starts a chain; end when there is none
// within the window's size.
uint32_t ResyncFrom(Window* w, uint32_t from, uint32_t end, const MpegInfo& like) {
    uint32_t reach = (uint32_t)w->data.size();
    uint32_t size = end - from < reach ? end - from : reach;
    if (size < 4) return end;
    const uint8_t* bytes = BytesAt(w, from, size);
    if (!bytes) return end;
    int at = FindFrameStart(bytes, size, like, from + size == end);
    return at < 0 ? end : from + (uint32_t)at;
}

// Counts the frames in [start, end), skipping junk between them; keeps their offsets when
// asked.
uint32_t WalkFrames(FileHandle file, uint32_t start, uint32_t end, const MpegInfo& like,
                    std::vector<uint32_t>* offsets) {
    Window w(file);
    uint32_t count = 0, pos = start;
    while (pos + 4 <= end) {
        const uint8_t* p = BytesAt(&w, pos, 4);
        uint32_t length = 0;
        if (!p) break;
        if (!IsFrameLike(Be32(p), like, &length)) {
            pos = ResyncFrom(&w, pos + 1, end, like);
            continue;
        }
        if ((uint64_t)pos + length > end) break;  // a cut last frame does not decode
        if (offsets) offsets->push_back(pos);
        ++count;
        pos += length;
    }
    return count;
}

// 1 when frames sampled across the stream all have the first frame's bit rate.
int SampledBitRatesEqual(FileHandle file, const MpegStream& s) {
    Window w(file, kSampleWindow);
    uint32_t span = s.audioEnd - s.audioStart;
    for (int i = 1; i <= kBitRateSamples; ++i) {
        uint32_t from = s.audioStart + (uint32_t)((uint64_t)span * i / (kBitRateSamples + 1));
        uint32_t at = ResyncFrom(&w, from, s.audioEnd, s.first);
        if (at >= s.audioEnd) continue;
        const uint8_t* p = BytesAt(&w, at, 4);
        MpegInfo info;
        if (p && DecodeFrameHeader(Be32(p), &info) > 0 && info.bitRate != s.first.bitRate) return 0;
    }
    return 1;
}

}  // namespace

int IsFrameLike(uint32_t word, const MpegInfo& like, uint32_t* length) {
    MpegInfo info;
    int n = DecodeFrameHeader(word, &info);
    if (n <= 4 || info.bitRate == 0 || info.versionCode != like.versionCode ||
        info.layer != like.layer || info.sampleRate != like.sampleRate)
        return 0;
    *length = (uint32_t)n;
    return 1;
}

int FindFrameStart(const uint8_t* bytes, uint32_t size, const MpegInfo& like, int atEnd) {
    for (uint32_t i = 0; i + 4 <= size; ++i) {
        uint32_t length = 0, next = 0;
        if (bytes[i] != 0xFF || !IsFrameLike(Be32(bytes + i), like, &length)) continue;
        uint64_t after = (uint64_t)i + length;
        if (after + 4 <= size) {
            if (IsFrameLike(Be32(bytes + after), like, &next)) return (int)i;
        } else if (atEnd && after <= size) {
            return (int)i;  // the last frame of the stream
        }
    }
    return -1;
}

uint32_t AudioEndOf(FileHandle file, uint32_t fileSize, int hasId3v1) {
    uint32_t end = hasId3v1 && fileSize >= kId3v1Size ? fileSize - kId3v1Size : fileSize;
    // Each kind of trailing tag at most once, in any order before the ID3v1 block.
    for (int round = 0; round < 3; ++round) {
        uint8_t tail[kApeFooterSize];
        uint32_t got = 0;
        if (end < kApeFooterSize ||
            !ReadBytesAt(file, end - kApeFooterSize, tail, kApeFooterSize, &got) ||
            got != kApeFooterSize)
            break;
        uint32_t before = end;
        uint64_t size = 0;
        if (memcmp(tail, "APETAGEX", 8) == 0) {
            size = Le32(tail + 12);  // items and footer
            if (Le32(tail + 20) & kApeHasHeader) size += kApeFooterSize;
            if (size <= end) end -= (uint32_t)size;
        } else if (memcmp(tail + kApeFooterSize - 9, "LYRICS200", 9) == 0) {
            const uint8_t* digits = tail + kApeFooterSize - kLyricsTrailerSize;
            int valid = 1;
            for (int i = 0; i < 6; ++i) {
                if (digits[i] < '0' || digits[i] > '9') valid = 0;
                size = size * 10 + (uint32_t)(digits[i] - '0');
            }
            if (valid && size + kLyricsTrailerSize <= end)
                end -= (uint32_t)size + kLyricsTrailerSize;
        } else if (DecodeTagFoot(tail + kApeFooterSize - kId3FooterSize, kId3FooterSize, &size)) {
            if (size <= end) end -= (uint32_t)size;
        }
        if (end == before) break;
    }
    return end;
}

namespace {

// The length and the average rate of a stream whose frames are counted.
void SetTotalsFromFrames(MpegStream* stream) {
    MpegStream& s = *stream;
    s.lengthMs = FrameTimeMs(s, s.frames);
    s.averageBitRate =
        s.lengthMs ? (uint32_t)((uint64_t)(s.audioEnd - s.audioStart) * 8000 / s.lengthMs) : 0;
}

}  // namespace

int LocateStream(AudioFile* audio, MpegStream* stream, int wantFrameTable, StreamWalkTime when) {
    MpegStream& s = *stream;
    s = MpegStream();
    if (!audio || !audio->handle) return 0;
    int hasId3v1 = ReadId3v1(audio);
    if (ScanFrames(audio, 1, (int)kResyncWindow) < 1 || audio->mpeg.bitRate == 0) return 0;
    s.audioEnd = AudioEndOf(audio->handle, audio->fileSize, hasId3v1);
    // The scan's first frame, or the first after it that starts a chain when the scan
    // stopped on a stray sync word in junk.
    Window w(audio->handle);
    s.firstFrame = ResyncFrom(&w, audio->firstFrameOffset, s.audioEnd, audio->mpeg);
    const uint8_t* head = s.firstFrame < s.audioEnd ? BytesAt(&w, s.firstFrame, 4) : nullptr;
    if (!head || DecodeFrameHeader(Be32(head), &s.first) <= 0) return 0;
    s.audioStart = s.firstFrame;
    s.samplesPerFrame = SamplesPerFrame(s.first);

    // An encoder's information frame carries no sound: decoding starts after it.
    InfoHeader info;
    uint32_t frameBytes = s.audioEnd - s.firstFrame < s.first.frameLength
                              ? s.audioEnd - s.firstFrame
                              : s.first.frameLength;
    const uint8_t* frame = BytesAt(&w, s.firstFrame, frameBytes);
    if (frame && ParseInfoHeader(frame, frameBytes, s.first, &info)) {
        s.audioStart += s.first.frameLength;
        s.hasToc = info.hasToc;
        memcpy(s.toc, info.toc, sizeof s.toc);
        s.tocBytes = info.bytes ? info.bytes : s.audioEnd - s.firstFrame;
    }
    s.constantBitRate = SampledBitRatesEqual(audio->handle, s);
    int needTable = wantFrameTable && !s.constantBitRate && !s.hasToc;
    std::vector<uint32_t>* table = needTable ? &s.frameOffsets : nullptr;

    StreamTotals totals = StreamTotalsOf(audio);
    if (info.present && totals.fromHeader && s.firstFrame == audio->firstFrameOffset) {
        s.frames = totals.frames;
        s.lengthMs = totals.milliseconds;
        s.averageBitRate = totals.bitRate;
        if (table && when == kWalkLater) s.walkPending = kWalkTable;
        else if (table) WalkFrames(audio->handle, s.audioStart, s.audioEnd, s.first, table);
        return 1;
    }
    if (s.constantBitRate || when == kWalkLater) {
        // Every frame at the first frame's rate: exact for a constant rate, an estimate until
        // the walk otherwise.
        uint64_t bytes = s.audioEnd - s.audioStart;
        uint64_t per =
            (uint64_t)FrameLengthFactor(s.first.versionCode, s.first.layer) * s.first.bitRate;
        s.frames = (uint32_t)((bytes * s.first.sampleRate * 2 + per) / (2 * per));
        if (!s.constantBitRate) s.walkPending = kWalkTotals;
    } else {
        s.frames = WalkFrames(audio->handle, s.audioStart, s.audioEnd, s.first, table);
    }
    SetTotalsFromFrames(&s);
    return 1;
}

int CompleteStreamWalk(FileHandle file, MpegStream* stream) {
    MpegStream& s = *stream;
    if (s.walkPending == kWalkNone) return 1;
    std::vector<uint32_t> table;
    const uint32_t frames = WalkFrames(file, s.audioStart, s.audioEnd, s.first, &table);
    if (table.empty()) return 0;
    s.frameOffsets.swap(table);
    if (s.walkPending == kWalkTotals) {
        s.frames = frames;
        SetTotalsFromFrames(&s);
    }
    s.walkPending = kWalkNone;
    return 1;
}

int LocateStreamOf(const char* path, MpegStream* stream, int wantFrameTable, StreamWalkTime when) {
    AudioFile audio;
    memset(&audio, 0, sizeof audio);
    Reset(&audio);
    int ok = Open(&audio, path, 0) && LocateStream(&audio, stream, wantFrameTable, when);
    Release(&audio);
    return ok;
}

uint32_t FrameTimeMs(const MpegStream& stream, uint64_t frameIndex) {
    if (stream.first.sampleRate == 0) return 0;
    return (uint32_t)(frameIndex * stream.samplesPerFrame * 1000 / stream.first.sampleRate);
}

SeekPoint StreamSeekPoint(const MpegStream& s, uint32_t timeMs, uint32_t preroll) {
    SeekPoint point = {s.audioStart, 0, 0};
    if (s.frames == 0 || s.first.sampleRate == 0 || s.samplesPerFrame == 0) return point;
    if (timeMs >= s.lengthMs) return SeekPoint{s.audioEnd, 0, s.lengthMs};
    if (s.hasToc && s.lengthMs > 0) {
        // The table gives a byte position per percent of the time; between two entries the
        // position is interpolated.
        uint64_t prerollMs = (uint64_t)preroll * s.samplesPerFrame * 1000 / s.first.sampleRate;
        uint32_t startMs = timeMs > prerollMs ? timeMs - (uint32_t)prerollMs : 0;
        double percent = startMs * 100.0 / s.lengthMs;
        int i = (int)percent;
        if (i > 99) i = 99;
        double a = s.toc[i], b = i < 99 ? s.toc[i + 1] : 256.0;
        double share = (a + (b - a) * (percent - i)) / 256.0;
        uint32_t offset = s.firstFrame + (uint32_t)(share * s.tocBytes);
        if (offset < s.audioStart) offset = s.audioStart;
        if (offset > s.audioEnd) offset = s.audioEnd;
        uint32_t skip = (uint32_t)((uint64_t)(timeMs - startMs) * s.first.sampleRate / 1000);
        return SeekPoint{offset, skip, timeMs};
    }
    uint64_t frame = (uint64_t)timeMs * s.first.sampleRate / (1000ull * s.samplesPerFrame);
    if (frame >= s.frames) frame = s.frames - 1;
    uint64_t start = frame > preroll ? frame - preroll : 0;
    uint32_t skip = (uint32_t)((frame - start) * s.samplesPerFrame);
    if (s.constantBitRate) {
        uint64_t bytes = start * FrameLengthFactor(s.first.versionCode, s.first.layer) *
                         s.first.bitRate / s.first.sampleRate;
        return SeekPoint{s.audioStart + (uint32_t)bytes, skip, FrameTimeMs(s, frame)};
    }
    if (start < s.frameOffsets.size())
        return SeekPoint{s.frameOffsets[start], skip, FrameTimeMs(s, frame)};
    return point;  // no table: start over
}
