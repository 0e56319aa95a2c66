// The setters, WriteId3v2, RemoveId3v2 and MakeRoom.
//
// Files are never damaged: whatever moves the audio (a first tag, a
// tag that grew, MakeRoom, RemoveId3v2) builds the complete new file beside the old one, in
// the same folder under a temporary name, flushes it, and swaps it in with FileReplace. Until
// the swap the original is untouched; if any step fails the temporary file is deleted and
// the call returns 0. After a successful swap the result is 1 even if reopening the new file
// fails: the file on disk is then the complete new one and the record has no handle (later
// operations on it return 0). A tag that fits is written in place with a single write. The
// one exception to "the original as it was" is a swap the system abandons half way whose
// original cannot be moved back: then both files stay, and the record says where the
// original is. The temporary name is tied to the original (leftovers.h), so that what a kill
// leaves behind is tidied up at the next scan; a file already under that name or its backup
// name is cleared only when its bytes show it a spare copy of the original, else the write
// fails with nothing changed.
//
// A frame list that ReadId3v2 could not read whole is never written: it would put the frames
// it lacks out of the file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/id3v2_values.h"
#include "tags/leftovers.h"
#include "tags/tag_internal.h"

namespace {

const uint32_t kTagPadding = 256;  // room a grown tag gets for later edits
const uint32_t kCopyBlock = 256 * 1024;  // the audio moves through a buffer this large

// ---- the setters' bodies ----------------------------------------------------------------

// A year typed for a 2.4 tag's recording time (frame index): it takes the place of the time's
// year, and what follows the year (month, day, time) stays; any other text is the new time.
std::string YearInRecordingTime(const AudioFile* audio, int index, const char* text) {
    char date[kPathSize], year[kYearDigits + 1];
    FrameText(audio, index, date, sizeof date);
    if (strlen(text) != kYearDigits || CopyYear(text, year, sizeof year) != (int)kYearDigits ||
        CopyYear(date, year, sizeof year) != (int)kYearDigits || !date[kYearDigits])
        return text;
    return std::string(text) + (date + kYearDigits);
}

// The values of a 2.4 text frame: text split at the separator, each in encoding, a terminator
// between them (and after an empty last one, which a reader would otherwise not see).
std::string EncodedValues(const char* text, uint8_t encoding) {
    const std::string all = text;
    const size_t step = strlen(kValueSeparator);
    const std::string terminator(encoding == kEncodingAnsi ? 1 : 2, '\0');
    std::string out;
    size_t from = 0;
    for (size_t at; (at = all.find(kValueSeparator, from)) != std::string::npos; from = at + step)
        out += EncodeString(all.substr(from, at - from).c_str(), encoding) + terminator;
    out += EncodeString(all.substr(from).c_str(), encoding);
    if (from > 0 && from == all.size()) out += terminator;
    return out;
}

// Gives frame index the body of its kind holding text, in the encoding the text needs: the
// encoding byte, for COMM the language and for COMM and WXXX an empty description, then the
// text (a WXXX address as LinkBytes gives it).
void SetBody(AudioFile* audio, int index, uint32_t identifier, FrameKind kind, const char* text) {
    if (!audio || index < 0 || (uint32_t)index >= audio->frameCount) return;
    if (!text) text = "";
    if (strlen(text) > 0x7FFFFFF0u) return;
    uint8_t encoding = kEncodingAnsi;
    std::string dated;
    if (kind == kFrameKindText && TagMajorOf(audio) == kMajor24 && identifier == kFrameTYER &&
        audio->frames[index].identifier == kFrameTDRC) {
        identifier = kFrameTDRC;
        dated = YearInRecordingTime(audio, index, text);
        text = dated.c_str();
    }
    std::string encoded = kind == kFrameKindUrl ? LinkBytes(text) : EncodedText(text, &encoding);
    if (kind == kFrameKindText && TagMajorOf(audio) == kMajor24 && TakesValues(identifier))
        encoded = EncodedValues(text, encoding);
    std::string head(1, (char)encoding);
    if (kind == kFrameKindComment)
        head.append((const char*)PrefixOf(kind).bytes + kCommentLanguage, kLanguageSize);
    if (kind != kFrameKindText) head += EmptyString(encoding);
    uint32_t size = (uint32_t)(head.size() + encoded.size());
    if (size < head.size()) return;
    uint8_t* body = (uint8_t*)TagAlloc(size);
    if (!body) return;  // memory ran out: the frame keeps its old body
    memcpy(body, head.data(), head.size());
    if (!encoded.empty()) memcpy(body + head.size(), encoded.data(), encoded.size());
    Id3v2Frame* frame = &audio->frames[index];
    FreeFrameBody(audio, frame->data);
    // The new body is plain: a compression, encryption or group flag would make readers take
    // it for something else.
    frame->flags &= (uint16_t) ~(kV23Compressed | kV23Encrypted | kV23Grouping);
    frame->identifier = identifier;
    frame->data = body;
    frame->size = size;
}

bool Written(const Id3v2Frame& frame) { return frame.identifier != 0 && frame.size != 0; }

// ---- the new file beside the old one ----------------------------------------------------

// One piece of the new file: bytes from memory, a range of the old file, or zero bytes.
enum PieceKind { kFromMemory, kFromFile, kZeros };
struct Piece {
    PieceKind kind;
    const uint8_t* bytes;  // kFromMemory
    uint32_t from;  // kFromFile: offset in the old file
    uint32_t length;
};

int CopyPiece(FileHandle from, FileHandle to, const Piece& piece, uint8_t* buffer,
              uint32_t bufferSize) {
    if (piece.length == 0) return 1;
    if (piece.kind == kFromMemory) return FileWrite(to, piece.bytes, piece.length);
    if (piece.kind == kZeros) memset(buffer, 0, bufferSize);
    if (piece.kind == kFromFile && !FileSeek(from, piece.from)) return 0;
    for (uint32_t left = piece.length; left > 0;) {
        uint32_t n = left < bufferSize ? left : bufferSize;
        if (piece.kind == kFromFile) {
            uint32_t got = 0;
            // A short read means the file changed under us: not the copy we promised.
            if (!FileRead(from, buffer, n, &got) || got != n) return 0;
        }
        if (!FileWrite(to, buffer, n)) return 0;
        left -= n;
    }
    return 1;
}

// Notes in the record that a swap left the original at aside.
void NoteOriginalAside(AudioFile* audio, const std::string& aside) {
    audio->writeProblem = kWriteProblemOriginalAside;
    TagFree(audio->movedAside);
    audio->movedAside = (char*)TagAlloc(aside.size() + 1);
    if (audio->movedAside) memcpy(audio->movedAside, aside.c_str(), aside.size() + 1);
}

// Builds the file from pieces under a temporary name beside audio->path, flushes it and
// swaps it in. 1 when the swap happened (the record then holds the new file, reopened, and
// its size), 0 when the original is as it was or, as writeProblem then says, aside.
int ReplaceWithPieces(AudioFile* audio, const Piece* pieces, int count) {
    uint64_t newSize = 0, largest = 0;
    for (int i = 0; i < count; ++i) {
        newSize += pieces[i].length;
        if (pieces[i].kind != kFromMemory && pieces[i].length > largest) largest = pieces[i].length;
    }
    if (newSize > 0xFFFFFFFFull || !audio->path[0]) return 0;

    uint32_t bufferSize = (uint32_t)(largest < kCopyBlock ? largest : kCopyBlock);
    uint8_t* buffer = nullptr;
    if (bufferSize > 0 && !(buffer = (uint8_t*)TagAlloc(bufferSize))) return 0;

    std::string temp = SwapTempPath(audio->path);
    FileHandle out = CreateSwapTemp(temp, audio->path);
    if (!out) {
        TagFree(buffer);
        return 0;
    }
    int ok = 1;
    for (int i = 0; ok && i < count; ++i)
        ok = CopyPiece(audio->handle, out, pieces[i], buffer, bufferSize);
    TagFree(buffer);
    ok = ok && FileFlush(out);
    int closed = FileClose(out);  // released whatever the result
    ok = ok && closed;
    // Our handle has no delete sharing (Win32), so it must be closed before the swap.
    if (ok) {
        ok = FileClose(audio->handle);
        audio->handle = nullptr;
    }
    int aside = 0;
    ok = ok && SwapIn(audio->path, temp, &aside);
    if (aside) {
        // Both stay: the original under the backup name, the new file under the temporary one.
        NoteOriginalAside(audio, temp + kReplaceBackupSuffix);
        return 0;
    }
    if (!ok) {
        FileDelete(temp.c_str());
        if (!audio->handle) audio->handle = FileOpenExisting(audio->path, 1);
        return 0;
    }
    audio->handle = FileOpenExisting(audio->path, 1);
    audio->fileSize = (uint32_t)newSize;
    return 1;
}

// The bytes 2.3 puts before a frame's data for its flags: the decompressed size, the
// encryption method, the group, in that order; 2.4 has group, method, then the size as its
// data-length indicator (syncsafe). Same count of bytes either way.
const uint32_t kDecompressedSizeBytes = 4;

// Writes a body held in the 2.3 frame layout as a 2.4 frame's body at out (frame.size bytes):
// the flag bytes in 2.4 order, the rest as it is; 1 when a compressed frame's size went into a
// data-length indicator. A body too short for its flags, or a decompressed size 28 bits cannot
// hold, goes as it is (a 2.4 reader then keeps it as it is too).
int PutV24Body(const Id3v2Frame& frame, uint8_t* out) {
    const bool compressed = frame.flags & kV23Compressed, encrypted = frame.flags & kV23Encrypted,
               grouped = frame.flags & kV23Grouping;
    const uint32_t extra = (compressed ? kDecompressedSizeBytes : 0) + encrypted + grouped;
    if (extra == 0 || frame.size < extra || (compressed && Be32(frame.data) > kId3MaxTagSize)) {
        memcpy(out, frame.data, frame.size);
        return 0;
    }
    const uint8_t* in = frame.data;
    uint32_t dataLength = compressed ? Be32(in) : 0;
    if (compressed) in += kDecompressedSizeBytes;
    uint8_t method = encrypted ? *in++ : 0;
    uint8_t group = grouped ? *in++ : 0;
    if (grouped) *out++ = group;
    if (encrypted) *out++ = method;
    if (compressed) {
        PutSyncsafe32(out, dataLength);
        out += kDecompressedSizeBytes;
    }
    memcpy(out, in, frame.size - extra);
    return compressed;
}

// Serialises the tag in the record's version: header, frames (held in the 2.3 frame layout,
// which a 2.4 tag gets back in its own), padding up to tagSize.
uint8_t* BuildTag(const AudioFile* audio, uint32_t tagSize) {
    uint8_t* tag = (uint8_t*)TagAlloc((size_t)kId3HeaderSize + tagSize);  // padding zeroed
    if (!tag) return nullptr;
    const int major = TagMajorOf(audio);
    EncodeTagHead(tag, tagSize, (uint8_t)major);
    uint8_t* p = tag + kId3HeaderSize;
    for (uint32_t i = 0; i < audio->frameCount; ++i) {
        const Id3v2Frame& frame = audio->frames[i];
        if (!Written(frame)) continue;
        EncodeFrameHead(frame, p, major);
        if (major != kMajor24) memcpy(p + kFrameHeaderSize, frame.data, frame.size);
        else if (PutV24Body(frame, p + kFrameHeaderSize))  // the size's 2.4 place is flagged
            PutBe16(p + kFrameFlagBytes, (uint16_t)(Be16(p + kFrameFlagBytes) | kV24DataLength));
        p += kFrameHeaderSize + frame.size;
    }
    return tag;
}

}  // namespace

// A WXXX address has no encoding of its own: it goes in the code page, like encoding 0, when
// the code page holds every character of it; otherwise each byte of its UTF-8 form beyond
// ASCII goes in percent-escaped, as an address carries it on the wire, so no character typed
// becomes a "?".
std::string LinkBytes(const char* text) {
    int lossless = 0;
    std::string ansi = Utf8ToAnsi(TagCodePage(), text, strlen(text), &lossless);
    if (lossless) return ansi;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p < 0x80) {
            out += (char)*p;
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 0x0F];
        }
    }
    return out;
}

void SetTextFrame(AudioFile* audio, int index, uint32_t identifier, const char* text) {
    SetBody(audio, index, identifier, kFrameKindText, text);
}

void SetCommentFrame(AudioFile* audio, int index, const char* text) {
    SetBody(audio, index, kFrameCOMM, kFrameKindComment, text);
}

void SetUrlFrame(AudioFile* audio, int index, const char* text) {
    SetBody(audio, index, kFrameWXXX, kFrameKindUrl, text);
}

void SetFrameText(AudioFile* audio, int index, uint32_t identifier, const char* text) {
    switch (FrameKindOf(identifier)) {
        case kFrameKindComment: SetCommentFrame(audio, index, text); return;
        case kFrameKindUrl: SetUrlFrame(audio, index, text); return;
        case kFrameKindText: SetTextFrame(audio, index, identifier, text); return;
    }
}

namespace {

// The start of a write of the tag: 0 for a record no writer may write (read-only, closed, or
// a frame list not read whole, which writeProblem then names).
int MayWriteTag(AudioFile* audio) {
    if (!audio || audio->readOnly || !audio->handle) return 0;
    audio->writeProblem = kWriteProblemNone;
    if (audio->tagIncomplete) {
        audio->writeProblem = kWriteProblemTagNotWhole;
        return 0;
    }
    return 1;
}

// The size the frame list takes as a tag: the size read (a tag never shrinks), or the frames
// with room for later edits when they have outgrown it.
uint64_t TagSizeFor(const AudioFile* audio) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < audio->frameCount; ++i)
        if (Written(audio->frames[i])) total += kFrameHeaderSize + (uint64_t)audio->frames[i].size;
    uint64_t tagSize = audio->id3v2.tagSize;
    return total >= tagSize ? total + kTagPadding : tagSize;
}

// The file's size and its tag as they are on the disk now; 0 when they cannot be read or the
// tag is truncated (its header cut short, or a size beyond the file), where the audio's
// start cannot be told.
int LocateCurrentTag(AudioFile* audio, uint32_t* size, TagHead* head) {
    if (!FileGetSize(audio->handle, size) || !LocateTag(audio->handle, *size, head)) return 0;
    return !head->cut && !(head->present && head->audioStart > *size);
}

// The record's header after tagSize bytes of tag were written at the head of the file.
void NoteWrittenTag(AudioFile* audio, uint32_t tagSize) {
    Id3v2Header* h = &audio->id3v2;
    const uint8_t major = (uint8_t)TagMajorOf(audio);
    memset(h, 0, sizeof *h);
    memcpy(&h->identifier, "ID3", kId3MarkerSize);
    h->version[0] = major;
    h->version[1] = kWrittenRevision;
    h->tagSize = tagSize;
    h->audioStart = kId3HeaderSize + tagSize;
    h->audioStartKnown = 1;
}

// Writes tagSize bytes of tag, then the file's bytes from audioStart to size, as one new file
// swapped in.
int SwapInTag(AudioFile* audio, uint32_t tagSize, uint32_t audioStart, uint32_t size) {
    uint8_t* tag = BuildTag(audio, tagSize);
    if (!tag) return 0;
    Piece pieces[2] = {{kFromMemory, tag, 0, kId3HeaderSize + tagSize},
                       {kFromFile, nullptr, audioStart, size - audioStart}};
    int ok = ReplaceWithPieces(audio, pieces, 2);
    TagFree(tag);
    return ok;
}

}  // namespace

int WriteId3v2(AudioFile* audio) {
    if (!MayWriteTag(audio)) return 0;
    uint64_t tagSize = TagSizeFor(audio);
    // Where the audio starts now, from the file itself.
    TagHead head;
    uint32_t size = 0;
    if (!LocateCurrentTag(audio, &size, &head)) return 0;
    uint64_t oldStart = head.present ? head.audioStart : 0;
    // A tag never shrinks: a smaller one is padded out to the old tag's end (also covering
    // a 2.4 footer), so nothing of the old tag stays between the new tag and the audio.
    if (head.present && kId3HeaderSize + tagSize < oldStart) tagSize = oldStart - kId3HeaderSize;
    if (tagSize > kId3MaxTagSize) return 0;

    uint32_t tagBytes = kId3HeaderSize + (uint32_t)tagSize;
    int ok;
    if (head.present && tagBytes == oldStart) {
        uint8_t* tag = BuildTag(audio, (uint32_t)tagSize);
        if (!tag) return 0;
        ok = FileSeek(audio->handle, 0) && FileWrite(audio->handle, tag, tagBytes) &&
             FileFlush(audio->handle);
        if (ok) audio->fileSize = size;
        TagFree(tag);
    } else {
        ok = SwapInTag(audio, (uint32_t)tagSize, (uint32_t)oldStart, size);
    }
    if (!ok) return 0;
    NoteWrittenTag(audio, (uint32_t)tagSize);
    return 1;
}

int RewriteId3v2(AudioFile* audio) {
    if (!MayWriteTag(audio)) return 0;
    // The size read, not the old tag's end: what lay beyond the frames and their padding (a
    // footer, an extended header's padding) is dropped with the old tag.
    uint64_t tagSize = TagSizeFor(audio);
    TagHead head;
    uint32_t size = 0;
    if (!LocateCurrentTag(audio, &size, &head) || tagSize > kId3MaxTagSize) return 0;
    uint32_t oldStart = head.present ? (uint32_t)head.audioStart : 0;
    if (!SwapInTag(audio, (uint32_t)tagSize, oldStart, size)) return 0;
    NoteWrittenTag(audio, (uint32_t)tagSize);
    return 1;
}

int RemoveId3v2(AudioFile* audio) {
    // A tag not read whole goes all the same: removing it loses nothing more than asked.
    if (!audio || audio->readOnly || !audio->handle) return 0;
    audio->writeProblem = kWriteProblemNone;
    TagHead head;
    uint32_t size = 0;
    if (!LocateCurrentTag(audio, &size, &head)) return 0;
    if (head.present) {
        Piece piece = {kFromFile, nullptr, (uint32_t)head.audioStart,
                       size - (uint32_t)head.audioStart};
        if (!ReplaceWithPieces(audio, &piece, 1)) return 0;
    } else {
        audio->fileSize = size;
    }
    audio->id3v2.audioStart = 0;
    audio->id3v2.audioStartKnown = 1;
    return 1;
}

int MakeRoom(AudioFile* audio, uint32_t start, uint32_t grow) {
    if (!audio || audio->readOnly || !audio->handle) return 0;
    audio->writeProblem = kWriteProblemNone;
    uint32_t size = 0;
    if (!FileGetSize(audio->handle, &size)) return 0;
    audio->fileSize = size;
    if (start >= size || grow == 0) return 1;  // nothing to move
    if ((uint64_t)size + grow > 0xFFFFFFFFull) return 0;
    Piece pieces[3] = {{kFromFile, nullptr, 0, start},
                       {kZeros, nullptr, 0, grow},
                       {kFromFile, nullptr, start, size - start}};
    if (!ReplaceWithPieces(audio, pieces, 3)) return 0;
    audio->id3v2.audioStartKnown = 0;  // the bytes moved: ScanFrames looks at the file again
    return 1;
}
