// The record behind one row of the file list: what the row's columns, the sort and the list's
// summaries need of its file, read once when the folder is scanned. Of the ID3v2 tag it keeps
// only the frames the columns read (the twelve known frames as FindFrame finds them, and the
// recording time a year falls back to), never pictures or other binary frames; beside them the
// ID3v1 block, the stream figures, the front cover's summary and the size. The file's name is
// the row's own text and its path is made from the list's folder, the row's subfolder and that
// name, so a row carries no path buffer; rows found in one subfolder share its text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"

// A subfolder's text below the scanned folder, shared by the rows found in it and reference
// counted; retaining and releasing are safe from any thread.
struct RowFolder;
// A shared text holding one reference; nullptr for the empty text (the scanned folder itself)
// and when memory ran out, which a caller tells apart by the text it gave.
RowFolder* NewRowFolder(const char* text);
// One more reference to folder; returns folder (nullptr stays nullptr).
RowFolder* RetainRowFolder(RowFolder* folder);
// Drops one reference; the last frees the text. nullptr is ignored.
void ReleaseRowFolder(RowFolder* folder);
// The folder's text; "" for nullptr.
const char* RowFolderText(const RowFolder* folder);

struct RowRecord {
    int sortIndex;  // position before a sort, for stable comparisons
    int openFailed;  // 1 when the file could not be opened (no size, no stream figures)
    uint32_t size;  // file size in bytes; 0 when it could not be opened
    MpegInfo mpeg;  // the first frame's header
    uint32_t firstFrameOffset;  // where the first frame starts
    uint32_t infoFrames, infoBytes;  // the first frame's information header, 0 when none
    uint32_t measuredMs;  // the player's playing time for the file, 0 when none (AudioFile's)
    uint8_t id3v1[kId3v1Size];  // as ReadId3v1 leaves it
    CoverSummary cover;  // the front cover, as SummariseCover gave it
    Id3v2Frame* frames;  // the kept frames in tag order, in one block with their bodies
    uint32_t frameCount;
    RowFolder* folder;  // the subfolder, nullptr for the scanned folder itself
};

// An empty record holding a reference to folder: no size, no tags, as for a file that could
// not be opened; nullptr when memory ran out.
RowRecord* NewRowRecord(RowFolder* folder);
// Frees the record, its frames and its reference to its folder. nullptr is ignored.
void FreeRowRecord(RowRecord* record);
// Makes folder (one more reference) the record's subfolder, releasing the old one.
void SetRowRecordFolder(RowRecord* record, RowFolder* folder);

// Reads the file at path into record as the folder scan does (ReadForListing: the file opened
// for reading only, its head and its tail read once, the first frame within missLimit bytes of
// junk) and keeps what a row needs, replacing what the record held but its position and
// folder. work is the reader's scratch record (any state; released on return), nullptr for one
// made here. A damaged file leaves what could be read, one that cannot be opened leaves
// openFailed 1 and size 0. 1 when the file opened.
int ReadRowRecord(RowRecord* record, const char* path, int missLimit, AudioFile* work);
// Replaces record's file content with what a row needs of audio (read, open or closed; it is
// left as it was). 0 when memory for the frames ran out: the record then keeps no frames.
int TakeRowContent(RowRecord* record, const AudioFile* audio);

// An AudioFile over record for the functions that read one (ColumnText, StreamTotalsOf,
// Id3v1Text, FindFrameText): its frames are the record's, so it is read-only, must never be
// released and lives no longer than the record.
void RowAudioView(const RowRecord* record, AudioFile* view);
// The text of code for the row (ColumnText of its file and subfolder; the P column from the
// cover summary) into out (cap bytes, terminated); its length. record may be nullptr.
int RowColumnText(const RowRecord* record, char code, char* out, size_t cap);

// Heap bytes the record holds: itself, its frame array and the bodies (the shared folder text
// is not counted).
size_t RowRecordHeapBytes(const RowRecord* record);
// Bytes of the kept frames' bodies: the row's tag texts.
size_t RowRecordTextBytes(const RowRecord* record);
