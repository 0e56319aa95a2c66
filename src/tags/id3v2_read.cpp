// Reading the ID3v2 tag into the frame list; the list operations; frame text.
//
// Versions:
// - 2.3 (and any major version other than 2 and 4): exactly the 2.3 layout the program has always
// read.
// - 2.4: frame sizes syncsafe, the extended header skipped by its own size; each frame is
//   turned into its 2.3 form (body de-unsynchronised, data-length indicator dropped or, for
//   a compressed frame, moved to where 2.3 keeps it, flags moved to their 2.3 bits), so
//   that a write-back as 2.3 is a correct 2.3 tag.
// - 2.2: 3-character identifiers and 6-byte frame headers; frames are renamed to their 2.3
//   identifiers (PIC becomes APIC with a MIME type); frames with no 2.3 equivalent (CRM,
//   LNK, unknown identifiers) are not taken into the list, so a write-back drops them.
// - The unsynchronisation flag: 2.2 and 2.3 tags are de-unsynchronised as a whole before
//   parsing; 2.4 frames one by one.
// The tag is read in one go after its header, never more than the file holds.
#include <cstring>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"

namespace {

const uint32_t kDefaultTagSize = 1158;
const uint32_t kFirstRead = 4096;  // header and, for most files, the whole tag
const uint32_t kTagIdentifier = (uint32_t)'I' | (uint32_t)'D' << 8 | (uint32_t)'3' << 16;

void SetNoTagDefaults(AudioFile* audio) {
    memset(&audio->id3v2, 0, sizeof audio->id3v2);
    audio->id3v2.identifier = kTagIdentifier;
    audio->id3v2.version[0] = 3;
    audio->id3v2.version[1] = 0;
    audio->id3v2.tagSize = kDefaultTagSize;
}

// Removes the zero byte after every 0xFF; returns the new length.
uint32_t Deunsynchronise(uint8_t* bytes, uint32_t length) {
    uint32_t out = 0;
    for (uint32_t in = 0; in < length; ++in) {
        bytes[out++] = bytes[in];
        if (bytes[in] == 0xFF && in + 1 < length && bytes[in + 1] == 0x00) ++in;
    }
    return out;
}

// Appends a frame holding a copy of body; 0 when memory ran out.
int PushFrame(AudioFile* audio, uint32_t identifier, uint16_t flags, const uint8_t* body,
              uint32_t size) {
    uint8_t* data = nullptr;
    if (size > 0) {
        data = (uint8_t*)TagAlloc(size);
        if (!data) return 0;
        memcpy(data, body, size);
    }
    int index = AddFrame(audio);
    if (index < 0) {
        TagFree(data);
        return 0;
    }
    Id3v2Frame* frame = &audio->frames[index];
    frame->identifier = identifier;
    frame->size = size;
    frame->flags = flags;
    frame->data = data;
    return 1;
}

uint32_t IdOf(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool IdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ---- ID3v2.3 ---------------------------------------------------------------------------

void ParseV23(AudioFile* audio, const uint8_t* tag, uint32_t bound) {
    Id3v2Header* h = &audio->id3v2;
    uint32_t counter = 0;
    if (h->flags & kId3FlagExtended) {
        uint8_t ext[14] = {0};  // bytes the tag lacks read as zero
        memcpy(ext, tag, bound < 14 ? bound : 14);
        h->extendedSize = Be32(ext);
        h->extendedFlags = Be16(ext + 4);
        h->paddingSize = Be32(ext + 6);
        counter = 10;
        if (h->extendedFlags & 0x8000) {
            h->crc = Be32(ext + 10);
            counter = 14;
        }
    }
    while (counter < bound) {
        // A header or body that does not fit in what was read ends the parse, as a frame
        // that runs past the tag's end does.
        if (bound - counter < 10) break;
        const uint8_t* p = tag + counter;
        uint32_t identifier = IdOf(p);
        if (identifier == 0) break;  // padding
        uint32_t size = Be32(p + 4);
        if (size > bound - counter - 10) break;
        if (!PushFrame(audio, identifier, Be16(p + 8), p + 10, size)) break;
        counter += 10 + size;
    }
}

// ---- ID3v2.4 ----------------------------------------------------------------------------

// 2.4 frame flags and their 2.3 places.
const uint16_t kV24TagAlter = 0x4000, kV24FileAlter = 0x2000, kV24ReadOnly = 0x1000;
const uint16_t kV24Grouping = 0x0040, kV24Compressed = 0x0008, kV24Encrypted = 0x0004;
const uint16_t kV24Unsync = 0x0002, kV24DataLength = 0x0001;
const uint16_t kV23TagAlter = 0x8000, kV23FileAlter = 0x4000, kV23ReadOnly = 0x2000;
const uint16_t kV23Compressed = 0x0080, kV23Encrypted = 0x0040, kV23Grouping = 0x0020;

// Turns one 2.4 frame into its 2.3 form and appends it; 0 when memory ran out.
int PushV24Frame(AudioFile* audio, uint32_t identifier, uint16_t flags, const uint8_t* body,
                 uint32_t size, int tagUnsync) {
    uint8_t* work = nullptr;
    if (size > 0) {
        work = (uint8_t*)TagAlloc(size);
        if (!work) return 0;
        memcpy(work, body, size);
    }
    if ((flags & kV24Unsync) || tagUnsync) size = Deunsynchronise(work, size);

    // 2.4 puts the extra bytes as group, method, data length; 2.3 as decompressed size
    // (compressed frames only), method, group.
    uint32_t at = 0;
    uint8_t group = 0, method = 0;
    uint32_t dataLength = 0;
    bool ok = true;
    if (flags & kV24Grouping) {
        if (at + 1 <= size) group = work[at++];
        else ok = false;
    }
    if (flags & kV24Encrypted) {
        if (at + 1 <= size) method = work[at++];
        else ok = false;
    }
    if (flags & kV24DataLength) {
        if (at + 4 <= size) {
            dataLength = Syncsafe32(work + at);
            at += 4;
        } else ok = false;
    }
    if ((flags & kV24Compressed) && !(flags & kV24DataLength)) ok = false;
    if (!ok) {
        // Cannot be expressed in 2.3: kept as it came (flags translated as far as they go).
        at = 0;
        flags &= (uint16_t) ~(kV24Unsync | kV24DataLength);
    }
    uint16_t v23 = 0;
    if (flags & kV24TagAlter) v23 |= kV23TagAlter;
    if (flags & kV24FileAlter) v23 |= kV23FileAlter;
    if (flags & kV24ReadOnly) v23 |= kV23ReadOnly;
    uint32_t extra = 0;
    if (ok && (flags & kV24Compressed)) {
        v23 |= kV23Compressed;
        extra += 4;
    }
    if (ok && (flags & kV24Encrypted)) {
        v23 |= kV23Encrypted;
        extra += 1;
    }
    if (ok && (flags & kV24Grouping)) {
        v23 |= kV23Grouping;
        extra += 1;
    }
    if (!ok) {
        if (flags & kV24Compressed) v23 |= kV23Compressed;
        if (flags & kV24Encrypted) v23 |= kV23Encrypted;
        if (flags & kV24Grouping) v23 |= kV23Grouping;
    }
    uint32_t rest = size - at;
    uint32_t outSize = extra + rest;
    uint8_t* out = nullptr;
    if (outSize > 0) {
        out = (uint8_t*)TagAlloc(outSize);
        if (!out) {
            TagFree(work);
            return 0;
        }
        uint32_t o = 0;
        if (ok && (flags & kV24Compressed)) {
            PutBe32(out, dataLength);
            o += 4;
        }
        if (ok && (flags & kV24Encrypted)) out[o++] = method;
        if (ok && (flags & kV24Grouping)) out[o++] = group;
        if (rest) memcpy(out + o, work + at, rest);
    }
    TagFree(work);
    int index = AddFrame(audio);
    if (index < 0) {
        TagFree(out);
        return 0;
    }
    Id3v2Frame* frame = &audio->frames[index];
    frame->identifier = identifier;
    frame->size = outSize;
    frame->flags = v23;
    frame->data = out;
    return 1;
}

void ParseV24(AudioFile* audio, const uint8_t* tag, uint32_t bound) {
    Id3v2Header* h = &audio->id3v2;
    uint32_t counter = 0;
    if (h->flags & kId3FlagExtended) {
        // Some taggers set the flag and write no extended header: a frame follows at once.
        bool frameFollows =
            bound >= 4 && IdChar(tag[0]) && IdChar(tag[1]) && IdChar(tag[2]) && IdChar(tag[3]);
        if (!frameFollows) {
            if (bound < 6) return;
            uint32_t size = Syncsafe32(tag);  // 2.4 counts the size field itself
            if (size < 6 || size > bound) return;
            h->extendedSize = size;
            h->extendedFlags = tag[5];
            counter = size;
        }
    }
    const int tagUnsync = (h->flags & kId3FlagUnsync) != 0;
    while (counter < bound) {
        if (bound - counter < 10) break;
        const uint8_t* p = tag + counter;
        uint32_t identifier = IdOf(p);
        if (identifier == 0) break;
        uint32_t size = Syncsafe32(p + 4);
        if (size > bound - counter - 10) break;
        if (!PushV24Frame(audio, identifier, Be16(p + 8), p + 10, size, tagUnsync)) break;
        counter += 10 + size;
    }
}

// ---- ID3v2.2 ----------------------------------------------------------------------------

struct V22Name {
    char v22[4];
    char v23[5];
};

// The twelve known frames first, then every 2.2 frame whose 2.3 body has the same layout
// (and iTunes' unofficial sort and compilation frames). PIC is converted separately.
const V22Name kV22Names[] = {
    {"TRK", "TRCK"}, {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"}, {"TYE", "TYER"},
    {"TCO", "TCON"}, {"COM", "COMM"}, {"TCM", "TCOM"}, {"TOA", "TOPE"}, {"TCR", "TCOP"},
    {"WXX", "WXXX"}, {"TEN", "TENC"}, {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"CRA", "AENC"},
    {"ETC", "ETCO"}, {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"},
    {"MLL", "MLLT"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TBP", "TBPM"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
    {"TRD", "TRDA"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT3", "TIT3"},
    {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSA", "TSOA"}, {"TSP", "TSOP"}, {"TS2", "TSO2"},
    {"TSC", "TSOC"},
};

const char* V23NameOf(const uint8_t* v22) {
    for (const V22Name& n : kV22Names)
        if (memcmp(n.v22, v22, 3) == 0) return n.v23;
    return nullptr;
}

// PIC (encoding, 3-letter image format, type, description, data) to APIC (encoding,
// MIME type and zero, type, description, data).
int PushPicture(AudioFile* audio, const uint8_t* body, uint32_t size) {
    if (size < 4) return PushFrame(audio, FrameId("APIC"), 0, body, size);
    char mime[16] = "image/";
    char format[4] = {(char)body[1], (char)body[2], (char)body[3], 0};
    if (memcmp(format, "JPG", 3) == 0) {
        strcat(mime, "jpeg");
    } else if (memcmp(format, "-->", 3) == 0) {
        strcpy(mime, "-->");  // a link instead of a picture, as 2.3 writes it too
    } else {
        size_t n = strlen(mime);
        for (int i = 0; i < 3 && format[i]; ++i)
            mime[n++] = (char)(format[i] >= 'A' && format[i] <= 'Z' ? format[i] + 32 : format[i]);
        mime[n] = 0;
    }
    uint32_t mimeLength = (uint32_t)strlen(mime) + 1;
    uint32_t outSize = size - 3 + mimeLength;
    uint8_t* out = (uint8_t*)TagAlloc(outSize);
    if (!out) return 0;
    out[0] = body[0];
    memcpy(out + 1, mime, mimeLength);
    memcpy(out + 1 + mimeLength, body + 4, size - 4);
    int index = AddFrame(audio);
    if (index < 0) {
        TagFree(out);
        return 0;
    }
    Id3v2Frame* frame = &audio->frames[index];
    frame->identifier = FrameId("APIC");
    frame->size = outSize;
    frame->data = out;
    return 1;
}

void ParseV22(AudioFile* audio, const uint8_t* tag, uint32_t bound) {
    // Flag 0x40 means a compressed tag in 2.2, with no method defined: nothing readable.
    if (audio->id3v2.flags & kId3FlagExtended) return;
    uint32_t counter = 0;
    while (counter < bound) {
        if (bound - counter < 6) break;
        const uint8_t* p = tag + counter;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) break;  // padding
        uint32_t size = Be24(p + 3);
        if (size > bound - counter - 6) break;
        const uint8_t* body = p + 6;
        if (memcmp(p, "PIC", 3) == 0) {
            if (!PushPicture(audio, body, size)) break;
        } else if (const char* name = V23NameOf(p)) {
            if (!PushFrame(audio, IdOf((const uint8_t*)name), 0, body, size)) break;
        }
        counter += 6 + size;
    }
}

}  // namespace

// ---- the frame list interface-------------------------------------------------------------

int ReadId3v2(AudioFile* audio) {
    if (!audio) return 0;
    FreeFrames(audio);
    SetNoTagDefaults(audio);
    if (!audio->handle) return 0;

    uint8_t first[kFirstRead];
    uint32_t got = 0;
    uint32_t want = audio->fileSize < kFirstRead ? audio->fileSize : kFirstRead;
    if (want < kId3HeaderSize) want = kId3HeaderSize;
    if (!ReadAt(audio->handle, 0, first, want, &got)) return 0;
    TagHead head;
    DecodeTagHead(first, got, &head);
    if (!head.present) return 0;  // no tag, or a header cut short: the no-tag defaults

    Id3v2Header* h = &audio->id3v2;
    memset(h, 0, sizeof *h);
    h->identifier = kTagIdentifier;
    h->version[0] = head.major;
    h->version[1] = head.revision;
    h->flags = head.flags;
    h->tagSize = head.size;

    // The tag's bytes after the header, as many as the file holds (never more, whatever the
    // size field claims): what was read already plus, for a large tag, one more read.
    uint32_t available = got - kId3HeaderSize;
    uint64_t inFile = audio->fileSize > kId3HeaderSize ? audio->fileSize - kId3HeaderSize : 0;
    if (inFile < available) inFile = available;
    uint32_t length = (uint32_t)(head.size < inFile ? head.size : inFile);
    if (length == 0) return 1;
    uint8_t* tag = (uint8_t*)TagAlloc(length);
    if (!tag) return 1;
    uint32_t have = length < available ? length : available;
    memcpy(tag, first + kId3HeaderSize, have);
    if (have < length) {
        uint32_t more = 0;
        if (FileRead(audio->handle, tag + have, length - have, &more)) have += more;
    }

    if (head.major == 4) {
        ParseV24(audio, tag, have);
    } else {
        if (h->flags & kId3FlagUnsync) have = Deunsynchronise(tag, have);
        if (head.major == 2) ParseV22(audio, tag, have);
        else ParseV23(audio, tag, have);
    }
    TagFree(tag);
    return 1;
}

int AddFrame(AudioFile* audio) {
    if (!audio) return -1;
    if (audio->frameCount == audio->frameCapacity) {
        uint32_t capacity = audio->frameCapacity ? audio->frameCapacity * 2 : 16;
        if (capacity > 0x7FFFFFFFu / sizeof(Id3v2Frame)) return -1;
        void* grown = TagRealloc(audio->frames, audio->frameCapacity * sizeof(Id3v2Frame),
                                 capacity * sizeof(Id3v2Frame));
        if (!grown) return -1;
        audio->frames = (Id3v2Frame*)grown;
        audio->frameCapacity = capacity;
    }
    Id3v2Frame* frame = &audio->frames[audio->frameCount];
    memset(frame, 0, sizeof *frame);
    return (int)audio->frameCount++;
}

int DeleteFrame(AudioFile* audio, int index) {
    if (!audio) return -1;
    if (index == -1) index = (int)audio->frameCount - 1;
    if (index < 0 || (uint32_t)index >= audio->frameCount) return -1;
    TagFree(audio->frames[index].data);
    memmove(&audio->frames[index], &audio->frames[index + 1],
            (audio->frameCount - (uint32_t)index - 1) * sizeof(Id3v2Frame));
    --audio->frameCount;
    return index;
}

int FindFrame(AudioFile* audio, uint32_t identifier, int create) {
    if (!audio) return -1;
    for (uint32_t i = 0; i < audio->frameCount; ++i)
        if (audio->frames[i].identifier == identifier) return (int)i;
    if (!create) return -1;

    static const uint8_t kComment[] = {0x00, 0x00, 0x4D, 0x41, 0x00};
    static const uint8_t kUrl[] = {0x00, 0x00};
    static const uint8_t kText[] = {0x00};
    static const uint32_t kTextIds[] = {
        FrameId("TPE1"), FrameId("TIT2"), FrameId("TALB"), FrameId("TRCK"), FrameId("TCON"),
        FrameId("TENC"), FrameId("TOPE"), FrameId("TCOM"), FrameId("TCOP"), FrameId("TYER")};
    const uint8_t* body = nullptr;
    uint32_t size = 0;
    if (identifier == FrameId("COMM")) {
        body = kComment;
        size = sizeof kComment;
    } else if (identifier == FrameId("WXXX")) {
        body = kUrl;
        size = sizeof kUrl;
    } else {
        for (uint32_t id : kTextIds)
            if (id == identifier) {
                body = kText;
                size = sizeof kText;
            }
    }
    if (!PushFrame(audio, identifier, 0, body, size)) return -1;
    return (int)audio->frameCount - 1;
}

int FrameText(const AudioFile* audio, int index, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    out[0] = 0;
    if (!audio || index < 0 || (uint32_t)index >= audio->frameCount) return 0;
    const Id3v2Frame* frame = &audio->frames[index];
    uint32_t offset = frame->identifier == FrameId("COMM")   ? 5
                      : frame->identifier == FrameId("WXXX") ? 2
                                                             : 1;
    if (!frame->data || frame->size <= offset) return 0;
    const uint8_t* text = frame->data + offset;
    size_t n = 0, room = frame->size - offset;
    while (n < room && text[n] != 0) ++n;
    if (n > cap - 1) n = cap - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return (int)n;
}

int FindFrameText(const AudioFile* audio, uint32_t identifier, char* out, size_t cap) {
    if (out && cap) out[0] = 0;
    int index = FindFrame(const_cast<AudioFile*>(audio), identifier, 0);
    if (index < 0) return -1;
    return FrameText(audio, index, out, cap);
}
