// The table of every frame over a selection, free of windows: one row per field that any of the
// files has, its value where all share it and the keep mark where they differ, and the edits
// of one row carried into every file (rows not touched stay as each file has them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tags/audio_file.h"

// One field: the frame's identifier and what tells frames of one identifier apart.
struct FrameRow {
    uint32_t identifier;
    // TXXX, COMM, USLT, WXXX: the description; POPM: the e-mail; PRIV, UFID: the owner.
    std::string description;
    std::string language;  // COMM, USLT: the three letters; else empty
    int occurrence;  // 0 for a file's first frame of this field, 1 its second, ...
    std::string name;  // the friendly name in the interface's language
    std::string value;  // the value every file shares, else the keep mark (kMsgKeepMark)
    int shared;  // 1 when every file has the field with the same value
    int files;  // how many of the files have the field
    int editable;  // 0 for bytes (they can be deleted, not typed into)
};

// The rows of count files' tags (null entries skipped), in the order the fields first appear;
// pictures are left to the cover area and have no row.
std::vector<FrameRow> MergeFrameRows(const AudioFile* const* files, int count);
// A row for a field to add: identifier with its description and language (a comment's, "eng"
// when empty), occurrence 0.
FrameRow NewFrameRow(uint32_t identifier, const char* description, const char* language);
// Index of the row's frame in audio, or -1 when the file lacks it.
int FindFrameRow(const AudioFile* audio, const FrameRow& row);
// Sets the row's field in audio to text, making the frame when the file lacks it; 0 when the
// field takes no typing (bytes), the text does not fit it (a rating above 255) or memory ran out,
// the file's frames then as they were.
int ApplyFrameRow(AudioFile* audio, const FrameRow& row, const char* text);
// Removes the row's frame from audio; 1 when it was there.
int DeleteFrameRow(AudioFile* audio, const FrameRow& row);
