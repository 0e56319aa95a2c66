// One pass of the tag engine over an arbitrary file image: every read, a write-back of what
// was read, a tag that grows, and both removals, each checked against the bytes on disk; and
// the text conversions over the same bytes taken as UTF-8, as UTF-16 and as ANSI text.
// Shared by the libFuzzer target and the native suite's replay of the corpora; both include
// this file, so it is never compiled on its own. The program reads files with the engine and no
// guard around it: what keeps a damaged or crafted file from harming it is checked here.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/paths.h"
#include "batch/make_tags_logic.h"
#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/genres.h"
#include "tags/id3v2_convert.h"
#include "tags/id3v2_format.h"
#include "tags/id3v2_frames.h"
#include "tags/id3v2_picture.h"
#include "tags/id3v2_values.h"
#include "tags/text_convert.h"

namespace fuzz_tags {

typedef std::vector<uint8_t> Bytes;

const uint32_t kTagHeaderSize = 10;
const uint32_t kFrameHeaderSize = 10;
const uint8_t kFooterFlag = 0x10;
const uint32_t kTextCap = kPathSize;
const int kUtf8PerAnsiByte = 3;

// Miss limits the program really uses (list refresh, folder scan, info page) and the smallest.
const int kMissLimits[] = {1, 128, 256, 10240};

// One frame as the engine holds it or as a written tag stores it.
struct Frame {
    uint32_t identifier;
    uint16_t flags;
    Bytes body;
};

// Path of the scratch file, in a folder private to this process; removed at exit.
static char g_folder[kPathSize];
static char g_path[kPathSize];

static void RemoveScratch() {
    unlink(g_path);
    rmdir(g_folder);
}

// Creates the scratch folder once, preferring memory-backed storage so runs stay fast.
static const char* ScratchPath() {
    if (g_path[0]) return g_path;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    if (const char* tmp = getenv("VELMORA_FUZZ_TMP")) base = tmp;
    snprintf(g_folder, sizeof g_folder, "%s/velmora-fuzz-XXXXXX", base);
    if (!mkdtemp(g_folder)) {
        perror("mkdtemp");
        abort();
    }
    snprintf(g_path, sizeof g_path, "%s/input.mp3", g_folder);
    atexit(RemoveScratch);
    return g_path;
}

// Replaces the whole file with bytes; 1 on success.
static int WriteWhole(const char* path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    size_t put = size ? fwrite(data, 1, size, f) : 0;
    return fclose(f) == 0 && put == size;
}

// The whole file as it is on disk now; empty when it cannot be read.
static Bytes ReadWhole(const char* path) {
    Bytes out;
    FILE* f = fopen(path, "rb");
    if (!f) return out;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
    fclose(f);
    return out;
}

static int StartsWithId3(const Bytes& file) {
    return file.size() >= 3 && file[0] == 'I' && file[1] == 'D' && file[2] == '3';
}

// Where the audio starts at the latest in a file image, when that is beyond doubt: 0 without a
// tag, else header plus a well-formed size that lies inside the file (the tag may end sooner,
// where its frames and padding end). 0 result = no firm answer.
static int AudioStart(const Bytes& file, uint32_t* start) {
    if (!StartsWithId3(file)) {
        *start = 0;
        return 1;
    }
    if (file.size() < kTagHeaderSize) return 0;
    if (file[5] & kFooterFlag) return 0;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (file[i] & 0x80) return 0;
        size = size << 7 | file[i];
    }
    if (kTagHeaderSize + size > file.size()) return 0;
    *start = kTagHeaderSize + size;
    return 1;
}

// 1 when part is the end of whole, byte for byte.
static int IsTailOf(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() &&
           std::equal(part.begin(), part.end(), whole.end() - (long)part.size());
}

static uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// A frame of a written 2.4 tag in the 2.3 frame layout the engine holds: flags in their 2.3
// places (the data-length indicator of a compressed frame back to the decompressed size in
// front), the bytes the flags put before the data in 2.3 order. A body shorter than those bytes
// stays as it is, as the writer leaves it.
static void To23Layout(Frame* frame) {
    const uint16_t v24 = frame->flags;
    const bool grouped = v24 & kV24Grouping, encrypted = v24 & kV24Encrypted,
               compressed = v24 & kV24Compressed;
    frame->flags = V23FlagsOf(v24);
    const size_t extra = (compressed ? 4 : 0) + encrypted + grouped;
    // Compressed without its size in a data-length indicator: kept as it came.
    if (compressed && !(v24 & kV24DataLength)) return;
    if (extra == 0 || frame->body.size() < extra) return;
    const uint8_t* in = frame->body.data();
    uint8_t group = grouped ? *in++ : 0;
    uint8_t method = encrypted ? *in++ : 0;
    Bytes out;
    if (compressed) {
        uint32_t length = Syncsafe32(in);
        in += 4;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back((uint8_t)(length >> shift));
    }
    if (encrypted) out.push_back(method);
    if (grouped) out.push_back(group);
    const uint8_t* end = frame->body.data() + frame->body.size();
    out.insert(out.end(), in, end);
    frame->body = out;
}

// Parses a tag the engine wrote: ID3 3.0 or 4.0, no flags, seven-bit size, frames of that
// version (a 2.4 tag's in the 2.3 frame layout, To23Layout), zero padding. Returns nullptr when
// it is one, else what is wrong with it.
static const char* ParseWrittenTag(const Bytes& file, std::vector<Frame>* frames, uint32_t* end) {
    if (file.size() < kTagHeaderSize || !StartsWithId3(file)) return "written tag: no ID3 header";
    if ((file[3] != 3 && file[3] != 4) || file[4] != 0 || file[5] != 0)
        return "written tag: not 2.3.0 or 2.4.0 without flags";
    const int major = file[3];
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (file[i] & 0x80) return "written tag: size byte with its top bit set";
        size = size << 7 | file[i];
    }
    if (kTagHeaderSize + size > file.size()) return "written tag: size beyond the file";
    *end = kTagHeaderSize + size;
    frames->clear();
    uint32_t at = kTagHeaderSize;
    while (at + kFrameHeaderSize <= *end) {
        uint32_t id;
        memcpy(&id, &file[at], 4);
        if (id == 0) break;
        if (major == 4 && ((file[at + 4] | file[at + 5] | file[at + 6] | file[at + 7]) & 0x80))
            return "written tag: a 2.4 frame size that is not seven-bit bytes";
        uint32_t bodySize = major == 4 ? Syncsafe32(&file[at + 4]) : BigEndian32(&file[at + 4]);
        if (bodySize == 0) return "written tag: frame of size 0 written";
        if (bodySize > *end - at - kFrameHeaderSize) return "written tag: frame runs past the tag";
        Frame frame;
        frame.identifier = id;
        frame.flags = (uint16_t)(file[at + 8] << 8 | file[at + 9]);
        frame.body.assign(file.begin() + at + kFrameHeaderSize,
                          file.begin() + at + kFrameHeaderSize + bodySize);
        if (major == 4) To23Layout(&frame);
        frames->push_back(frame);
        at += kFrameHeaderSize + bodySize;
    }
    for (; at < *end; ++at) {
        if (file[at] != 0) return "written tag: padding not zero";
    }
    return nullptr;
}

// The frames a write-back must store: those with an identifier and a body, in list order.
static std::vector<Frame> WritableFrames(const AudioFile* audio) {
    std::vector<Frame> out;
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& f = audio->frames[i];
        if (f.identifier == 0 || f.size == 0) continue;
        Frame frame;
        frame.identifier = f.identifier;
        frame.flags = f.flags;
        frame.body.assign(f.data, f.data + f.size);
        out.push_back(frame);
    }
    return out;
}

// 1 when the two lists hold the same frames; flags are compared only when asked, since a
// tag of another version keeps flags whose meaning 2.3 does not share.
static int SameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b, int withFlags) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].identifier != b[i].identifier || a[i].body != b[i].body) return 0;
        if (withFlags && a[i].flags != b[i].flags) return 0;
    }
    return 1;
}

// 1 when every frame of part appears in whole in the same order in all.
static int IsSubsequence(const std::vector<Frame>& part, const std::vector<Frame>& all) {
    size_t j = 0;
    for (size_t i = 0; i < all.size() && j < part.size(); ++i) {
        if (all[i].identifier == part[j].identifier && all[i].body == part[j].body) ++j;
    }
    return j == part.size();
}

// Checks what the reads left in the record: sane list, terminated texts of the right length.
// Highest average a header may give: Layer III frames of the top rate, each with padding.
const uint32_t kHighestAverage = 321000;

// The derived values: from an information header only when its counts fit the file, else
// the first frame's.
static const char* CheckTotals(const AudioFile* audio, size_t inputSize) {
    StreamTotals totals = StreamTotalsOf(audio);
    if (!totals.fromHeader) {
        if (totals.bitRate != audio->mpeg.bitRate || totals.frames != FrameTotal(audio))
            return "totals: without a header not those of the first frame";
        return nullptr;
    }
    if (totals.frames == 0 || totals.frames != audio->infoFrames || totals.milliseconds == 0 ||
        totals.bitRate == 0)
        return "totals: from a header without frames, time or rate";
    if (audio->firstFrameOffset >= inputSize ||
        (uint64_t)audio->infoBytes > inputSize - audio->firstFrameOffset)
        return "totals: from a header whose byte count runs past the file";
    if (totals.bitRate > kHighestAverage) return "totals: an average above any frame's rate";
    return nullptr;
}

// The information header parser over the input as one frame, under the input's first word
// made a header (sync bits forced); it must stay inside the bytes and agree with itself.
static const char* CheckInfoHeader(const uint8_t* data, size_t size) {
    if (size < 4) return nullptr;
    uint32_t word = (uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 |
                    data[3] | 0xFFE00000u;
    MpegInfo info;
    if (DecodeFrameHeader(word, &info) < 0) return nullptr;
    for (size_t length : {size, size / 2}) {
        InfoHeader header;
        memset(&header, 0xAB, sizeof header);
        int got = ParseInfoHeader(data, length, info, &header);
        if (got != header.present) return "ParseInfoHeader: result and present differ";
        if (got && header.frames == 0) return "ParseInfoHeader: a header without frames";
        if (!got && (header.frames || header.bytes || header.hasToc))
            return "ParseInfoHeader: no header but counts left";
    }
    return nullptr;
}

// Picture bytes sniffed: a size only with a known format, never half a size.
static const char* CheckSniff(const uint8_t* data, size_t size) {
    ImageInfo info;
    memset(&info, 0xAB, sizeof info);
    int sized = SniffImage(data, size, &info);
    if (sized && (info.format == kImageUnknown || !info.width || !info.height))
        return "SniffImage: a size without a format or with a zero side";
    if (!sized && (info.width || info.height)) return "SniffImage: no size but a side left";
    if ((info.format == kImageUnknown) != (ImageMime(info.format)[0] == 0))
        return "SniffImage: a format without a MIME type";
    return nullptr;
}

// Every picture frame parsed: the fields in order inside the body, the picture to its end,
// texts as long as they say; the front cover and its summary agree with the list.
static const char* CheckPictures(const AudioFile* audio) {
    char text[kTextCap];
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& f = audio->frames[i];
        if (f.identifier != kFrameAPIC) continue;
        PictureFields p;
        int readable = ParsePictureFrame(f, &p);
        if (readable != (p.fault == kPictureReadable))
            return "ParsePicture: result and fault differ";
        if (p.type > kLastPictureType) return "ParsePicture: a type out of range";
        if (readable) {
            if (p.dataSize == 0 || p.dataStart + p.dataSize != f.size)
                return "ParsePicture: the picture is not the rest of the body";
            if (p.mimeStart + p.mimeLength >= p.descriptionStart ||
                p.descriptionStart + p.descriptionLength >= p.dataStart)
                return "ParsePicture: fields out of order";
            if (const char* fault = CheckSniff(f.data + p.dataStart, p.dataSize)) return fault;
        }
        for (int which = 0; which < 2; ++which) {
            memset(text, 'x', sizeof text);
            int length = which ? PictureDescription(f, p, text, sizeof text)
                               : PictureMime(f, p, text, sizeof text);
            if (length < 0 || (size_t)length >= sizeof text || strlen(text) != (size_t)length)
                return "picture text length does not match its text";
        }
    }
    int cover = FindFrontCover(audio);
    CoverSummary summary = SummariseCover(audio);
    if (cover >= 0 && audio->frames[cover].identifier != kFrameAPIC)
        return "FindFrontCover: a frame that is no picture";
    if (summary.present != (cover >= 0)) return "SummariseCover: disagrees with FindFrontCover";
    if (!summary.readable && (summary.width || summary.format != kImageUnknown))
        return "SummariseCover: a size for a picture that cannot be read";
    size_t pictures = 0;
    for (uint32_t i = 0; i < audio->frameCount; ++i)
        pictures += audio->frames[i].identifier == kFrameAPIC;
    if (ListPictures(audio).size() != pictures) return "ListPictures: not every picture";
    return nullptr;
}

// Sets a front cover on the record: it must be the front cover afterwards, every other frame
// as it was, and setting it again must change nothing.
static const char* SetCoverChecked(AudioFile* audio, const Bytes& cover) {
    std::vector<Frame> before = WritableFrames(audio);
    int changed = 0;
    if (!SetFrontCover(audio, cover.data(), (uint32_t)cover.size(), &changed))
        return "SetFrontCover refused a picture of a known format";
    int index = FindFrontCover(audio);
    PictureFields p;
    if (index < 0 || !ParsePictureFrame(audio->frames[index], &p) || p.type != kPictureFrontCover ||
        p.dataSize != cover.size() ||
        memcmp(audio->frames[index].data + p.dataStart, cover.data(), cover.size()) != 0)
        return "SetFrontCover: the front cover is not the picture set";
    std::vector<Frame> after = WritableFrames(audio);
    size_t kept = 0;
    for (const Frame& frame : before) {
        bool same = false;
        for (const Frame& now : after)
            same = same || (now.identifier == frame.identifier && now.body == frame.body);
        kept += same;
    }
    if (kept + 1 < before.size()) return "SetFrontCover changed another frame";
    if (!SetFrontCover(audio, cover.data(), (uint32_t)cover.size(), &changed) || changed)
        return "SetFrontCover: the same picture again changed the tag";
    return nullptr;
}

// Every frame's value by its kind: texts in UTF-8, a name and a shown text for each, and a
// text value rendered in either version reads back as the same text.
static const char* CheckValues(const AudioFile* audio) {
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& f = audio->frames[i];
        FrameValue value;
        int readable = ParseFrameValue(f, &value);
        if (readable != value.readable) return "ParseFrameValue: result and readable differ";
        std::string shown = FrameValueText(value, f, kFrameNameRussian);
        std::string name = FriendlyFrameName(f.identifier, value.description, kFrameNameEnglish);
        if (!Utf8Valid(shown.data(), shown.size()) || !Utf8Valid(name.data(), name.size()))
            return "frame value: a shown text or name not UTF-8";
        if (!readable) continue;
        const bool texts = value.kind == kValueText || value.kind == kValueUserText ||
                           value.kind == kValueComment;
        for (int major : {3, 4}) {
            std::string body;
            if (!RenderFrameValue(value, major, &body)) return "RenderFrameValue: a value refused";
            Id3v2Frame back = {f.identifier, (uint32_t)body.size(), 0, (uint8_t*)body.data()};
            FrameValue again;
            if (!ParseFrameValue(back, &again))
                return "RenderFrameValue: a body that cannot be read";
            if (texts && (again.text != value.text || again.description != value.description))
                return "RenderFrameValue: texts did not read back";
            if (value.kind == kValueRating && again.rating != value.rating)
                return "RenderFrameValue: a rating did not read back";
        }
    }
    return nullptr;
}

static const char* CheckRead(AudioFile* audio, size_t inputSize) {
    if (audio->frameCount > audio->frameCapacity) return "read: frameCount above frameCapacity";
    uint64_t bodies = 0;
    char text[kTextCap];
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& f = audio->frames[i];
        if (f.size && !f.data) return "read: frame with a size and no body";
        bodies += f.size;
        memset(text, 'x', sizeof text);
        int length = FrameText(audio, (int)i, text, sizeof text);
        if (length < 0 || (size_t)length >= sizeof text || strlen(text) != (size_t)length)
            return "read: FrameText length does not match its text";
        if (!Utf8Valid(text, (size_t)length)) return "read: FrameText not UTF-8";
    }
    // Bodies come from the file: de-unsynchronising only shrinks them, and the texts of a 2.4
    // tag that go from UTF-8 into UTF-16 take at most four bytes for each byte they had (an
    // empty value gains a byte-order mark and a two-byte terminator).
    if (bodies > 4 * (uint64_t)inputSize) return "read: frame bodies larger than the file";
    for (uint32_t id : kKnownFrames) {
        memset(text, 'x', sizeof text);
        int length = FindFrameText(audio, id, text, sizeof text);
        if (length >= 0 && strlen(text) != (size_t)length)
            return "read: FindFrameText length does not match its text";
        if (length >= 0 && id == FrameId("TCON")) {
            int genre = GenreOfNumberedText(text);
            if (genre != kGenreNone && (genre < 0 || genre >= kGenreCount))
                return "read: numbered genre out of range";
        }
    }
    static const Id3v1Field kFields[] = {kFieldTitle, kFieldArtist, kFieldAlbum, kFieldYear,
                                         kFieldComment};
    for (Id3v1Field field : kFields) {
        memset(text, 'x', sizeof text);
        int length = Id3v1Text(audio, field, text, sizeof text);
        // Each byte of the code page is a character of at most three bytes of UTF-8.
        if (length < 0 || length > kUtf8PerAnsiByte * Id3v1FieldWidth(field) ||
            strlen(text) != (size_t)length)
            return "read: Id3v1Text longer than its field or not terminated";
        if (!Utf8Valid(text, (size_t)length)) return "read: Id3v1Text not UTF-8";
    }
    if (const char* fault = CheckValues(audio)) return fault;
    int track = Id3v1Track(audio);
    if (track < -1 || track > 255) return "read: Id3v1Track out of range";
    (void)GenreName(audio->id3v1[kV1Genre]);
    (void)PlayingSeconds(audio);
    if (const char* fault = CheckPictures(audio)) return fault;
    return CheckTotals(audio, inputSize);
}

// WriteId3v2 on the open record, checked against the file before and after.
// *written (if given) tells whether the write happened.
static const char* WriteTagChecked(AudioFile* audio, const char* path, int* written = nullptr) {
    Bytes before = ReadWhole(path);
    int sourceVersion = StartsWithId3(before) && before.size() > 3 ? before[3] : 3;
    std::vector<Frame> expected = WritableFrames(audio);
    int done = WriteId3v2(audio);
    if (written) *written = done;
    Bytes after = ReadWhole(path);
    if (!done) return after == before ? nullptr : "WriteId3v2 returned 0 and changed the file";

    std::vector<Frame> stored;
    uint32_t tagEnd = 0;
    if (const char* fault = ParseWrittenTag(after, &stored, &tagEnd)) return fault;
    // A 2.4 tag has places only for the flags both versions share; the others go.
    if (after[3] == 4)
        for (Frame& frame : expected) frame.flags = V23FlagsOf(V24FlagsOf(frame.flags));
    if (sourceVersion == 3 || sourceVersion == 4) {
        if (!SameFrames(stored, expected, sourceVersion == 3))
            return "WriteId3v2 did not store the frames it held";
    } else if (!IsSubsequence(stored, expected)) {
        return "WriteId3v2 stored a frame it did not hold";
    }
    // Behind the new tag comes a tail of the old file: everything behind the declared tag,
    // and more when bytes inside the declared size were not the tag.
    Bytes newAudio(after.begin() + tagEnd, after.end());
    if (!IsTailOf(newAudio, before)) return "WriteId3v2 changed the audio behind the tag";
    uint32_t audioStart;
    if (AudioStart(before, &audioStart) && newAudio.size() < before.size() - audioStart)
        return "WriteId3v2 dropped audio behind the tag";
    return nullptr;
}

// WriteId3v1 on the open record: the block lands at the end, nothing before it changes.
static const char* WriteBlockChecked(AudioFile* audio, const char* path) {
    Bytes before = ReadWhole(path);
    int written = WriteId3v1(audio);
    Bytes after = ReadWhole(path);
    if (!written) return after == before ? nullptr : "WriteId3v1 returned 0 and changed the file";
    int hadBlock = before.size() >= (size_t)kId3v1Size &&
                   memcmp(&before[before.size() - kId3v1Size], "TAG", 3) == 0;
    size_t keep = hadBlock ? before.size() - kId3v1Size : before.size();
    if (after.size() != keep + kId3v1Size) return "WriteId3v1: wrong file size";
    if (memcmp(after.data(), before.data(), keep) != 0)
        return "WriteId3v1 changed bytes before the block";
    if (memcmp(&after[keep], "TAG", 3) != 0 ||
        memcmp(&after[keep + 3], audio->id3v1 + 3, kId3v1Size - 3))
        return "WriteId3v1 did not store the block it held";
    if (audio->fileSize != after.size()) return "WriteId3v1 left fileSize stale";
    return nullptr;
}

// RemoveId3v2 on the open record: exactly the tag goes.
static const char* RemoveTagChecked(AudioFile* audio, const char* path) {
    Bytes before = ReadWhole(path);
    int removed = RemoveId3v2(audio);
    Bytes after = ReadWhole(path);
    if (!removed) return after == before ? nullptr : "RemoveId3v2 returned 0 and changed the file";
    if (!IsTailOf(after, before)) return "RemoveId3v2 changed the bytes it kept";
    uint32_t audioStart;
    if (AudioStart(before, &audioStart) && after.size() < before.size() - audioStart)
        return "RemoveId3v2 cut into the audio";
    return nullptr;
}

// RemoveId3v1 on the open record: exactly the block goes, or nothing when there is none.
static const char* RemoveBlockChecked(AudioFile* audio, const char* path) {
    Bytes before = ReadWhole(path);
    int removed = RemoveId3v1(audio);
    Bytes after = ReadWhole(path);
    if (!removed) return after == before ? nullptr : "RemoveId3v1 returned 0 and changed the file";
    int hadBlock = before.size() >= (size_t)kId3v1Size &&
                   memcmp(&before[before.size() - kId3v1Size], "TAG", 3) == 0;
    Bytes expected = hadBlock ? Bytes(before.begin(), before.end() - kId3v1Size) : before;
    return after == expected ? nullptr : "RemoveId3v1 cut the wrong bytes";
}

// Opens path for writing and reads everything, as an editing page does.
static const char* OpenAndRead(AudioFile* audio, const char* path, size_t size) {
    Reset(audio);
    if (!Open(audio, path, 1)) return "Open failed on a writable file";
    ReadId3v1(audio);
    ReadId3v2(audio);
    ScanFrames(audio, 1, 256);
    return CheckRead(audio, size);
}

// ---- the text conversions -------------------------------------------------------------------

// How much of an input the text checks take: the conversions are linear, the matcher is not.
const size_t kTextInputLimit = 2048;
// Code pages checked: Western, Cyrillic and a double-byte one.
const unsigned kCodePages[] = {1252, 1251, 932};

static bool PairedSurrogates(const std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] < 0xD800 || units[i] > 0xDFFF) continue;
        if (units[i] > 0xDBFF || i + 1 == units.size() || units[i + 1] < 0xDC00 ||
            units[i + 1] > 0xDFFF)
            return false;
        ++i;
    }
    return true;
}

// 1 when at is where a character starts (or the end), stepping as the converter does.
static bool AtBoundary(const char* text, size_t length, size_t at) {
    size_t i = 0;
    while (i < at) i = Utf8Next(text, length, i);
    return i == at;
}

struct MatchCheck {
    const char* stem;
    size_t length;
    const char* fault;
};

// Every value the matcher delivers lies in the stem and starts and ends between characters.
static void CheckValue(void* context, char, const char* value, size_t length) {
    MatchCheck* check = (MatchCheck*)context;
    if (value < check->stem || value + length > check->stem + check->length) {
        check->fault = "text: a matched value outside the name";
        return;
    }
    size_t start = (size_t)(value - check->stem);
    if (!AtBoundary(check->stem, check->length, start) ||
        !AtBoundary(check->stem, check->length, start + length))
        check->fault = "text: a matched value cut inside a character";
}

static const char* CheckCodePages(const std::string& utf8, const std::string& raw) {
    for (unsigned codePage : kCodePages) {
        int lossless = 0;
        std::string ansi = Utf8ToAnsi(codePage, utf8.data(), utf8.size(), &lossless);
        std::string back = AnsiToUtf8(codePage, ansi.data(), ansi.size());
        if (!Utf8Valid(back.data(), back.size())) return "text: code page gave malformed UTF-8";
        if (lossless && back != utf8) return "text: a lossless code-page text did not come back";
        std::string fromRaw = AnsiToUtf8(codePage, raw.data(), raw.size());
        if (!Utf8Valid(fromRaw.data(), fromRaw.size()))
            return "text: ANSI bytes gave malformed UTF-8";
        for (size_t limit : {ansi.size() / 2, ansi.size() / 3 + 1, (size_t)30}) {
            size_t fit = AnsiFit(codePage, ansi.data(), ansi.size(), limit);
            if (fit > limit || fit > ansi.size()) return "text: AnsiFit beyond its limit";
            size_t at = 0;  // the fit is a character boundary reached from the start
            while (at < fit) at += IsAnsiLeadByte(codePage, (unsigned char)ansi[at]) ? 2 : 1;
            if (at != fit && fit < ansi.size()) return "text: AnsiFit inside a character";
        }
    }
    return nullptr;
}

// The input as UTF-8 text, as UTF-16 units and as ANSI bytes: both ways back, the fits, the
// code pages, the case fold, the mask matcher and the name rules.
static const char* CheckTexts(const uint8_t* data, size_t size) {
    if (size > kTextInputLimit) size = kTextInputLimit;
    const std::string raw((const char*)data, size);
    const char* text = raw.data();
    std::u16string wide = Utf8ToUtf16(text, size);
    std::string utf8 = Utf16ToUtf8(wide.data(), wide.size());
    if (!Utf8Valid(utf8.data(), utf8.size())) return "text: UTF-16 to UTF-8 gave malformed UTF-8";
    if (Utf8Valid(text, size) && utf8 != raw) return "text: well-formed UTF-8 did not come back";
    if (Utf8ToUtf16(utf8.data(), utf8.size()) != wide) return "text: UTF-16 did not come back";
    std::string terminated = raw.c_str();  // up to the first NUL
    if (Utf16Length(terminated.c_str()) != Utf8ToUtf16(terminated.c_str()).size())
        return "text: Utf16Length differs from the conversion";

    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back((char16_t)(data[i] | data[i + 1] << 8));
    std::string fromUnits = Utf16ToUtf8(units.data(), units.size());
    if (!Utf8Valid(fromUnits.data(), fromUnits.size())) return "text: UTF-16 gave malformed UTF-8";
    std::u16string unitsBack = Utf8ToUtf16(fromUnits.data(), fromUnits.size());
    if (unitsBack.size() != units.size()) return "text: UTF-16 changed length on the way back";
    if (PairedSurrogates(units) && unitsBack != units) return "text: UTF-16 did not come back";

    for (size_t limit : {size / 2, size / 3 + 1, size}) {
        size_t fit = Utf8Fit(text, size, limit);
        if (fit > limit) return "text: Utf8Fit beyond its limit";
        if (!AtBoundary(text, size, fit)) return "text: Utf8Fit ends inside a character";
        if (fit + 3 < limit && limit <= size) return "text: Utf8Fit cut more than a character";
        if (Utf8Valid(text, size) && !Utf8Valid(text, fit)) return "text: Utf8Fit cut a character";
    }
    if (const char* fault = CheckCodePages(utf8, raw)) return fault;

    if (!FoldedEqualsNoCase(text, size, text, size)) return "text: a text differs from itself";
    // A mask and a name: the text up to its first NUL and what follows it.
    size_t split = terminated.size() < size ? terminated.size() + 1 : size;
    std::string stem = std::string(text + split, size - split).c_str();
    MatchCheck check = {stem.c_str(), stem.size(), nullptr};
    MatchMask(terminated.c_str(), stem.c_str(), FoldedEqualsNoCase, CheckValue, &check);
    if (check.fault) return check.fault;
    NameRefusal refusal = FileNameRefusal(terminated.c_str());
    if (refusal == kNameAccepted &&
        (terminated.empty() || strpbrk(terminated.c_str(), "<>:\"|?*/\\")))
        return "text: a name with a reserved character accepted";

    // The ID3v1 block takes any text in the code page's form, cut between characters.
    AudioFile audio;
    Reset(&audio);
    char shown[kTextCap];
    for (unsigned codePage : kCodePages) {
        SetTagCodePage(codePage);
        SetId3v1Text(&audio, kFieldTitle, terminated.c_str());
        int length = Id3v1Text(&audio, kFieldTitle, shown, sizeof shown);
        SetTagCodePage(kSystemCodePage);
        if (!Utf8Valid(shown, (size_t)length)) return "text: an ID3v1 field not UTF-8";
        if (audio.id3v1[kV1Artist] != 0) return "text: an ID3v1 field ran into the next";
    }
    return nullptr;
}

// Runs the whole pass over one input; nullptr when every check held, else the broken one.
static const char* RunOnce(const uint8_t* data, size_t size) {
    if (const char* fault = CheckTexts(data, size)) return fault;
    const char* path = ScratchPath();
    if (!WriteWhole(path, data, size)) return "could not write the scratch file";
    if (const char* fault = CheckInfoHeader(data, size)) return fault;
    if (const char* fault = CheckSniff(data, size)) return fault;

    // The folder scan: read-only, every miss limit, then closed with the data kept.
    AudioFile audio;
    Reset(&audio);
    if (!Open(&audio, path, 0)) return "Open failed on a readable file";
    ReadId3v1(&audio);
    ReadId3v2(&audio);
    for (int limit : kMissLimits) {
        int found = ScanFrames(&audio, 1, limit);
        if (found < 0 || found > 1) return "ScanFrames found more than it was asked for";
        if (found == 0 && audio.mpeg.frameLength != 0)
            return "ScanFrames found nothing but kept a header";
        if (found == 0 && (audio.infoFrames || audio.infoBytes || audio.firstFrameOffset))
            return "ScanFrames found nothing but kept a stream's counts";
    }
    if (ScanFrames(&audio, 4, 256) > 4) return "ScanFrames found more than it was asked for";
    const char* fault = CheckRead(&audio, size);
    Close(&audio);
    Release(&audio);
    if (fault) return fault;

    // Write back exactly what was read.
    if ((fault = OpenAndRead(&audio, path, size))) return Release(&audio), fault;
    int written = 0;
    if (!(fault = WriteTagChecked(&audio, path, &written))) fault = WriteBlockChecked(&audio, path);
    Release(&audio);
    if (fault) return fault;

    // The written tag reads back as the list that was written.
    Bytes file = ReadWhole(path);
    std::vector<Frame> stored;
    uint32_t tagEnd;
    if (written && !ParseWrittenTag(file, &stored, &tagEnd)) {
        if ((fault = OpenAndRead(&audio, path, file.size()))) return Release(&audio), fault;
        int same = SameFrames(WritableFrames(&audio), stored, 1);
        Release(&audio);
        if (!same) return "a written tag does not read back as written";
    }

    // A title and a front cover that make the tag grow (and the ID3v1 block after it, as the
    // pages do). The cover is the input itself when it is a picture, else a PNG head over it.
    if ((fault = OpenAndRead(&audio, path, file.size()))) return Release(&audio), fault;
    std::string title(300, 'T');
    int index = FindFrame(&audio, FrameId("TIT2"), 1);
    if (index >= 0) SetTextFrame(&audio, index, FrameId("TIT2"), title.c_str());
    SetId3v1Text(&audio, kFieldTitle, title.c_str());
    ImageInfo sniffed;
    SniffImage(data, size, &sniffed);
    static const uint8_t kPngHead[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes cover(kPngHead, kPngHead + sizeof kPngHead);
    if (sniffed.format != kImageUnknown) cover.clear();
    cover.insert(cover.end(), data, data + std::min(size, (size_t)4096));
    if ((fault = SetCoverChecked(&audio, cover))) return Release(&audio), fault;
    if (!(fault = WriteTagChecked(&audio, path, &written))) fault = WriteBlockChecked(&audio, path);
    Release(&audio);
    if (fault) return fault;
    if (written) {
        file = ReadWhole(path);
        if ((fault = OpenAndRead(&audio, path, file.size()))) return Release(&audio), fault;
        int cover2 = FindFrontCover(&audio);
        PictureFields p;
        bool same =
            cover2 >= 0 && ParsePictureFrame(audio.frames[cover2], &p) &&
            p.dataSize == cover.size() &&
            memcmp(audio.frames[cover2].data + p.dataStart, cover.data(), cover.size()) == 0;
        // Every picture goes, and only the pictures.
        uint32_t others = 0;
        for (uint32_t i = 0; i < audio.frameCount; ++i)
            others += audio.frames[i].identifier != kFrameAPIC;
        RemoveAllPictures(&audio);
        bool onlyPictures = audio.frameCount == others && FindFrontCover(&audio) < 0;
        Release(&audio);
        if (!same) return "a written front cover does not read back as written";
        if (!onlyPictures) return "RemoveAllPictures left a picture or took another frame";
    }

    // The tag moved to the other version and written: a tag of that version, read back whole.
    file = ReadWhole(path);
    if ((fault = OpenAndRead(&audio, path, file.size()))) return Release(&audio), fault;
    const int target = TagMajorOf(&audio) == 4 ? 3 : 4;
    if (ConvertId3v2(&audio, target) != 1) fault = "ConvertId3v2 failed with memory to spare";
    if (!fault) fault = CheckRead(&audio, 4 * file.size() + 64);
    if (!fault) fault = WriteTagChecked(&audio, path, &written);
    Release(&audio);
    if (fault) return fault;
    file = ReadWhole(path);
    if (written && (file.size() < 4 || file[3] != target))
        return "a converted tag was not written in its new version";

    // Both removals, on a fresh record since RemoveId3v2 trusts fileSize.
    file = ReadWhole(path);
    if ((fault = OpenAndRead(&audio, path, file.size()))) return Release(&audio), fault;
    if (!(fault = RemoveTagChecked(&audio, path))) fault = RemoveBlockChecked(&audio, path);
    Release(&audio);
    return fault;
}

}  // namespace fuzz_tags

// Entry shared by the fuzz target and the replay test: nullptr, or the check that failed.
static const char* FuzzTagsOnce(const uint8_t* data, size_t size) {
    return fuzz_tags::RunOnce(data, size);
}
