#include "batch/copy_tags_logic.h"

#include <cstdio>

#include "batch/field_codes.h"
#include "tags/genres.h"

namespace {

// A text field of the block and the frame that holds the same information.
struct TextPair {
    unsigned field;
    Id3v1Field v1Field;
    uint32_t frame;
};

// In the order in which the fields are copied.
const TextPair kTextPairs[] = {
    {kCopyTitle, kFieldTitle, kFrameTIT2},
    {kCopyArtist, kFieldArtist, kFrameTPE1},
    {kCopyAlbum, kFieldAlbum, kFrameTALB},
    {kCopyYear, kFieldYear, kFrameTYER},
};

const size_t kNumberTextSize = 16;

void SetFrameText(AudioFile* audio, uint32_t frame, const char* text) {
    int index = FindFrame(audio, frame, 1);
    if (index >= 0) SetTextFrame(audio, index, frame, text);
}

// Frame text of the first frame with that identifier; the empty text when there is none.
void FrameTextOrEmpty(const AudioFile* audio, uint32_t frame, char* out, size_t cap) {
    if (FindFrameText(audio, frame, out, cap) < 0) out[0] = 0;
}

}  // namespace

int CopyId3v1ToId3v2(AudioFile* audio, unsigned fields) {
    if (!EnsureKnownFrames(audio)) return 0;
    if (fields & kCopyTrack) {
        char track[kNumberTextSize] = "";
        int number = Id3v1Track(audio);
        if (number >= 0) snprintf(track, sizeof track, "%d", number);
        SetFrameText(audio, kFrameTRCK, track);
    }
    char text[kPathSize];
    for (const TextPair& pair : kTextPairs) {
        if (!(fields & pair.field)) continue;
        Id3v1Text(audio, pair.v1Field, text, sizeof text);
        SetFrameText(audio, pair.frame, text);
    }
    if (fields & kCopyGenre) {
        int genre = audio->id3v1[kV1Genre];
        if (GenreName(genre)) {
            char numbered[kGenreTextSize];
            GenreNumberedText(genre, numbered, sizeof numbered);
            SetFrameText(audio, kFrameTCON, numbered);
        }
    }
    if (fields & kCopyComment) {
        Id3v1Text(audio, kFieldComment, text, sizeof text);
        int index = FindFrame(audio, kFrameCOMM, 1);
        if (index >= 0) SetCommentFrame(audio, index, text);
    }
    return 1;
}

void CopyId3v2ToId3v1(AudioFile* audio, unsigned fields) {
    char text[kPathSize];
    if (fields & kCopyTrack) {
        FrameTextOrEmpty(audio, kFrameTRCK, text, sizeof text);
        SetId3v1Track(audio, text);
    }
    for (const TextPair& pair : kTextPairs) {
        if (!(fields & pair.field)) continue;
        FrameTextOrEmpty(audio, pair.frame, text, sizeof text);
        SetId3v1Text(audio, pair.v1Field, text);
    }
    if (fields & kCopyGenre) {
        FrameTextOrEmpty(audio, kFrameTCON, text, sizeof text);
        audio->id3v1[kV1Genre] = (uint8_t)GenreOfNumberedText(text);
    }
    if (fields & kCopyComment) {
        FrameTextOrEmpty(audio, kFrameCOMM, text, sizeof text);
        SetId3v1Text(audio, kFieldComment, text);
    }
}
