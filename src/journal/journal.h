// The undo journal: what Edit > Undo and Redo need to take back and do again the program's
// changes to files (tag writes and removals, renames of files and folders), kept on disk so
// that it outlives a restart or a crash.
//
// One change (a Save, one batch run, one rename) is one entry: a file of its own in the
// journal's folder. For each file the change writes, the entry holds, written and flushed
// before the file is touched, what restores it: the bytes of its tag regions (the ID3v2 tag
// with its padding, [0, audio start), and the 128-byte ID3v1 block or its absence) or, for a
// rename, the old and new paths; and, once the caller says the file is written, a fingerprint
// of the file as the change left it (size, last write time, hash of each region) with the new
// regions for a redo. The audio never goes into the journal: a change never alters it, so the
// regions around the same audio give back the file byte for byte.
//
// Where an entry's file stands, and what an undo or redo does with it:
//   pending    recorded before the write, but the caller never said it was written (the
//              program crashed in between): if the file is still as it was before, there is
//              nothing to take back; otherwise the journal cannot tell what happened to it,
//              and the file is reported (kJournalNotRecorded), never restored blindly.
//   done       as the change left it: an undo restores the old regions.
//   undone     taken back: a redo writes the new regions again.
// Before restoring, the file must match the fingerprint of the state it is in (size, time and
// both regions; for a rename, the name it has and the file behind it); a file that matches
// neither is skipped and reported by name, and the other files go on. An undo puts back the
// file's old last write time with its bytes, and a redo the time the change left, so that the
// fingerprints of the entries before and after still hold.
//
// Each file's undo is one step (a single write in place, one swap of a new file built beside
// it, or one rename) and is recorded as soon as it is done, so an undo cut short by Escape or
// by a crash leaves every file either undone or not, and the next Undo finishes the entry.
//
// Entries past kJournalMaxChanges, or past kJournalMaxBytes in all, are dropped oldest first.
// An entry file that cannot be trusted (damaged, cut short, of an unknown version) is renamed
// aside, never deleted, and reported; nothing is taken from it.
//
// The journal works through the tag engine's file layer and a small platform seam of its own
// (journal_platform.h). Paths are UTF-8. Functions return 1 for success and 0 for failure
// unless stated otherwise.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

const int kJournalMaxChanges = 50;
const uint64_t kJournalMaxBytes = 256ull * 1024 * 1024;  // entry files in all, covers included

struct Journal;

struct JournalLimits {
    int maxChanges;  // entries kept
    uint64_t maxBytes;  // their files' bytes in all
};
// kJournalMaxChanges and kJournalMaxBytes.
JournalLimits JournalDefaultLimits();

// ---- opening -------------------------------------------------------------------------------

enum JournalOpenResult {
    kJournalOpened,
    kJournalBusy,  // another instance of the program holds the folder (or it cannot be held)
    kJournalNoFolder,  // the folder cannot be made or read
};
// Opens the journal in folder (made with its missing parents), holding it for this process
// until JournalClose. Entries that cannot be trusted are set aside on the way (see
// JournalTakeSetAside); the bounds are applied. *journal is nullptr unless kJournalOpened.
JournalOpenResult JournalOpen(const char* folder, const JournalLimits& limits, Journal** journal);
// Releases the journal and its folder. A change still being recorded is left as a crash
// would leave it (its pending files are checked at the next undo).
void JournalClose(Journal* journal);

enum JournalDamage {
    kJournalDamaged,  // a check or a length does not hold
    kJournalTruncated,  // the file ends inside a record
    kJournalUnknownVersion,  // written by a version of the program that this one does not know
    kJournalDataDamaged,  // the stored tag bytes an undo or redo needed do not match their hash
};
// An entry file that was set aside: the name it has now in the journal's folder (the old name
// with ".damaged" and maybe a number added; the old name when it could not be renamed), why,
// and the change's label when its start could still be read.
struct JournalSetAside {
    std::string name;
    JournalDamage damage;
    std::string label;
};
// The entries set aside since the last call (on opening, or by JournalBeginRun), for the
// message to the user; the list starts again empty.
std::vector<JournalSetAside> JournalTakeSetAside(Journal* journal);
// The journal's folder, as given to JournalOpen.
const char* JournalFolder(const Journal* journal);
// Entries kept, and their files' bytes in all.
int JournalEntryCount(const Journal* journal);
uint64_t JournalBytes(const Journal* journal);

// ---- recording a change --------------------------------------------------------------------
//
// The caller, for a change over one file or many:
//   1. adds up JournalEstimateTags / JournalEstimateRename over the files and asks
//      JournalHasRoomFor; 0 means the change cannot be kept ("go on without undo, or stop");
//   2. JournalBeginChange;
//   3. for each file: JournalTagsBefore (or JournalRenameBefore) before the file is written;
//      then the write (or the rename); then, once the tag engine has closed the file
//      (Release), JournalTagsAfter (JournalRenameAfter), whether the write worked or not;
//   4. JournalEndChange, also after Escape or an error.
// A Before that does not give kJournalRecorded has recorded nothing for that file: the caller
// either writes it without undo or stops.

// Bytes an entry needs for a change to the tags of the file at path: its regions as they are,
// room for the new ones, and the records around them. A small figure when the file cannot be
// read (the write will fail as well).
uint64_t JournalEstimateTags(const char* path);
// Bytes an entry needs for one rename.
uint64_t JournalEstimateRename(const char* oldPath, const char* newPath);
// 1 when an entry of that many bytes can be kept (older entries are dropped for it as it is
// recorded); 0 when it is larger than the journal may hold at all.
int JournalHasRoomFor(const Journal* journal, uint64_t estimate);

// Starts a change. kind and label are the caller's (for "Undo ..." in the menu); the entry's
// file is made at its first file, so a change that records no file leaves nothing. What Redo
// could do and the oldest entries past the bounds are dropped only once a file of the change
// really changed (its After), never for a change that wrote nothing. 0 while a change or an
// undo or redo is under way.
int JournalBeginChange(Journal* journal, uint32_t kind, const char* label);

enum JournalRecordResult {
    kJournalRecorded,  // on disk: the file may be written now
    kJournalFull,  // this file would take the entry past the size bound: not recorded
    kJournalNotRead,  // the file could not be read (so the write will not work either)
    kJournalNotWritten,  // the journal's entry could not be written (disk full, removed)
};
// Records the tag regions of the file at path before the change writes them. A file that the
// previous Before left pending is first recorded as it is now (JournalTagsAfter); while that
// cannot be written, no other file is recorded (kJournalNotWritten), so that the entry never
// holds a file after one whose end it does not know.
JournalRecordResult JournalTagsBefore(Journal* journal, const char* path);
// Records a rename of oldPath (a file or a folder) to newPath before it is made.
JournalRecordResult JournalRenameBefore(Journal* journal, const char* oldPath, const char* newPath);

enum JournalAfterResult {
    kJournalAfterChanged,  // the file changed and its undo is recorded
    kJournalAfterUnchanged,  // the file is as it was: nothing to undo
    kJournalAfterNotUndoable,  // the file changed beyond its tags (or is gone): no undo for it
    kJournalAfterFailed,  // nothing pending, or the journal could not be written
};
// Records how the change left the file of the last Before (after the tag engine closed it: a
// time read while a writing handle is open can change when it closes).
JournalAfterResult JournalTagsAfter(Journal* journal);
// Records whether the rename of the last JournalRenameBefore happened.
JournalAfterResult JournalRenameAfter(Journal* journal);
// Ends the change: records a pending file's state, closes the entry (an entry in which no file
// changed is removed) and applies the bounds. 0 when the close could not be written (the
// entry then stays as a crash would leave it).
int JournalEndChange(Journal* journal);

// ---- undo and redo -------------------------------------------------------------------------

enum JournalDirection { kJournalUndo, kJournalRedo };

// 1 when Undo (Redo) has an entry to act on. Undo takes the newest entry not wholly undone
// (finishing one that an earlier undo left half way); Redo the oldest entry after the newest
// wholly done one. A new change drops the wholly undone entries.
int JournalCanUndo(const Journal* journal);
int JournalCanRedo(const Journal* journal);
// The kind and label of the entry Undo (Redo) would act on; 0 when there is none.
int JournalNextLabel(const Journal* journal, JournalDirection direction, uint32_t* kind,
                     std::string* label);

// One undo or redo of one entry, run file by file by the caller like its other runs.
struct JournalRun {
    JournalDirection direction;
    uint64_t sequence;  // the entry's
    std::vector<uint32_t> files;  // the entry's file numbers in the order of the steps
    std::vector<uint8_t> tried;  // 1 for each step that has been run
};

enum JournalRunStart {
    kJournalRunReady,  // run the steps
    kJournalRunNothing,  // no entry to act on
    kJournalRunDamaged,  // the entry's stored bytes are damaged: it was set aside, nothing done
    kJournalRunFailed,  // the journal could not be read or written: nothing done
};
// Starts an undo or redo of the entry JournalCanUndo (JournalCanRedo) names: checks every
// stored region the steps will write against its hash, and records the start.
JournalRunStart JournalBeginRun(Journal* journal, JournalDirection direction, JournalRun* run);
// Number of steps (files) of the run.
int JournalRunSteps(const JournalRun* run);
// The path step acts on, as the file is named now (for a rename being undone, the new name),
// for the progress and the report.
std::string JournalStepPath(const Journal* journal, const JournalRun* run, int step);
// The path the step leaves the file at: the other name for a rename, the same path for a
// change of tags; "" for a step the run does not have.
std::string JournalStepTarget(const Journal* journal, const JournalRun* run, int step);

enum JournalOutcome {
    kJournalApplied,  // undone (redone)
    kJournalAlready,  // it already is as the step would leave it, or the change never touched it
    kJournalChangedSince,  // changed since by something else: left alone
    kJournalMissing,  // no longer where the change left it (moved, deleted), or the name it
                      // would go back to is taken: left alone
    kJournalNotRecorded,  // how the change left it was never recorded (a crash during the
                          // change), or it changed beyond its tags: left alone
    kJournalStepFailed,  // reading or writing failed: the file is as it was
};
enum JournalFailure {
    kJournalNoFailure,
    kJournalFailOpen,  // the file could not be opened for writing (read-only, in use)
    kJournalFailRead,  // reading the file failed
    kJournalFailWrite,  // writing or swapping in the file failed
    kJournalFailRename,  // the rename failed
    kJournalFailJournal,  // the journal's stored bytes could not be read
};
struct JournalStepResult {
    JournalOutcome outcome;
    JournalFailure failure;  // for kJournalStepFailed
    // kJournalFailWrite when the system's swap failed half way and the file could not be put
    // back under its name: where it is now (the file the step built is kept beside it, under
    // the swap's temporary name). Empty otherwise.
    std::string aside;
};
// Runs one step: checks the file against the journal, restores it, records that it did.
JournalStepResult JournalRunStep(Journal* journal, JournalRun* run, int step);
// Ends the run: when every step was run, the entry counts as undone (redone); after Escape it
// stays half way, and the next Undo (Redo) takes it up again.
int JournalEndRun(Journal* journal, JournalRun* run);

// Test hook for the kill test: the nth record appended from now (1 = the next) is written in
// two parts, the first flushed, with stop called between them, so that a kill inside stop
// leaves the torn record a crash inside the write would. 0 disarms.
void JournalAppendStopArm(int nth, void (*stop)());
