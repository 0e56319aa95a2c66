// The layout of a journal entry file, inside the journal only. One file per change, named
// entry-NNNNNNNNNN.vjr by its sequence number: a 16-byte head, then records appended one after
// another, each flushed before the journal goes on.
//
//   head     magic "VelmJrnl" (8), format version (u32), check (u32): the low half of the hash
//            of the first 12 bytes
//   record   kind (u32), body length (u32), data length (u64), body, check (u64): the hash of
//            the kind, both lengths and the body; then the data
//
// Numbers are little-endian. A body holds numbers and strings (u32 length, then the UTF-8
// bytes). The data of a record is tag bytes (a file's head region, then its tail region); the
// record's check does not cover them, so that opening the journal reads only the bodies: their
// hashes are in the body (the fingerprint), and every use reads them back against those.
#pragma once
#include <cstdint>
#include <string>

#include "tags/file_io.h"

enum EntryHeadOffset { kHeadMagic = 0, kHeadVersion = 8, kHeadCheck = 12 };
const uint32_t kEntryHeadSize = 16;
const uint32_t kEntryMagicSize = 8;
extern const uint8_t kEntryMagic[kEntryMagicSize];
const uint32_t kEntryVersion = 1;

enum RecordOffset {
    kRecordKind = 0,
    kRecordBodyLength = 4,
    kRecordDataLength = 8,
    kRecordBody = 16
};
const uint32_t kRecordHeadSize = 16;
const uint32_t kRecordCheckSize = 8;
// No body comes near this (paths and a label); a larger length is damage.
const uint32_t kMaxRecordBody = 1u << 20;

enum JournalRecordKind : uint32_t {
    kRecordBegin = 1,  // the change: sequence, the caller's kind, label
    kRecordTagsBefore = 2,  // a file whose tags the change writes: path, fingerprint; data: regions
    kRecordTagsAfter = 3,  // how it left that file: result, fingerprint; data: regions (changed)
    kRecordRenameBefore = 4,  // a rename: old and new path, folder or file, fingerprint
    kRecordRenameAfter = 5,  // whether the rename happened: result, fingerprint at the new name
    kRecordClose = 6,  // the change ended normally: its file count
    kRecordRunBegin = 7,  // an undo or redo started: direction
    kRecordFileState = 8,  // one file undone or redone: index, state, the time it was left with
    kRecordRunEnd = 9,  // that undo or redo went over every file: direction
};

// What the change did to one file (kRecordTagsAfter, kRecordRenameAfter).
enum ChangeResult : uint32_t {
    kResultChanged = 1,  // changed, and the journal holds what it needs to take it back
    kResultUnchanged = 2,  // the file is as it was before (the write failed or wrote nothing)
    kResultNotUndoable = 3,  // changed in a way the regions cannot express (the audio moved or
                             // changed length); never taken back
};

// Where a file stands (kRecordFileState).
enum UndoState : uint32_t { kStateDone = 1, kStateUndone = 2 };

enum RecordDirection : uint32_t { kDirectionUndo = 1, kDirectionRedo = 2 };

// A file as one moment left it: size, last write time, and the two regions a change may
// write, the head [0, headLength) (the ID3v2 tag with its padding) and the tail (the 128-byte
// ID3v1 block, or nothing), each with its hash. A rename's fingerprint has no regions; a
// folder's holds the folder's identity (PathStat) in headHash instead.
struct FilePrint {
    uint64_t size;
    uint64_t time;
    uint32_t hasTime;
    uint32_t headLength;
    uint32_t tailLength;
    uint64_t headHash;
    uint64_t tailHash;
};

// One record, decoded; the fields a kind does not use stay zero.
struct JournalRecord {
    JournalRecordKind kind;
    uint64_t sequence;  // kRecordBegin
    uint32_t changeKind;  // kRecordBegin
    std::string label;  // kRecordBegin
    uint32_t index;  // file records: the file's number in the entry, from 0
    std::string path;  // kRecordTagsBefore; kRecordRenameBefore: the old path
    std::string newPath;  // kRecordRenameBefore
    uint32_t isFolder;  // kRecordRenameBefore
    FilePrint print;  // before and after records
    uint32_t result;  // after records: ChangeResult
    uint32_t state;  // kRecordFileState: UndoState
    uint64_t time;  // kRecordFileState
    uint32_t hasTime;  // kRecordFileState
    uint32_t direction;  // run records: RecordDirection
    uint32_t fileCount;  // kRecordClose
    uint64_t dataLength;  // bytes of data after the record's check
    uint64_t dataOffset;  // where they start in the entry file (ReadRecord)
};

// 64-bit FNV-1a, continued from hash (start with kHashStart).
const uint64_t kHashStart = 0xCBF29CE484222325ull;
uint64_t HashBytes(uint64_t hash, const void* bytes, size_t length);

// The 16-byte head of a new entry file.
std::string EncodeEntryHead();
// What a head says: 1 good, 0 not a journal entry or damaged, -1 a version this program does
// not know.
int DecodeEntryHead(const uint8_t* head);

// 1 when a record's fields hold what its kind holds: known values, full paths that name their
// parts (a rename within the folder of its old path, a folder's within its parent), regions
// inside the file and data of their length. Both a record read and one about to be written
// must pass.
bool RecordHolds(const JournalRecord& record);

// Encodes a record's head, body and check (the data follows it, dataLength bytes).
std::string EncodeRecord(const JournalRecord& record);

enum RecordReadStatus { kReadGood, kReadEnd, kReadTruncated, kReadDamaged, kReadFailed };
// Reads the record at offset of an entry file of fileSize bytes into *record and sets *next
// past its data: kReadEnd at the file's end, kReadTruncated when it runs past the end,
// kReadDamaged when its check or its body is wrong, kReadFailed when reading failed.
RecordReadStatus ReadRecord(FileHandle file, uint64_t offset, uint64_t fileSize,
                            JournalRecord* record, uint64_t* next);
