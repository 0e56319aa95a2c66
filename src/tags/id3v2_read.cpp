// Reading the ID3v2 tag into the frame list; the list operations; frame text.
//
// Versions:
// - 2.3 (and any major version other than 2 and 4): exactly the 2.3 layout the program has always
// read.
// - 2.4: frame sizes syncsafe, the extended header skipped by its own size; each frame is
//   held in the frame layout of 2.3 (body de-unsynchronised, data-length indicator dropped or,
//   for a compressed frame, moved to where 2.3 keeps it, flags moved to their 2.3 bits) with
//   its body's texts as they are (UTF-8 and several values stay), so that one frame list
//   serves both versions and a write-back gives the 2.4 tag again (id3v2_write.cpp).
// - 2.2: 3-character identifiers and 6-byte frame headers; frames are renamed to their 2.3
//   identifiers (PIC becomes APIC with a MIME type); frames with no 2.3 equivalent (CRM,
//   LNK, unknown identifiers) are not taken into the list, so a write-back drops them.
// - The unsynchronisation flag: 2.2 and 2.3 tags are de-unsynchronised as a whole before
//   parsing; 2.4 frames one by one.
// The tag is read in one go after its header, never more than the file holds.
#include <algorithm>
#include <cstring>
#include <string>

#include "tags/audio_file.h"
#include "tags/tag_internal.h"

namespace {

const uint32_t kDefaultTagSize = 1158;
const uint32_t kFirstRead = 4096;  // header and, for most files, the whole tag
const uint32_t kTagIdentifier = (uint32_t)'I' | (uint32_t)'D' << 8 | (uint32_t)'3' << 16;

void SetNoTagDefaults(AudioFile* audio) {
    memset(&audio->id3v2, 0, sizeof audio->id3v2);
    audio->id3v2.identifier = kTagIdentifier;
    audio->id3v2.version[0] = kWrittenMajor;
    audio->id3v2.version[1] = kWrittenRevision;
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

// How many unsynchronised bytes give the first `restored` bytes back (a zero after a 0xFF at
// the end counted with it).
uint32_t UnsynchronisedLength(const uint8_t* bytes, uint32_t length, uint32_t restored) {
    uint32_t in = 0;
    for (uint32_t out = 0; out < restored && in < length; ++out, ++in)
        if (bytes[in] == 0xFF && in + 1 < length && bytes[in + 1] == 0x00) ++in;
    return in;
}

// Frame identifiers are capital letters and digits; a 2.3 tag written with 2.2 names ends
// them with a zero byte. Anything else after the frames (an MPEG frame header, text some
// tagger left behind) is not a frame and ends the tag.
bool IdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool ValidIdentifier(const uint8_t* p, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (!IdChar(p[i]) && !(i == 3 && i + 1 == length && p[i] == 0)) return false;
    return true;
}

// Appends a frame that takes over body (size bytes from TagAlloc or in the kept tag bytes, or
// nullptr when size is 0); 0 when memory ran out, body then freed (FreeFrameBody).
int AppendFrame(AudioFile* audio, uint32_t identifier, uint16_t flags, uint8_t* body,
                uint32_t size) {
    int index = AddFrame(audio);
    if (index < 0) {
        FreeFrameBody(audio, body);
        return 0;
    }
    Id3v2Frame* frame = &audio->frames[index];
    frame->identifier = identifier;
    frame->size = size;
    frame->flags = flags;
    frame->data = body;
    return 1;
}

// Appends a frame holding body: where it lies in the tag bytes the record keeps, the frame
// points there, else it holds a copy (nothing when only measuring, audio null); 0 when memory
// ran out.
int PushFrame(AudioFile* audio, uint32_t identifier, uint16_t flags, const uint8_t* body,
              uint32_t size) {
    if (!audio) return 1;
    uint8_t* data = nullptr;
    if (size > 0 && InTagBytes(audio, body, size)) data = (uint8_t*)body;
    else if (size > 0 && !(data = (uint8_t*)TagAllocCopy(body, size))) return 0;
    return AppendFrame(audio, identifier, flags, data, size);
}

// ---- ID3v2.3 ---------------------------------------------------------------------------

// Each parser reads the frames of tag (bound bytes after the header) into audio, or only
// measures them when audio is null, and returns how many bytes the frames took. When memory
// runs out for a frame, it stops there and sets *lost: the list then lacks frames the tag has.
uint32_t ParseV23(AudioFile* audio, Id3v2Header* h, const uint8_t* tag, uint32_t bound,
                  int* lost) {
    uint32_t counter = 0;
    if (h->flags & kId3FlagExtended) {
        uint8_t ext[kExt23LengthWithCrc] = {0};  // bytes the tag lacks read as zero
        if (bound) memcpy(ext, tag, bound < sizeof ext ? bound : sizeof ext);
        h->extendedSize = Be32(ext + kExt23Size);
        h->extendedFlags = Be16(ext + kExt23Flags);
        h->paddingSize = Be32(ext + kExt23Padding);
        counter = kExt23Length;
        if (h->extendedFlags & kExt23FlagCrc) {
            h->crc = Be32(ext + kExt23Crc);
            counter = kExt23LengthWithCrc;
        }
    }
    while (counter < bound) {
        // A header or body that does not fit in what was read ends the parse, as a frame
        // that runs past the tag's end does.
        if (bound - counter < kFrameHeaderSize) break;
        const uint8_t* p = tag + counter;
        FrameHead head = DecodeFrameHead(p, 3);
        if (head.identifier == 0) break;  // padding
        if (!ValidIdentifier(p + kFrameIdBytes, kFrameIdSize)) break;
        if (head.size > bound - counter - kFrameHeaderSize) break;
        if (!PushFrame(audio, head.identifier, head.flags, p + kFrameHeaderSize, head.size)) {
            *lost = 1;
            break;
        }
        counter += kFrameHeaderSize + head.size;
    }
    return counter < bound ? counter : bound;
}

// ---- ID3v2.4 ----------------------------------------------------------------------------

// The 2.4 data-length indicator and the 2.3 decompressed size: four bytes each.
const uint32_t kDataLengthSize = 4;

// Turns one 2.4 frame into the 2.3 frame layout and appends it; 0 when memory ran out. A frame
// without flags in a tag not unsynchronised is that already, and is taken as it lies.
int PushV24Frame(AudioFile* audio, uint32_t identifier, uint16_t flags, const uint8_t* body,
                 uint32_t size, int tagUnsync) {
    if (!audio) return 1;
    if (flags == 0 && !tagUnsync) return PushFrame(audio, identifier, 0, body, size);
    uint8_t* work = nullptr;
    if (size > 0 && !(work = (uint8_t*)TagAllocCopy(body, size))) return 0;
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
        if (at + kDataLengthSize <= size) {
            dataLength = Syncsafe32(work + at);
            at += kDataLengthSize;
        } else ok = false;
    }
    if ((flags & kV24Compressed) && !(flags & kV24DataLength)) ok = false;
    if (!ok) {
        // Cannot be expressed in 2.3: kept as it came (flags translated as far as they go).
        at = 0;
        flags &= (uint16_t) ~(kV24Unsync | kV24DataLength);
    }
    uint16_t v23 = V23FlagsOf(flags);
    uint32_t extra = 0;
    if (ok && (flags & kV24Compressed)) extra += kDataLengthSize;
    if (ok && (flags & kV24Encrypted)) extra += 1;
    if (ok && (flags & kV24Grouping)) extra += 1;
    uint32_t rest = size - at;
    const uint8_t* restBytes = work ? work + at : nullptr;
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
            o += kDataLengthSize;
        }
        if (ok && (flags & kV24Encrypted)) out[o++] = method;
        if (ok && (flags & kV24Grouping)) out[o++] = group;
        if (rest) memcpy(out + o, restBytes, rest);
    }
    TagFree(work);
    return AppendFrame(audio, identifier, v23, out, outSize);
}

// ---- a file list's read of a large tag ---------------------------------------------------

// A picture body larger than this is read only as far as its first kSkimPictureHead bytes;
// frame headers found past what was read come in pieces of kSkimPiece.
const uint32_t kSkimPictureAbove = 32 * 1024;
const uint32_t kSkimPictureHead = 16 * 1024;
const uint32_t kSkimPiece = 4096;

// The part of a tag's bytes (after its header) read so far while skimming: [from, to).
struct SkimWindow {
    FileHandle file;
    uint8_t* image;  // the tag's bytes after the header; what is not read stays zero
    uint32_t from, to;
    int ok;
};

// Makes [start, end) of the image read, reading what the window lacks; a start past the window
// opens a new one there (what lies between is left unread).
void SkimNeed(SkimWindow* w, uint32_t start, uint32_t end) {
    if (end <= start || !w->ok) return;
    const bool within = start >= w->from && start <= w->to;
    const uint32_t readFrom = within ? w->to : start;
    if (readFrom < end) {
        uint32_t got = 0;
        if (!FileReadAt(w->file, kId3HeaderSize + readFrom, w->image + readFrom, end - readFrom,
                        &got) ||
            got != end - readFrom)
            w->ok = 0;
    }
    if (!within) w->from = start;
    if (end > w->to || !within) w->to = end;
}

// Reads what a file list needs of a 2.3 or 2.4 tag of length bytes into image (whose first have
// bytes are there): every frame header and body, but of a large picture only its first bytes,
// and whatever follows the last frame. 1 when every read worked; *skimmed 1 when a body was left
// unread. The frames' sizes are those of the bytes as stored (no whole-tag unsynchronisation).
int ReadSkimming(FileHandle file, uint8_t* image, uint32_t have, uint32_t length, int major,
                 int* skimmed) {
    SkimWindow w = {file, image, 0, have, 1};
    uint32_t at = 0;
    while (at < length && w.ok) {
        if (length - at < kFrameHeaderSize) {
            SkimNeed(&w, at, length);
            break;
        }
        if (at < w.from || at + kFrameHeaderSize > w.to)
            SkimNeed(&w, at, std::min<uint64_t>(length, (uint64_t)at + kSkimPiece));
        const uint8_t* p = image + at;
        FrameHead head = DecodeFrameHead(p, major);
        if (head.identifier == 0 || !ValidIdentifier(p + kFrameIdBytes, kFrameIdSize) ||
            head.size > length - at - kFrameHeaderSize) {
            SkimNeed(&w, at, length);  // the padding, or what the parsers stop at: all of it
            break;
        }
        const uint32_t body = at + kFrameHeaderSize, end = body + head.size;
        if (head.identifier == FrameId("APIC") && head.size > kSkimPictureAbove) {
            SkimNeed(&w, body, body + kSkimPictureHead);
            *skimmed = 1;
        } else {
            SkimNeed(&w, body, end);
        }
        at = end;
    }
    return w.ok;
}

// Where the zero bytes from start on end, at most at length: the padding after the frames,
// looked at 32 bytes at a time since it is often most of the tag.
uint32_t PaddingEnd(const uint8_t* bytes, uint32_t start, uint32_t length) {
    uint32_t at = start;
    uint64_t words[4];
    while ((uint64_t)at + sizeof words <= length) {
        memcpy(words, bytes + at, sizeof words);
        if (words[0] | words[1] | words[2] | words[3]) break;
        at += sizeof words;
    }
    while (at < length && bytes[at] == 0) ++at;
    return at;
}

uint32_t ParseV24(AudioFile* audio, Id3v2Header* h, const uint8_t* tag, uint32_t bound,
                  int* lost) {
    uint32_t counter = 0;
    if (h->flags & kId3FlagExtended) {
        // Some taggers set the flag and write no extended header: a frame follows at once.
        bool frameFollows = bound >= kFrameIdSize && IdChar(tag[0]) && IdChar(tag[1]) &&
                            IdChar(tag[2]) && IdChar(tag[3]);
        if (!frameFollows) {
            if (bound < kExt24MinLength) return 0;
            uint32_t size = Syncsafe32(tag + kExt24Size);  // 2.4 counts the size field itself
            if (size < kExt24MinLength || size > bound) return 0;
            h->extendedSize = size;
            h->extendedFlags = tag[kExt24Flags];
            counter = size;
        }
    }
    const int tagUnsync = (h->flags & kId3FlagUnsync) != 0;
    while (counter < bound) {
        if (bound - counter < kFrameHeaderSize) break;
        const uint8_t* p = tag + counter;
        FrameHead head = DecodeFrameHead(p, 4);
        if (head.identifier == 0) break;
        if (!ValidIdentifier(p + kFrameIdBytes, kFrameIdSize)) break;
        if (head.size > bound - counter - kFrameHeaderSize) break;
        if (!PushV24Frame(audio, head.identifier, head.flags, p + kFrameHeaderSize, head.size,
                          tagUnsync)) {
            *lost = 1;
            break;
        }
        counter += kFrameHeaderSize + head.size;
    }
    return counter;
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

// The 2.3 identifier of a 2.2 frame, or 0 when it has none.
uint32_t V23IdentifierOf(const uint8_t* v22) {
    for (const V22Name& n : kV22Names)
        if (memcmp(n.v22, v22, kFrame22IdSize) == 0) return FrameId(n.v23);
    return 0;
}

// PIC (encoding, 3-letter image format, type, description, data) to APIC (encoding,
// MIME type and zero, type, description, data).
enum PicOffset { kPicEncoding = 0, kPicFormat = 1, kPicType = 4 };
const uint32_t kPicFormatSize = 3;

int PushPicture(AudioFile* audio, const uint8_t* body, uint32_t size) {
    if (!audio) return 1;
    if (size < kPicType) return PushFrame(audio, FrameId("APIC"), 0, body, size);
    char mime[16] = "image/";
    char format[kPicFormatSize + 1] = {};
    memcpy(format, body + kPicFormat, kPicFormatSize);
    if (memcmp(format, "JPG", kPicFormatSize) == 0) {
        strcat(mime, "jpeg");
    } else if (memcmp(format, "-->", kPicFormatSize) == 0) {
        strcpy(mime, "-->");  // a link instead of a picture, as 2.3 writes it too
    } else {
        size_t n = strlen(mime);
        for (uint32_t i = 0; i < kPicFormatSize && format[i]; ++i)
            mime[n++] = (char)(format[i] >= 'A' && format[i] <= 'Z' ? format[i] + 32 : format[i]);
        mime[n] = 0;
    }
    // APIC: the encoding byte, the MIME type with its terminator, then PIC's bytes from the type.
    uint32_t mimeLength = (uint32_t)strlen(mime) + 1;
    uint32_t outSize = 1 + mimeLength + (size - kPicType);
    uint8_t* out = (uint8_t*)TagAlloc(outSize);
    if (!out) return 0;
    out[0] = body[kPicEncoding];
    memcpy(out + 1, mime, mimeLength);
    memcpy(out + 1 + mimeLength, body + kPicType, size - kPicType);
    return AppendFrame(audio, FrameId("APIC"), 0, out, outSize);
}

uint32_t ParseV22(AudioFile* audio, Id3v2Header* h, const uint8_t* tag, uint32_t bound,
                  int* lost) {
    // Flag 0x40 means a compressed tag in 2.2, with no method defined: nothing readable.
    if (h->flags & kId3FlagExtended) return 0;
    uint32_t counter = 0;
    while (counter < bound) {
        if (bound - counter < kFrame22HeaderSize) break;
        const uint8_t* p = tag + counter;
        FrameHead head = DecodeFrame22Head(p);
        if (head.identifier == 0) break;  // padding
        if (!ValidIdentifier(p + kFrame22IdBytes, kFrame22IdSize)) break;
        if (head.size > bound - counter - kFrame22HeaderSize) break;
        const uint8_t* body = p + kFrame22HeaderSize;
        int pushed = 1;
        if (memcmp(p + kFrame22IdBytes, "PIC", kFrame22IdSize) == 0) {
            pushed = PushPicture(audio, body, head.size);
        } else if (uint32_t identifier = V23IdentifierOf(p + kFrame22IdBytes)) {
            pushed = PushFrame(audio, identifier, 0, body, head.size);
        }
        if (!pushed) {
            *lost = 1;
            break;
        }
        counter += kFrame22HeaderSize + head.size;
    }
    return counter;
}

}  // namespace

// ---- the frame list interface-------------------------------------------------------------

int LoadTag(FileHandle file, uint32_t fileSize, const uint8_t* first, uint32_t have, TagHead* head,
            AudioFile* audio, int skimPictures, int* skimmed) {
    if (skimmed) *skimmed = 0;
    if (!head->present) return 1;
    Id3v2Header scratch;  // the extended header's fields when only measuring
    memset(&scratch, 0, sizeof scratch);
    scratch.flags = head->flags;
    Id3v2Header* h = audio ? &audio->id3v2 : &scratch;

    // The tag's bytes after the header, as many as the file holds (never more, whatever the
    // size field claims): what was read already plus, for a large tag, one more read.
    uint32_t available = have > kId3HeaderSize ? have - kId3HeaderSize : 0;
    uint64_t inFile = fileSize > kId3HeaderSize ? fileSize - kId3HeaderSize : 0;
    if (inFile < available) inFile = available;
    uint64_t bound = head->sizeValid ? head->size : kId3MaxTagSize;
    uint32_t length = (uint32_t)(bound < inFile ? bound : inFile);
    uint32_t got = length < available ? length : available;
    // A tag the first bytes hold whole is read where it lies; a larger one is gathered into a
    // copy of its own.
    const uint8_t* tag = got ? first + kId3HeaderSize : nullptr;
    uint8_t* gathered = nullptr;
    int ok = 1;
    // A 2.2 or 2.3 tag unsynchronised as a whole (its frames are read from a restored copy).
    const bool unsyncWhole = head->major != 4 && (head->flags & kId3FlagUnsync);
    // Skimming needs the frames' sizes as stored: a 2.3 or 2.4 tag not unsynchronised whole.
    const int skim =
        skimPictures && audio && skimmed && (head->major == 3 || head->major == 4) && !unsyncWhole;
    if (got < length) {
        if (!(gathered = (uint8_t*)TagAlloc(length))) return 0;
        if (got) memcpy(gathered, first + kId3HeaderSize, got);
        if (skim) {
            ok = ReadSkimming(file, gathered, got, length, head->major, skimmed);
            got = length;
            // The frames of a skimmed tag point into the gathered bytes rather than copy them:
            // a skimmed picture's body is mostly the zeros never read, which a copy would
            // touch page by page. The record is a listing's, read once and let go.
            audio->tagBytes = gathered;
            audio->tagBytesSize = length;
        } else {
            uint32_t more = 0;
            ok = FileReadAt(file, kId3HeaderSize + got, gathered + got, length - got, &more) &&
                 more == length - got;
            got += more;
        }
        tag = gathered;
    } else if (audio && got && !unsyncWhole) {
        // A tag the first bytes hold whole: one copy of it is kept for the record's frames to
        // point into, a single block where each body would be one (the copy is small, those
        // bytes were read at once). Without memory for it, each body is copied as before.
        if (uint8_t* kept = (uint8_t*)TagAllocCopy(tag, got)) {
            audio->tagBytes = kept;
            audio->tagBytesSize = got;
            tag = kept;
        }
    }

    // 2.2 and 2.3 unsynchronise the whole tag: the frames are read from a restored copy and
    // their end found again in the bytes as stored.
    uint32_t framesEnd = 0;
    int lost = 0;
    if (unsyncWhole && got > 0) {
        uint8_t* restored = (uint8_t*)TagAlloc(got);
        if (!restored) {
            TagFree(gathered);
            return 0;
        }
        memcpy(restored, tag, got);
        uint32_t n = Deunsynchronise(restored, got);
        uint32_t used = head->major == 2 ? ParseV22(audio, h, restored, n, &lost)
                                         : ParseV23(audio, h, restored, n, &lost);
        framesEnd = UnsynchronisedLength(tag, got, used);
        TagFree(restored);
    } else if (head->major == 4) {
        framesEnd = ParseV24(audio, h, tag, got, &lost);
    } else if (head->major == 2) {
        framesEnd = ParseV22(audio, h, tag, got, &lost);
    } else {
        framesEnd = ParseV23(audio, h, tag, got, &lost);
    }
    const uint32_t end = PaddingEnd(tag, framesEnd, got);
    if (!audio || gathered != audio->tagBytes) TagFree(gathered);
    // Frames that were not read leave where the tag ends as declared.
    if (!ok || lost) return 0;

    if (end < length) {
        // Bytes after the frames and the padding: not the tag, unless a valid size says that
        // the tag goes on past the end of the file (a truncated tag, which nothing writes).
        if (!(head->sizeValid && head->audioStart > fileSize)) {
            head->size = end;
            head->audioStart = kId3HeaderSize + end;
        }
    } else if (!head->sizeValid) {
        head->size = length;
        head->audioStart = kId3HeaderSize + length;
    }
    return 1;
}

int LocateTag(FileHandle file, uint32_t fileSize, TagHead* head) {
    uint8_t bytes[kId3HeaderSize];
    uint32_t got = 0;
    memset(head, 0, sizeof *head);
    if (!ReadAt(file, 0, bytes, sizeof bytes, &got)) return 0;
    DecodeTagHead(bytes, got, head);
    return LoadTag(file, fileSize, bytes, got, head, nullptr);
}

int ReadId3v2(AudioFile* audio) {
    if (!audio) return 0;
    FreeFrames(audio);
    SetNoTagDefaults(audio);
    audio->tagIncomplete = 0;
    if (!audio->handle) return 0;

    uint8_t first[kFirstRead];
    uint32_t got = 0;
    uint32_t want = audio->fileSize < kFirstRead ? audio->fileSize : kFirstRead;
    if (want < kId3HeaderSize) want = kId3HeaderSize;
    if (!FileReadAt(audio->handle, 0, first, want, &got)) {
        audio->tagIncomplete = 1;  // whether a tag is there at all is not known
        return 0;
    }
    return ReadId3v2From(audio, first, got);
}

int ReadId3v2From(AudioFile* audio, const uint8_t* first, uint32_t got, int skimPictures) {
    FreeFrames(audio);
    SetNoTagDefaults(audio);
    audio->tagIncomplete = 0;
    TagHead head;
    DecodeTagHead(first, got, &head);
    if (!head.present) {  // no tag, or a header cut short: the no-tag defaults
        audio->id3v2.audioStartKnown = !head.cut;
        return 0;
    }

    Id3v2Header* h = &audio->id3v2;
    memset(h, 0, sizeof *h);
    h->identifier = kTagIdentifier;
    h->version[0] = head.major;
    h->version[1] = head.revision;
    h->flags = head.flags;
    int skimmed = 0;
    int measured =
        LoadTag(audio->handle, audio->fileSize, first, got, &head, audio, skimPictures, &skimmed);
    h->tagSize = head.size;
    h->audioStart = head.audioStart < 0xFFFFFFFFull ? (uint32_t)head.audioStart : 0xFFFFFFFFu;
    h->audioStartKnown = (uint8_t)measured;
    audio->tagIncomplete = !measured || skimmed;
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
    FreeFrameBody(audio, audio->frames[index].data);
    memmove(&audio->frames[index], &audio->frames[index + 1],
            (audio->frameCount - (uint32_t)index - 1) * sizeof(Id3v2Frame));
    --audio->frameCount;
    return index;
}

namespace {

// The comment and the address the program shows and writes: the first with an empty
// description among those it can read. Any other (iTunes' normalisation data, a described
// link) belongs to another program.
bool Shown(const Id3v2Frame& frame) {
    TextSpan span;
    return FindTextSpan(frame, &span) && EmptyDescription(frame, span);
}

// FindFrame's search without its 2.4 year: the first frame of identifier, for COMM and WXXX
// the first Shown.
int FindFirst(const AudioFile* audio, uint32_t identifier) {
    bool repeats = FrameKindOf(identifier) != kFrameKindText;
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& frame = audio->frames[i];
        if (frame.identifier == identifier && (!repeats || Shown(frame))) return (int)i;
    }
    return -1;
}

}  // namespace

int TagMajorOf(const AudioFile* audio) {
    return audio && audio->id3v2.version[0] == kMajor24 ? kMajor24 : kWrittenMajor;
}

int FindFrame(AudioFile* audio, uint32_t identifier, int create) {
    if (!audio) return -1;
    // 2.4 has no year frame: its recording time holds the year (a TYER some tagger left in a
    // 2.4 tag is still found when there is no TDRC).
    if (identifier == kFrameTYER && TagMajorOf(audio) == kMajor24) {
        int index = FindFirst(audio, kFrameTDRC);
        if (index < 0) index = FindFirst(audio, kFrameTYER);
        if (index >= 0 || !create) return index;
        FramePrefix empty = PrefixOf(kFrameKindText);
        if (!PushFrame(audio, kFrameTDRC, 0, empty.bytes, empty.size)) return -1;
        return (int)audio->frameCount - 1;
    }
    int found = FindFirst(audio, identifier);
    if (found >= 0) return found;
    if (!create) return -1;
    // A year made where a TDRC frame holds the recording time starts from its year.
    char year[kYearDigits + 1] = "";
    if (identifier == kFrameTYER) FindFrameText(audio, kFrameTYER, year, sizeof year);
    // A known frame starts with the bytes its kind puts before an empty text; any other
    // frame starts without a body.
    FramePrefix empty = {nullptr, 0};
    if (IsKnownFrame(identifier)) empty = PrefixOf(FrameKindOf(identifier));
    if (!PushFrame(audio, identifier, 0, empty.bytes, empty.size)) return -1;
    int index = (int)audio->frameCount - 1;
    if (year[0]) SetTextFrame(audio, index, kFrameTYER, year);
    return index;
}
