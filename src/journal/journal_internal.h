// Shared inside the journal only: the journal in memory (a mirror of its entry files, built
// by replaying their records), the entry files' upkeep, and the reads of a file's tag regions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_format.h"
#include "journal/journal_platform.h"

// One file of an entry, as its records tell it.
struct JournalEntryFile {
    uint32_t kind;  // kRecordTagsBefore or kRecordRenameBefore
    std::string path;  // a rename's old path
    std::string newPath;  // a rename's new path
    uint32_t isFolder;
    FilePrint before;
    FilePrint after;
    uint64_t beforeData;  // where the old regions are in the entry file
    uint64_t afterData;  // where the new ones are (kResultChanged)
    uint32_t result;  // ChangeResult, 0 while pending
    uint32_t state;  // UndoState, for kResultChanged
    int hasState;  // a kRecordFileState was recorded: the time below is the file's now
    uint64_t stateTime;
    uint32_t stateHasTime;
};

enum EntryState { kEntryDone, kEntryUndoing, kEntryUndone, kEntryRedoing };

struct JournalEntry {
    uint64_t sequence;
    std::string name;  // the entry file's name in the journal's folder
    uint32_t changeKind;
    std::string label;
    std::vector<JournalEntryFile> files;
    int begun;  // its kRecordBegin was read
    int closed;  // its kRecordClose was read
    int ran;  // an undo or redo has been recorded: no more files may follow
    int runOpen;
    uint32_t runDirection;
    EntryState state;
    uint64_t bytes;  // the entry file's length
    int broken;  // the file is no longer the one appended to: it takes no more records
    int torn;  // the file ends in a torn record past bytes, which the next append cuts off
};

struct Journal {
    std::string folder;  // without a trailing separator
    void* lock;
    JournalLimits limits;
    std::vector<JournalEntry> entries;  // oldest first
    std::vector<JournalSetAside> setAside;
    uint64_t nextSequence;
    int recording;  // a change is begun
    int entryMade;  // and its entry is entries.back()
    uint32_t changeKind;
    std::string label;
    int running;  // an undo or redo is under way
};

// Index of the entry Undo (Redo) acts on; -1 for none.
int UndoTarget(const Journal* journal);
int RedoTarget(const Journal* journal);
// 1 when the path's last component is listed under exactly that name in its folder (a name
// that differs only in case from another spelling of the same file).
int NameListed(const std::string& path);
// Full path of a name in the journal's folder.
std::string EntryPath(const Journal* journal, const std::string& name);
// Appends a record (and its data, in two pieces) to the entry's file in one write and flushes
// it, then takes it into the entry; a failed append is cut off again. A record that replay
// would not take after the entry's records is refused before anything is written. 0 when it
// is not on disk.
int AppendRecord(Journal* journal, JournalEntry* entry, JournalRecord record, const uint8_t* data1,
                 uint32_t length1, const uint8_t* data2, uint32_t length2);
// 1 when the record can follow the entry's records (a Before only after the last file's After,
// an After only for a pending file, ...).
bool RecordFollows(const JournalEntry& entry, const JournalRecord& record);
// Takes one record into the entry as the file holds it; false when it cannot follow the
// records before it (the entry is then damaged).
bool ApplyRecord(JournalEntry* entry, const JournalRecord& record);
// Renames the entry file aside, drops the entry and notes it for JournalTakeSetAside.
void SetEntryAside(Journal* journal, size_t index, JournalDamage damage);
// JournalEntry by sequence number; nullptr when it is gone.
JournalEntry* FindEntry(Journal* journal, uint64_t sequence);

// A file's tag regions and fingerprint as they are now.
struct FileRegions {
    FilePrint print;
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
};
// Reads the regions of the file at path with their hashes, its size and its time. 0 when it is
// not there or cannot be read.
int ReadRegions(const char* path, FileRegions* out);
// Reads length bytes at offset into out; 1 only when all of them came.
int ReadRange(FileHandle file, uint64_t offset, uint32_t length, std::vector<uint8_t>* out);
// 1 when two fingerprints are the same in every part, time included.
bool SamePrint(const FilePrint& a, const FilePrint& b);
// The bytes between the regions, which no change alters.
inline uint64_t MiddleLength(const FilePrint& print) {
    return print.size - print.headLength - print.tailLength;
}
