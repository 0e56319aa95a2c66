// The running program's undo journal (journal/journal.h): where it lives, opening and closing
// it with the main window, and the steps every change to files takes around its writes so that
// Edit > Undo can take it back. Runs over the selection record through the shared loop
// (pages/page_common.h); a single rename records through MoveWithUndo.
//
// A change that cannot be kept (too large for the journal, or the journal cannot be written)
// is never made silently without undo: the user is asked whether to go on without it or stop.
// Without a journal at all (another running copy holds it, or its folder cannot be made) the
// program runs without undo, and Edit > Undo stays greyed; a copy that runs without undo because
// another holds the journal says so before its first change, which the user may then drop.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "journal/journal.h"

// What a change did. The number is kept with the change in the journal on disk: never renumber.
enum ChangeKind : uint32_t {
    kChangeSaveId3v1 = 1,
    kChangeRemoveId3v1 = 2,
    kChangeTrimId3v1 = 3,
    kChangeSaveId3v2 = 4,
    kChangeRewriteId3v2 = 5,
    kChangeRemoveId3v2 = 6,
    kChangeTrimId3v2 = 7,
    kChangeMakeTags = 8,
    kChangeRenameFiles = 9,
    kChangeCopyTags = 10,
    kChangeRenameFile = 11,  // a file's label edit in the list
    kChangeRenameFolder = 12,  // a folder's label edit in the tree
};
// 1 for the kinds that rename rather than write tags.
int IsRenameChange(ChangeKind kind);

// ---- the journal of the running program ----------------------------------------------------

// Opens the journal: "Velmora\journal" under the user's local application data, or the folder
// SetUndoFolder named. 1 when undo is on for this run of the program.
int OpenUndoJournal();
// Closes it (the main window is going).
void CloseUndoJournal();
// The open journal, nullptr while undo is off.
Journal* UndoJournal();
// The folder the journal lives in from now on (nullptr: the user's); an open journal is closed
// and the one in the new folder opened. For tests, which keep their journals apart.
void SetUndoFolder(const char* folder);
// The bounds the journal keeps from now on (nullptr: JournalDefaultLimits); an open journal is
// closed and opened again under them. For tests of the question about a change too large.
void SetUndoLimits(const JournalLimits* limits);
// The message naming the entries the journal set aside since it was last asked (on opening, or
// an undo that found its stored bytes damaged); empty when there were none.
std::wstring TakeSetAsideMessage();

// ---- labels -----------------------------------------------------------------------------------

// The label a change over files is kept under: its name and its number of files, in English
// and in Russian, so that the menu names it in either language after a switch or a restart.
std::string ChangeLabel(ChangeKind kind, int files);
// The same for a change of one named item (a label edit): its name and the item's new name.
std::string ItemChangeLabel(ChangeKind kind, const char* itemName);
// A label's text in the current language (a label of one text: that text).
std::string LabelInLanguage(const std::string& label);

// ---- recording a change ------------------------------------------------------------------------

// Bytes the journal needs to keep the change of kind to the file at path.
uint64_t EstimateChange(ChangeKind kind, const char* path);

enum RecordingStart {
    kRecordingOn,  // the change is recorded
    kRecordingOff,  // the change goes on without undo: undo is off, or the user chose so
    kRecordingRefused,  // the user chose to stop: nothing may be changed
};
// Starts recording a change of estimate bytes in all (EstimateChange over its files). A change
// too large for the journal brings the question (owner, caption) whether to go on without undo,
// and so does the first change of a copy whose journal another running copy holds.
RecordingStart BeginRecording(ChangeKind kind, const std::string& label, uint64_t estimate,
                              HWND owner, const char* captionUtf8);
// Before the tags of the file at path are written (before it is opened for writing): 1 goes on
// (recorded, or the change goes on without undo), 0 stops (the user chose so when the journal
// could not keep the file).
int RecordTagsBefore(const char* path);
// After the file of the last RecordTagsBefore was written and closed (or left alone).
void RecordTagsAfter();
// Moves from to to (MoveFileExW with flags), recorded when a change is being recorded: 1 moved,
// 0 not (the system's last error tells why), -1 the user chose to stop when the journal could
// not keep it (nothing moved).
int RecordedMove(const char* from, const char* to, DWORD flags);
// Ends the change being recorded, however the run ended.
void EndRecording();

// A rename made by hand (a label edit), as a change of its own: label, question, move, end. 1
// moved; 0 not moved, the last error telling why (ERROR_CANCELLED when the user chose to stop
// because undo could not keep it).
int MoveWithUndo(ChangeKind kind, const char* from, const char* to, DWORD flags, HWND owner);
