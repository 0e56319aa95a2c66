// Copying chosen fields between the ID3v1 block and the ID3v2 frames of one AudioFile, with
// the conversions between the two forms (track byte and TRCK text, genre byte and "(n)Name",
// fixed-width fields and free-length texts). The window code writes the changed tag.
#pragma once
#include "tags/audio_file.h"

// The seven fields of the Copy Tags page, as bits of one set.
enum CopyField {
    kCopyTrack = 1 << 0,
    kCopyTitle = 1 << 1,
    kCopyArtist = 1 << 2,
    kCopyAlbum = 1 << 3,
    kCopyYear = 1 << 4,
    kCopyGenre = 1 << 5,
    kCopyComment = 1 << 6,
};
const unsigned kCopyAllFields = (1u << 7) - 1;

// ID3v1 to ID3v2: the twelve known frames are made to exist whatever fields holds, then the
// chosen fields are copied; a genre byte without a name leaves TCON as it was. The caller then
// writes the ID3v2 tag. 0 when a frame could not be made.
int CopyId3v1ToId3v2(AudioFile* audio, unsigned fields);
// ID3v2 to ID3v1: a missing frame copies as the empty text; texts are cut to the field widths,
// neighbouring bytes (the track after the comment) stay. The caller then writes the block.
void CopyId3v2ToId3v1(AudioFile* audio, unsigned fields);
