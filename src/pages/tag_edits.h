// What the tag pages do to one file, free of windows: the edits a page carries into every
// selected file, the trailing-space trim, the genre texts of the ID3v2 page and the texts of
// the MPEG info page.
#pragma once
#include <cstddef>
#include <string>

#include "tags/audio_file.h"

// A field of the tag pages takes at most this many characters (UTF-16 units, as the edit
// boxes count them).
const int kPageTextLength = 255;
// Buffers of the tag pages' fields: that many characters in UTF-8 (three bytes a unit at most)
// and a terminator.
const int kPageTextSize = kPageTextLength * 3 + 1;
// Buffer of the ID3v2 trim: frame texts up to kPathSize - 1 bytes of UTF-8.
const int kTrimTextSize = kPathSize;

// The seven fields of the ID3v1 page, in the order of their marks.
enum V1PageField {
    kV1PageTrack,
    kV1PageTitle,
    kV1PageArtist,
    kV1PageAlbum,
    kV1PageYear,
    kV1PageGenre,
    kV1PageComment,
    kV1PageFieldCount
};

// The ID3v1 page's fields as typed, with a mark on each one the user changed.
struct Id3v1Edits {
    int marked[kV1PageFieldCount];
    char text[kV1PageFieldCount][kPageTextSize];  // kV1PageGenre unused
    int genre;  // number of the chosen entry
};

// Characters an ID3v1 page field takes: the block's width for the text fields, the digits of the
// highest track number for the track, 0 (no limit) for the genre and any other number.
int V1PageFieldLimit(int field);
// Copies the marked fields into the file's block; unmarked fields keep what the file has.
void ApplyId3v1Edits(AudioFile* audio, const Id3v1Edits* edits);
// Removes trailing spaces from the five text fields of a read block, storing each back
// zero-filled.
void TrimId3v1(AudioFile* audio);

// The twelve fields of the ID3v2 page: the eleven frames set from a text, then the genre.
enum V2PageField {
    kV2PageTrack,
    kV2PageTitle,
    kV2PageArtist,
    kV2PageAlbum,
    kV2PageYear,
    kV2PageComment,
    kV2PageComposer,
    kV2PageOrigArtist,
    kV2PageCopyright,
    kV2PageUrl,
    kV2PageEncodedBy,
    kV2PageGenre,
    kV2PageFieldCount
};
const int kV2TextFieldCount = kV2PageGenre;

// Frame identifier of an ID3v2 page field.
uint32_t V2FieldFrame(int field);

// The ID3v2 page's fields; text[kV2PageGenre] is the text to store for the genre (TconToStore).
struct Id3v2Edits {
    int marked[kV2PageFieldCount];
    char text[kV2PageFieldCount][kPageTextSize];
};

// Makes every missing known frame and sets the marked ones; 0 when a frame could not be made.
int ApplyId3v2Edits(AudioFile* audio, const Id3v2Edits* edits);
// Removes trailing spaces from the eleven trimmed frames the tag has (TCON stays as it is and
// nothing is created); returns how many frames changed.
int TrimId3v2(AudioFile* audio);

// Removes trailing space characters (0x20 only) in place; returns the new length.
size_t TrimTrailingSpaces(char* text);

// Genre number of a list entry whose numbered text equals text (255 for "(255)", the empty
// entry), or -1 when text is free text.
int GenreEntryOfTcon(const char* text);
// The TCON text for a genre box showing boxText while the entry selectedName (nullptr: none)
// with number selectedNumber is chosen: the entry's numbered text when the box shows exactly
// that entry, else the text as typed.
void TconToStore(const char* boxText, const char* selectedName, int selectedNumber, char* out,
                 size_t cap);

// The ten boxes of the MPEG info page, in the order of their identifiers.
enum InfoBox {
    kInfoSize,
    kInfoLength,
    kInfoVersion,
    kInfoBitRate,
    kInfoSampling,
    kInfoCrc,
    kInfoCopyrighted,
    kInfoOriginal,
    kInfoEmphasis,
    kInfoPrivate,
    kInfoBoxCount
};
// UTF-8 texts of the boxes in the current language for a file whose scan found framesFound
// frames (0: only the size is shown).
void MpegInfoTexts(const AudioFile* audio, int framesFound, std::string out[kInfoBoxCount]);
