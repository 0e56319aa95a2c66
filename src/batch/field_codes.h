// The field-code language: one character names one piece of information about an audio file.
// The list's columns, the make-tags mask and the rename mask all speak it; this table says
// where each code's text comes from and what its column is called.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/messages.h"
#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"

// The part of the ID3v1 block behind a code.
enum V1Source { kFromV1None, kFromV1Text, kFromV1Track, kFromV1Genre };
// A property of the file rather than of its tags' texts: its size, its length, its subfolder,
// the pixel size of its front cover.
enum FileSource {
    kFileNone,
    kFileKilobytes,
    kFileSeconds,
    kFileMinutes,
    kFileSubfolder,
    kFileCoverSize,
};

// One code. A code with both an ID3v1 half and a frame shows the frame when the file has it
// and falls back to ID3v1 otherwise; make tags sets both halves.
struct FieldCode {
    char code;
    MessageId title;
    V1Source v1;
    Id3v1Field v1Field;  // only for kFromV1Text
    uint32_t frame;  // 0 when the code has no ID3v2 half
    FileSource file;
};

// The character that, followed by a code, makes a marker of the make-tags and rename masks.
const char kMaskMarker = '>';

// The table entry of code, or nullptr for a character that is not a code.
const FieldCode* FindFieldCode(char code);
// Text of code for one file into out (cap bytes, always terminated, long texts cut between
// characters); its length in bytes.
// subfolder is the row's folder below the scanned one (nullptr or empty for none); audio may be
// nullptr for a row whose file could not be read.
int ColumnText(const char* subfolder, const AudioFile* audio, char code, char* out, size_t cap);
// Column heading of code in the current language (UTF-8) into out; its length, 0 for a non-code.
int ColumnTitle(char code, char* out, size_t cap);
// Text of the P column from a file's cover summary (SummariseCover): the pixel size "600x600";
// for a picture without one (a frame that cannot be read, a format or header not understood)
// "?" and the picture's size in kilobytes, rounded up; empty without a picture. Its length.
int CoverColumnText(const CoverSummary& cover, char* out, size_t cap);
// 1 for the codes whose text starts with a number and is made of the program's own (UTF-8)
// texts: i, h and P. Their columns sort by ColumnSortNumber.
int IsProgramTextCode(char code);
// The number a row sorts by in the column of a program-text code, from the text the row shows
// there: the leading number for i and h; for P the cover's pixel area (at most INT_MAX), 1 for a
// picture that gives no pixel size and 0 without a picture, so files without a cover come first.
int ColumnSortNumber(char code, const char* text);
// 1 for the codes whose columns are right-aligned (sizes and lengths).
int IsColumnRightAligned(char code);
// 1 when '>' followed by code is a marker of the make-tags mask (N included).
int IsMakeTagsCode(char code);
// 1 when '>' followed by code is a marker of the rename mask.
int IsRenameCode(char code);
// Makes sure the twelve known frames exist, appending missing ones with empty text, in the
// order of kKnownFrames. 0 when a frame could not be made.
int EnsureKnownFrames(AudioFile* audio);
