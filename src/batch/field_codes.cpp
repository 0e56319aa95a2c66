#include "batch/field_codes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tags/genres.h"
#include "tags/text_convert.h"

namespace {

const FieldCode kCodes[] = {
    {'0', kMsgTitleTrack, kFromV1Track, kFieldTitle, 0, kFileNone},
    {'1', kMsgTitleArtist, kFromV1Text, kFieldArtist, 0, kFileNone},
    {'2', kMsgTitleTitle, kFromV1Text, kFieldTitle, 0, kFileNone},
    {'3', kMsgTitleAlbum, kFromV1Text, kFieldAlbum, 0, kFileNone},
    {'4', kMsgTitleYear, kFromV1Text, kFieldYear, 0, kFileNone},
    {'5', kMsgTitleComment, kFromV1Text, kFieldComment, 0, kFileNone},
    {'6', kMsgTitleGenre, kFromV1Genre, kFieldTitle, 0, kFileNone},
    {'r', kMsgTitleTrack, kFromV1None, kFieldTitle, kFrameTRCK, kFileNone},
    {'a', kMsgTitleArtist, kFromV1None, kFieldTitle, kFrameTPE1, kFileNone},
    {'t', kMsgTitleTitle, kFromV1None, kFieldTitle, kFrameTIT2, kFileNone},
    {'m', kMsgTitleAlbum, kFromV1None, kFieldTitle, kFrameTALB, kFileNone},
    {'y', kMsgTitleYear, kFromV1None, kFieldTitle, kFrameTYER, kFileNone},
    {'c', kMsgTitleComment, kFromV1None, kFieldTitle, kFrameCOMM, kFileNone},
    {'g', kMsgTitleGenre, kFromV1None, kFieldTitle, kFrameTCON, kFileNone},
    {'s', kMsgTitleComposer, kFromV1None, kFieldTitle, kFrameTCOM, kFileNone},
    {'o', kMsgTitleOrigArtist, kFromV1None, kFieldTitle, kFrameTOPE, kFileNone},
    {'p', kMsgTitleCopyright, kFromV1None, kFieldTitle, kFrameTCOP, kFileNone},
    {'u', kMsgTitleUrl, kFromV1None, kFieldTitle, kFrameWXXX, kFileNone},
    {'e', kMsgTitleEncodedBy, kFromV1None, kFieldTitle, kFrameTENC, kFileNone},
    {'R', kMsgTitleTrack, kFromV1Track, kFieldTitle, kFrameTRCK, kFileNone},
    {'A', kMsgTitleArtist, kFromV1Text, kFieldArtist, kFrameTPE1, kFileNone},
    {'T', kMsgTitleTitle, kFromV1Text, kFieldTitle, kFrameTIT2, kFileNone},
    {'M', kMsgTitleAlbum, kFromV1Text, kFieldAlbum, kFrameTALB, kFileNone},
    {'Y', kMsgTitleYear, kFromV1Text, kFieldYear, kFrameTYER, kFileNone},
    {'C', kMsgTitleComment, kFromV1Text, kFieldComment, kFrameCOMM, kFileNone},
    {'G', kMsgTitleGenre, kFromV1Genre, kFieldTitle, kFrameTCON, kFileNone},
    {'i', kMsgTitleSize, kFromV1None, kFieldTitle, 0, kFileKilobytes},
    {'h', kMsgTitleLength, kFromV1None, kFieldTitle, 0, kFileSeconds},
    {'H', kMsgTitleLength, kFromV1None, kFieldTitle, 0, kFileMinutes},
    {'f', kMsgTitleSubfolder, kFromV1None, kFieldTitle, 0, kFileSubfolder},
    {'P', kMsgTitleCover, kFromV1None, kFieldTitle, 0, kFileCoverSize},
};

const char kMakeTagsCodes[] = "0123456ACGMRTYacegmoprstuyN";
const char kRenameCodes[] = "0123456ACGMRTYaceghimoprstuy";
// 'I' is not a code, but its column is right-aligned like the sizes' and lengths'.
const char kRightAlignedCodes[] = "ihHIP";
const char kProgramTextCodes[] = "ihP";

// Bytes of the file size that make one kilobyte in the size column.
const int kKilobyteShift = 10;
const uint32_t kSecondsPerMinute = 60;
const uint32_t kMillisecondsPerSecond = 1000;

// strchr finds the terminator too, so the zero byte at a mask's end must be ruled out first.
int IsIn(const char* set, char code) { return code != 0 && strchr(set, code) != nullptr; }

// Texts are cut to the buffer between characters, never inside one.
int CopyCut(char* out, size_t cap, const char* text) { return (int)CopyUtf8(out, cap, text); }

// Frame text of the first frame with that identifier; -1 and the empty text when there is none.
// A numbered genre shows by its name, so the TCON text is judged whole before it is cut.
int FrameColumnText(const AudioFile* audio, uint32_t frame, char* out, size_t cap) {
    if (frame != kFrameTCON) {
        if (FindFrameText(audio, frame, out, cap) < 0) {
            out[0] = 0;
            return -1;
        }
        return (int)strlen(out);
    }
    char text[kPathSize];
    if (FindFrameText(audio, frame, text, sizeof text) < 0) {
        out[0] = 0;
        return -1;
    }
    int genre = GenreOfNumberedText(text);
    return CopyCut(out, cap, genre != kGenreNone ? GenreName(genre) : text);
}

int V1ColumnText(const AudioFile* audio, const FieldCode* entry, char* out, size_t cap) {
    switch (entry->v1) {
        case kFromV1Text: Id3v1Text(audio, entry->v1Field, out, cap); return (int)strlen(out);
        case kFromV1Track: {
            int track = Id3v1Track(audio);
            return track < 0 ? 0 : FormatInto(out, cap, "%d", track);
        }
        case kFromV1Genre: {
            const char* name = GenreName(audio->id3v1[kV1Genre]);
            return name ? CopyCut(out, cap, name) : 0;
        }
        case kFromV1None: break;
    }
    return 0;
}

int FileColumnText(const char* subfolder, const AudioFile* audio, FileSource file, char* out,
                   size_t cap) {
    if (file == kFileSubfolder) return subfolder ? CopyCut(out, cap, subfolder) : 0;
    if (!audio || audio->openFailed) return 0;
    if (file == kFileCoverSize) return CoverColumnText(SummariseCover(audio), out, cap);
    if (file == kFileKilobytes)
        return FormatInto(out, cap, Msg(kMsgCellKilobytes), (int)(audio->fileSize >> kKilobyteShift));
    StreamTotals totals = StreamTotalsOf(audio);
    if (totals.bitRate == 0) return 0;
    uint32_t seconds = totals.milliseconds / kMillisecondsPerSecond;
    if (file == kFileSeconds) return FormatInto(out, cap, Msg(kMsgCellSeconds), (int)seconds);
    return FormatInto(out, cap, "%02d:%02d", (int)(seconds / kSecondsPerMinute),
                  (int)(seconds % kSecondsPerMinute));
}

}  // namespace

const FieldCode* FindFieldCode(char code) {
    for (const FieldCode& entry : kCodes)
        if (entry.code == code) return &entry;
    return nullptr;
}

int ColumnText(const char* subfolder, const AudioFile* audio, char code, char* out, size_t cap) {
    if (cap == 0) return 0;
    out[0] = 0;
    const FieldCode* entry = FindFieldCode(code);
    if (!entry) return 0;
    if (entry->file != kFileNone) return FileColumnText(subfolder, audio, entry->file, out, cap);
    if (!audio) return 0;
    if (entry->frame != 0) {
        int length = FrameColumnText(audio, entry->frame, out, cap);
        // A frame that is present wins even when its text is empty.
        if (length >= 0) return length;
    }
    return V1ColumnText(audio, entry, out, cap);
}

int ColumnTitle(char code, char* out, size_t cap) {
    if (cap == 0) return 0;
    out[0] = 0;
    const FieldCode* entry = FindFieldCode(code);
    if (!entry) return 0;
    return CopyCut(out, cap, Msg(entry->title));
}

int CoverColumnText(const CoverSummary& cover, char* out, size_t cap) {
    if (cap == 0) return 0;
    out[0] = 0;
    if (!cover.present) return 0;
    if (cover.width && cover.height)
        return FormatInto(out, cap, "%ux%u", (unsigned)cover.width, (unsigned)cover.height);
    // A picture always shows as one, however small: its kilobytes are rounded up.
    char size[kPathSize];
    uint32_t kilobytes =
        (uint32_t)(((uint64_t)cover.bytes + (1u << kKilobyteShift) - 1) >> kKilobyteShift);
    FormatInto(size, sizeof size, Msg(kMsgCellKilobytes), (int)kilobytes);
    return FormatInto(out, cap, "? %s", size);
}

int IsProgramTextCode(char code) { return IsIn(kProgramTextCodes, code); }

int ColumnSortNumber(char code, const char* text) {
    if (code != 'P') return atoi(text);
    if (!text[0]) return 0;
    unsigned width = 0, height = 0;
    // CoverColumnText writes "WxH", or "?" and a size for a picture without a pixel size.
    if (sscanf(text, "%ux%u", &width, &height) != 2) return 1;
    const uint64_t area = (uint64_t)width * height;
    return area > (uint64_t)INT_MAX ? INT_MAX : area < 2 ? 2 : (int)area;
}

int IsColumnRightAligned(char code) { return IsIn(kRightAlignedCodes, code); }

int IsMakeTagsCode(char code) { return IsIn(kMakeTagsCodes, code); }

int IsRenameCode(char code) { return IsIn(kRenameCodes, code); }

int EnsureKnownFrames(AudioFile* audio) {
    for (uint32_t frame : kKnownFrames)
        if (FindFrame(audio, frame, 1) < 0) return 0;
    return 1;
}
